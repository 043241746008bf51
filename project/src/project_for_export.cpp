/*
 * Loads a project into a private copy, runs the preparation stages on it and lets a second thread
 * stop that work. Loading saves a snapshot of the source and then copies it; PreProcess runs the
 * picture stage, then the music stage if wanted, and saves a second snapshot of the result.
 * Snapshot failures are logged and never change a result. The text helpers at the end build lines
 * for the job log.
 */
#include "project_for_export.h"

#include <chrono>
#include <thread>

#include "diagnostics.h"
#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "polylingo/polylingo.h"
#include "project_file.h"
#include "project_format.h"

namespace {

constexpr std::size_t kLogChars = 512;

// Marks the copy busy for one pre-processing, whichever way it ends.
class BusyScope {
 public:
  explicit BusyScope(std::atomic<bool>& busy) : busy_(busy) { busy_.store(true); }
  ~BusyScope() { busy_.store(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::atomic<bool>& busy_;
};

// The private temporary folder, or an empty path (logged) when it cannot be used.
std::filesystem::path TemporaryFolder() {
  try {
    return platform::PrivateTempDir();
  } catch (const std::exception& error) {
    projara::GlobalLogLine(platform::Format16(kLogChars, u"No temporary folder for the export: %hs", error.what()));
    return {};
  }
}

}  // namespace

ProjectForExport::ProjectForExport() = default;

ProjectForExport::~ProjectForExport() {
  // Goes first, so that the encoder cannot report to an object whose files are already being
  // deleted.
  ReleaseEncoderProgress();
  files_.DeleteAll();
}

void ProjectForExport::LoadFromObject(const ProjectData& source) {
  WriteSnapshot(source, projara::kSourceSnapshotName);
  copy_.CopyFrom(source);
}

bool ProjectForExport::LoadFromFile(std::u16string_view path) {
  ProjectFile file;
  if (!file.Load(path)) return false;
  LoadFromObject(*file.Data());
  return true;
}

void ProjectForExport::SetCallback(PFECallback callback, void* userData) noexcept {
  callback_ = callback;
  userData_ = userData;
}

bool ProjectForExport::PreProcess(int width, int height, double musicSeconds, LogFile* log, int imageFlag) {
  // A stop asked for before this run is not kept; one asked for from now on is.
  stop_.Clear();
  bool result = false;
  {
    // Raised only after the stop request is cleared: StopProcess sets a request once it sees this
    // flag, so clearing later could lose one.
    BusyScope busy(busy_);
    if (width >= 1 && height >= 1) {
      const Run run{width, height, musicSeconds, log, imageFlag, TemporaryFolder()};
      result = PictureStage(run);
      // With musicSeconds at 0 or below, the picture stage alone decides the result.
      if (result && musicSeconds > 0) result = MusicStage(run);
    }
    // Written after a failed stage or a size below 1 too, and still inside the busy scope, so
    // StopProcess returns only after this attempt.
    WriteSnapshot(copy_, projara::kPreparedSnapshotName);
  }
  return result;
}

// Must not be called from the callback or elsewhere on PreProcess's thread: busy_ would never fall
// and the wait would not end.
void ProjectForExport::StopProcess() {
  if (!busy_.load()) return;
  stop_.Set();
  while (busy_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ProjectForExport::Report(std::int32_t kind, std::int32_t value) {
  if (!callback_ || !userData_) return;
  projara::DebugTrace(u"  %d %d ->\r\n", static_cast<int>(value), static_cast<int>(kind));
  callback_(userData_, kind, value, 0);
}

void ProjectForExport::LogLine(const Run& run, const std::u16string& line) { LogFileLog(run.log, line.c_str()); }

void ProjectForExport::WriteSnapshot(const ProjectData& project, const char* name) const {
  const std::filesystem::path folder = TemporaryFolder();
  if (folder.empty()) return;
  try {
    // Made again by every export: not worth a sync.
    projara::SaveProjectFile(project, folder / name, platform::SaveFile::Sync::No);
  } catch (const std::exception& error) {
    projara::GlobalLogLine(platform::Format16(kLogChars, u"Failed to write the export snapshot %hs: %hs", name, error.what()));
  }
}

namespace projara {

std::u16string LanguageText(const char16_t* key) {
  const char16_t* text = MLGetKeyText(key);
  return text ? text : u"";
}

// "Photo %s of %s" with "3" gives "Photo 3 of %s"; a "%s" inside the argument is not replaced
// either.
std::u16string SubstituteArgument(std::u16string_view text, std::u16string_view argument) {
  std::u16string line(text);
  if (const std::size_t at = line.find(u"%s"); at != std::u16string::npos) line.replace(at, 2, argument);
  return line;
}

}  // namespace projara
