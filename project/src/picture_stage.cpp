// The picture stage of the export copy: every photo fitted into the picture size, filtered and
// saved as a temporary JPEG, its narration bytes written to a temporary MP3. The conversions run
// on worker threads; the copy, the callbacks and the log lines are dealt with here, on the
// export thread, in the order of the photos.

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <span>
#include <vector>

#include "diagnostics.h"
#include "photo_pipeline.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "project_for_export.h"

using projara::LanguageText;

namespace {

constexpr std::uint32_t kColourMask = 0x00FFFFFF;  // colours read from a file carry 0xFF on top

// The picture stage's percent after element index of a layer of count elements, as the export
// engine expects it: the share of (layer + 1) * (index + 1) in count * layers.
std::int32_t PictureProgress(int layer, int index, int count, int layers) {
  const double done = static_cast<double>(layer + 1) * (index + 1);
  return platform::TruncToInt(done / (static_cast<double>(count) * layers) * 100.0);
}

bool FileExists(const std::u16string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(platform::ToUtf8(path), error);
}

// "%s %s" of a language text and a path, built without treating the text as a format.
std::u16string TextAndPath(const char16_t* key, const std::u16string& path) { return LanguageText(key) + u" " + path; }

}  // namespace

bool ProjectForExport::PictureStage(const Run& run) {
  bool failed = !AllPhotosExist(run);
  if (!failed && !stop_.IsSet()) {
    std::vector<projara::PhotoJob> jobs;
    for (int layer = 0; layer < copy_.LayerCount(); ++layer) {
      for (const auto& element : copy_.LayerElements(layer)) {
        if (const ImageElement* photo = element->AsImage()) jobs.push_back({photo->FileName(), photo->Filters()});
      }
    }
    const projara::PhotoSettings settings{run.width,
                                          run.height,
                                          static_cast<std::uint32_t>(copy_.Settings().background_color) & kColourMask,
                                          run.imageFlag,
                                          filters_.Convert(),
                                          run.folder};
    std::optional<projara::PhotoPipeline> pipeline;
    if (!jobs.empty()) {
      pipeline.emplace(jobs, settings, files_, stop_, projara::PhotoPipeline::DefaultWorkers(jobs.size()));
    }

    std::size_t job = 0;
    const int layers = copy_.LayerCount();
    for (int layer = 0; layer < layers && !failed && !stop_.IsSet(); ++layer) {
      const ProjectData::Layer& elements = copy_.LayerElements(layer);
      const int count = static_cast<int>(elements.size());
      for (int index = 0; index < count && !failed && !stop_.IsSet(); ++index) {
        if (ImageElement* photo = elements[static_cast<std::size_t>(index)]->AsImage()) {
          std::optional<projara::PhotoOutcome> outcome = pipeline->Take(job++);
          if (!outcome) break;  // stopped
          if (outcome->Converted()) {
            photo->SetFileName(platform::ToUtf16(outcome->output.string()));
            if (!photo->Dubbing().data.empty()) WriteNarration(*photo, run);
          } else {
            projara::DebugOutput(u"Failed to convert [%s]: %hs\r\n", photo->FileName().c_str(), outcome->error.c_str());
            // The line says why, in the words of the system or of the decoder.
            LogLine(run, TextAndPath(u"PFE_IMAGEERROR", photo->FileName()) + u" (" + platform::ToUtf16(outcome->error) + u")");
            failed = true;
          }
        }
        Report(PFECB_IMAGE_PROGRESS, PictureProgress(layer, index, count, layers));
      }
    }
    // The photos still being converted finish before the stage reports its end.
    pipeline.reset();
  }
  if (stop_.IsSet()) return false;
  if (failed) Report(PFECB_FAILED, PFECB_IMAGE_FAILED);
  return !failed;
}

bool ProjectForExport::AllPhotosExist(const Run& run) {
  bool all = true;
  for (int layer = 0; layer < copy_.LayerCount() && !stop_.IsSet(); ++layer) {
    for (const auto& element : copy_.LayerElements(layer)) {
      if (stop_.IsSet()) break;
      const ImageElement* photo = element->AsImage();
      if (photo && !FileExists(photo->FileName())) {
        LogLine(run, TextAndPath(u"PFE_IMAGENOTEXIST", photo->FileName()));
        all = false;
      }
    }
  }
  return all;
}

void ProjectForExport::WriteNarration(ImageElement& photo, const Run& run) {
  const projara::AudioValue& recorded = photo.Dubbing();
  std::filesystem::path output;
  try {
    output = projara::CreateNarrationOutput(run.folder);
    files_.Add(output);
  } catch (const std::exception& error) {
    projara::DebugOutput(u"No file for a narration: %hs\r\n", error.what());
    return;
  }
  platform::UniqueFd file(::open(output.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
  const auto bytes = std::as_bytes(std::span(recorded.data));
  if (!file.Valid() || !platform::WriteAll(file.Get(), bytes) || ::close(file.Release()) != 0) {
    projara::DebugOutput(u"Failed to write a narration to [%hs]\r\n", output.c_str());
    return;
  }
  // The narration becomes the file: its settings stay, its bytes go.
  AudioItem narration{};
  recorded.CopyOut(narration);
  narration.data = nullptr;
  narration.data_size = 0;
  if (!platform::CopyToBuffer(platform::ToUtf16(output.string()), narration.filename, std::size(narration.filename))) return;
  photo.SetDubbing(projara::AudioValue::FromRecord(narration));
}
