// The music stage of the export copy: the music list mixed into one temporary MP3 cut to the
// length of the show. The encoder's progress callback is process-wide, so one music stage runs
// in the process at a time and the callback is registered only while it runs.

#include <atomic>
#include <cstring>
#include <mutex>

#include "diagnostics.h"
#include "music_plan.h"
#include "platform/text.h"
#include "project_for_export.h"
#include "tunalo/tunalo.h"

using projara::LanguageText;

namespace {

// The copy whose music stage the encoder reports to; null outside a music stage.
std::atomic<ProjectForExport*> progressTarget{nullptr};
// Held through a music stage: the encoder's callback can serve one stage at a time.
std::mutex musicStageMutex;

std::int32_t EncoderProgress(std::int32_t percent) {
  ProjectForExport* target = progressTarget.load();
  return target ? target->OnEncoderProgress(percent) : 1;
}

// Registers the progress callback for this object for the life of the scope. When the scope
// ends the encoder no longer calls it, so the object may be destroyed.
class EncoderProgressScope {
 public:
  explicit EncoderProgressScope(ProjectForExport& target) {
    progressTarget.store(&target);
    SetMp3ProgressCallback(&EncoderProgress);
  }
  ~EncoderProgressScope() {
    SetMp3ProgressCallback(nullptr);
    progressTarget.store(nullptr);
  }
  EncoderProgressScope(const EncoderProgressScope&) = delete;
  EncoderProgressScope& operator=(const EncoderProgressScope&) = delete;
};

// The format query's verdict: readable when it answers and finds a length above 0.
bool Readable(const AudioMixItem& item) {
  AudioFormatInfo info;
  std::memset(&info, 0, sizeof info);
  return QV_GetAudioFm(&item, &info) && info.length > 0;
}

}  // namespace

bool ProjectForExport::MusicStage(const Run& run) {
  if (stop_.IsSet()) return false;
  std::lock_guard oneAtATime(musicStageMutex);
  const EncoderProgressScope progress(*this);
  if (copy_.Music().empty()) return !stop_.IsSet();

  bool unreadable = false;
  const std::vector<AudioMixItem> items = projara::PlanMix(copy_.Music(), run.musicSeconds, [&](const AudioMixItem& item) {
    if (Readable(item)) return;
    LogLine(run, projara::SubstituteArgument(LanguageText(u"PFE_LOAD_AUDIO_ERROR"), projara::ArrayText(item.path)));
    unreadable = true;
  });

  bool mixed = false;
  std::filesystem::path output;
  if (!unreadable) {
    output = MixedMusicOutput(run);
    if (!output.empty()) {
      std::vector<const AudioMixItem*> list;
      list.reserve(items.size());
      for (const AudioMixItem& item : items) list.push_back(&item);
      const std::int32_t result = MixAudioToMp3File(list.data(), static_cast<std::int32_t>(list.size()),
                                                    platform::ToUtf16(output.string()).c_str(), 0, 0, 0);
      if (result != MIX_OK) projara::DebugOutput(u"MixAudioToMp3File: %d\r\n", static_cast<int>(result));
      mixed = result == MIX_OK;
    }
  }
  if (!mixed) {
    if (!stop_.IsSet()) {
      if (!unreadable) LogLine(run, LanguageText(u"PFE_AUDIOERROR"));
      Report(PFECB_FAILED, PFECB_AUDIO_FAILED);
    }
    return false;
  }
  copy_.SetBackgroundMusic(platform::ToUtf16(output.string()));
  return !stop_.IsSet();
}

std::filesystem::path ProjectForExport::MixedMusicOutput(const Run& run) {
  if (run.folder.empty()) return {};
  // The debugging form: a file "testaudio" in the current folder keeps the mix under a fixed name.
  std::error_code error;
  if (std::filesystem::exists("testaudio", error)) return run.folder / projara::kFixedMixedMusicName;
  try {
    std::filesystem::path output = projara::CreateMixedMusicOutput(run.folder);
    files_.Add(output);
    return output;
  } catch (const std::exception& failure) {
    projara::DebugOutput(u"No file for the mixed music: %hs\r\n", failure.what());
    return {};
  }
}

std::int32_t ProjectForExport::OnEncoderProgress(std::int32_t percent) {
  if (stop_.IsSet()) return 0;
  projara::DebugTrace(u"$ %d ", static_cast<int>(percent));
  Report(PFECB_AUDIO_PROGRESS, percent * 96 / 100);
  return 1;
}

void ProjectForExport::ReleaseEncoderProgress() noexcept {
  ProjectForExport* self = this;
  if (progressTarget.compare_exchange_strong(self, nullptr)) SetMp3ProgressCallback(nullptr);
}
