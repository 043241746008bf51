#include "preview_projects.h"

#include <system_error>

#include "diagnostics.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/text.h"
#include "project_data.h"
#include "project_format.h"

namespace projara {
namespace {

using Layer = ProjectData::Layer;

// Appends to the preview a copy of a photo (times, path, filters, texts, narration; no motion
// effect, a new id), its times moved by shift.
ImageElement& AppendCopy(ProjectData& preview, const ImageElement& source, double shift) {
  ImageElement& copy = *preview.InsertElement(0, kPhotoElement, nullptr)->AsImage();
  copy.CopyContentFrom(source);
  const std::u16string none;
  copy.SetEffect(&none, &none);
  copy.Shift(shift);
  return copy;
}

void JoinWith(ProjectData& preview, ImageElement& copy, const TransParam* transition) {
  if (transition) preview.ApplyTransition(&copy, transition, Announce::Yes, AdjustTimes::No);
}

// Whether the clip of a transition is selected on the storyline.
bool ClipSelected(const TimelineClipList& list, const TransParam* transition) {
  if (!transition) return false;
  TimelineClip clip{};
  clip.element = const_cast<TransParam*>(transition);
  return list.GetClip(&clip) && clip.selected != 0;
}

const ImageElement* PhotoAt(const Layer& layer, std::size_t index) {
  return index < layer.size() ? layer[index]->AsImage() : nullptr;
}

// The end of the element before index, or the element's own begin when it is first.
double PreviousEnd(const Layer& layer, std::size_t index) {
  return index > 0 ? layer[index - 1]->EndTime() : layer[index]->BeginTime();
}

void TakeSettings(ProjectData& preview, const ProjectData& edited) {
  ExportSettings settings = edited.Settings();
  settings.export_type = kExportSwf;
  preview.SetExportSettings(settings);
}

// The selected photo clips, from the first to the last one; false when there is none the project
// knows.
bool CopySelectedPhotos(ProjectData& preview, const ProjectData& edited, const TimelineClipList& list) {
  TimelineClip first{};
  int selected = 0;
  const int span = list.GetSelectedClips(&first, &selected, 1);
  std::int32_t layerOfFirst = -1;
  const std::int32_t start = edited.IndexOf(static_cast<const BaseElement*>(first.element), &layerOfFirst);
  if (span <= 0 || selected == 0 || start < 0 || layerOfFirst != 0) return false;
  const Layer& layer = edited.LayerElements(0);
  const auto index = static_cast<std::size_t>(start);
  const ImageElement* photo = PhotoAt(layer, index);
  if (!photo) return false;

  double shift = -photo->BeginTime();
  const ImageElement* before = index > 0 ? PhotoAt(layer, index - 1) : nullptr;
  // The transition into the first photo, with the photo it comes from, when its clip is selected.
  const bool withLeadIn = before && photo->Head() && ClipSelected(list, photo->Head());
  if (withLeadIn) {
    ImageElement& copy = AppendCopy(preview, *before, 0.0);
    copy.SetTimes(photo->BeginTime() + shift, before->EndTime() + shift);
  }
  ImageElement* lastCopy = nullptr;
  const ImageElement* last = nullptr;
  // The span may reach past the end of the layer when the clips and the project disagree.
  for (std::size_t j = 0; j < static_cast<std::size_t>(span) && index + j < layer.size(); ++j) {
    const ImageElement* source = PhotoAt(layer, index + j);
    if (!source) continue;
    ImageElement& copy = AppendCopy(preview, *source, shift);
    if (j > 0) {
      JoinWith(preview, copy, source->Head());
    } else if (withLeadIn) {
      JoinWith(preview, copy, photo->Head());
    } else if (index > 0) {
      // Without its transition the first photo starts where it is fully visible.
      const double hidden = PreviousEnd(layer, index) - photo->BeginTime();
      copy.SetEndTime(copy.EndTime() - hidden);
      shift -= hidden;
    }
    lastCopy = &copy;
    last = source;
  }
  if (!last) return true;
  const std::int32_t lastIndex = edited.IndexOf(last);
  const ImageElement* next = PhotoAt(layer, static_cast<std::size_t>(lastIndex) + 1);
  if (last->Tail() && next) {
    if (ClipSelected(list, last->Tail())) {
      ImageElement& copy = AppendCopy(preview, *next, 0.0);
      copy.SetTimes(next->BeginTime() + shift, last->EndTime() + shift);
      JoinWith(preview, copy, last->Tail());
    } else {
      lastCopy->SetEndTime(next->BeginTime() + shift);
    }
  }
  return true;
}

// One selected transition clip with the photos on both sides; false when there is no such
// transition in the project.
bool CopySelectedTransition(ProjectData& preview, const ProjectData& edited, const TimelineClipList& list) {
  TimelineClip clip{};
  int selected = 0;
  if (list.GetSelectedClips(&clip, &selected, 0) != 1 || !clip.element) return false;
  const Layer& layer = edited.LayerElements(0);
  for (std::size_t i = 0; i + 1 < layer.size(); ++i) {
    const ImageElement* from = layer[i]->AsImage();
    const ImageElement* into = layer[i + 1]->AsImage();
    if (!from || !into || from->Tail() != clip.element) continue;
    const double shift = -from->BeginTime();
    const double hidden = PreviousEnd(layer, i) - from->BeginTime();
    ImageElement& first = AppendCopy(preview, *from, shift);
    first.SetEndTime(first.EndTime() - hidden);
    ImageElement& second = AppendCopy(preview, *into, shift - hidden);
    second.SetEndTime(second.EndTime() - (from->EndTime() - into->BeginTime()));
    JoinWith(preview, second, into->Head());
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<ProjectData> BuildSelectionPreview(const ProjectData& edited, const TimelineClipList* list) {
  auto preview = std::make_unique<ProjectData>(nullptr);
  if (list && list->IsValid() &&
      (CopySelectedPhotos(*preview, edited, *list) || CopySelectedTransition(*preview, edited, *list))) {
    TakeSettings(*preview, edited);
    return preview;
  }
  preview->CopyFrom(edited);
  preview->SetBackgroundMusic(u"");
  return preview;
}

std::unique_ptr<ProjectData> BuildTransitionPreview(const TransParam& transition, const std::filesystem::path& resources) {
  const std::filesystem::path first = resources / kTransitionPreviewFirst;
  const std::filesystem::path second = resources / kTransitionPreviewSecond;
  std::error_code error;
  if (!std::filesystem::exists(first, error) || !std::filesystem::exists(second, error)) {
    GlobalLogLine(u"Not found the Image of transition preview.");
    return nullptr;
  }
  auto preview = std::make_unique<ProjectData>(nullptr);
  const double seconds = transition.duration + 2.0;
  for (const std::filesystem::path& picture : {first, second}) {
    ImageElement& photo = *preview->InsertElement(0, kPhotoElement, nullptr)->AsImage();
    photo.SetFileName(platform::ToUtf16(picture.string()));
    photo.SetTimes(0.0, seconds);
  }
  preview->ApplyTransition(preview->ElementAt(0, 1), &transition, Announce::Yes, AdjustTimes::No);
  return preview;
}

void SavePreviewSnapshot(const ProjectData& preview, std::string_view name) {
  try {
    SaveProjectFile(preview, platform::PrivateTempDir() / name);
  } catch (const std::exception& error) {
    GlobalLogLine(platform::Format16(512, u"Failed to save the preview %hs: %hs", std::string(name).c_str(), error.what()));
  }
}

}  // namespace projara
