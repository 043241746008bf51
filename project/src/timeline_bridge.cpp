/*
 * Keeps the photos and transitions of a project's layer 0 in step with the clips of a timeline
 * control, in both directions. Project notifications enter through OnNotify and become clip
 * changes; control events enter through OnTimelineEvent and become project changes, with
 * Resynchronise adopting the whole clip list after deletions and for events without a handler of
 * their own. Clips carry raw addresses of project objects, so addresses from the control are
 * looked up before anything behind them is read. Copying runs with enabled_ off, which drops
 * notifications raised meanwhile; loops that announce progress therefore check that their project
 * is still the current one.
 */
#include "timeline_bridge.h"

#include <unordered_set>
#include <utility>

#include "common/project_notify.h"
#include "diagnostics.h"
#include "flat_border.h"
#include "platform/numbers.h"
#include "preview_projects.h"
#include "project_data.h"
#include "project_file.h"
#include "values.h"

namespace {

// Clip times that differ from an element's by less than this are left alone.
constexpr double kClipTimeTolerance = 0.001;

// Turns a switch off for the lifetime of the object and gives it back its value afterwards, so
// nested uses (the control calls back from inside the bridge's commands) stay correct.
class SwitchOff {
 public:
  // saved_ takes the old value before the body clears the flag. A nested object saves false and
  // puts false back, so only the outermost one turns the switch on again.
  explicit SwitchOff(bool& flag) : flag_(flag), saved_(flag) { flag_ = false; }
  ~SwitchOff() { flag_ = saved_; }
  SwitchOff(const SwitchOff&) = delete;
  SwitchOff& operator=(const SwitchOff&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// The same for the project file's notification switch.
class FileQuiet {
 public:
  explicit FileQuiet(ProjectFile& file) : file_(file), saved_(file.NotificationsOn()) { file_.SetNotificationsOn(false); }
  ~FileQuiet() { file_.SetNotificationsOn(saved_); }
  FileQuiet(const FileQuiet&) = delete;
  FileQuiet& operator=(const FileQuiet&) = delete;

 private:
  ProjectFile& file_;
  bool saved_;
};

// user is the bridge that the constructor handed to SetNotify. The destructor registers null
// instead, and a null user is answered with 0.
std::intptr_t BridgeCallback(int code, std::uintptr_t wParam, std::intptr_t lParam, void* user) {
  if (!user) return 0;
  return projara::Guard(u"TimelineBridge", std::intptr_t{0}, [&] {
    return static_cast<TimelineBridge*>(user)->OnTimelineEvent(code, wParam, lParam);
  });
}

void MakePhotoClip(const ImageElement& photo, TimelineClip& clip) {
  // The whole record is reset first, so a clip variable reused in a loop does not carry the
  // narration fields of the photo before.
  clip = TimelineClip{};
  clip.element = const_cast<ImageElement*>(&photo);
  clip.kind = kClipPhoto;
  clip.begin = photo.BeginTime();
  clip.end = photo.EndTime();
  projara::CopyCut(photo.FileName(), clip.name);
}

void MakeTransitionClip(TransParam& transition, double begin, double end, TimelineClip& clip) {
  clip = TimelineClip{};
  clip.element = &transition;
  clip.kind = kClipTransition;
  clip.begin = begin;
  clip.end = end;
  // The identifier goes into both names; Resynchronise later reads name2 back as the transition's
  // identifier.
  const std::u16string_view id = projara::ArrayText(transition.strTransID);
  projara::CopyCut(id, clip.name);
  projara::CopyCut(id, clip.name2);
}

// Reads the clip that refers to element into clip; false when there is none.
bool FindClip(const TimelineClipList& list, const void* element, TimelineClip& clip) {
  // Only element is filled in, as the search key; GetClip supplies the rest. The caller's clip is
  // overwritten even when the result is false.
  clip = TimelineClip{};
  clip.element = const_cast<void*>(element);
  return element && list.GetClip(&clip);
}

// The span of the element at index of a layer: from the end of the element before it (its own
// begin when first) to the begin of the element after it (its own end when last).
double Span(const ProjectData::Layer& layer, std::size_t index) {
  // Where photos overlap, this is the time the photo has to itself: with the previous one ending
  // at 5, this one running from 4 to 10 and the next beginning at 9, the result is 9 - 5 = 4.
  // index must lie within the layer.
  const BaseElement& element = *layer[index];
  const double next = index + 1 < layer.size() ? layer[index + 1]->BeginTime() : element.EndTime();
  const double previous = index > 0 ? layer[index - 1]->EndTime() : element.BeginTime();
  return next - previous;
}

// Bit 0 of a photo's state follows the selection of its clip.
void FollowSelection(BaseElement& photo, std::int32_t selected) {
  // The other state bits are kept.
  photo.SetState(selected ? (photo.State() | kElementSelected) : (photo.State() & ~kElementSelected));
}

// The elements of a zero-ended array handed over by the control.
template <typename Visit>
void ForEachListed(std::intptr_t array, Visit&& visit) {
  // A null array counts as empty. The pointers are passed on unchecked, so the visitors must look
  // them up in the project first.
  const auto* elements = reinterpret_cast<void* const*>(array);
  if (!elements) return;
  for (; *elements; ++elements) visit(*elements);
}

}  // namespace

TimelineBridge::TimelineBridge(TimelineControl* timeline, ProjectFile* file, std::filesystem::path resources)
    : timeline_(timeline), file_(file), resources_(std::move(resources)) {
  // Both registrations come before Fill and hand out this, so the destructor has to undo them.
  // Either pointer may be null; Fill then finds nothing to copy.
  if (timeline_) timeline_->SetNotify(BridgeCallback, this);
  if (file_) file_->SetSecondaryObserver(this);
  Fill();
}

TimelineBridge::~TimelineBridge() {
  // Another observer may have taken the place since; it must not be removed.
  if (file_ && file_->SecondaryObserver() == this) file_->SetSecondaryObserver(nullptr);
  if (timeline_) timeline_->SetNotify(nullptr, nullptr);
}

ProjectData* TimelineBridge::Project() const { return file_ ? file_->Data() : nullptr; }

TimelineClipList* TimelineBridge::List() const {
  // Fetched anew on every call. Null covers a missing control, a missing list and an invalid one
  // alike, and callers take it as nothing to do.
  TimelineClipList* list = timeline_ ? timeline_->ClipList() : nullptr;
  return list && list->IsValid() ? list : nullptr;
}

ImageElement* TimelineBridge::PhotoOfLayer0(const ProjectData& project, const void* element) {
  const auto* candidate = static_cast<const BaseElement*>(element);
  std::int32_t layer = -1;
  // The address is only handed to the lookup here; AsImage is called on it once the project has
  // confirmed that the element stands in layer 0. Elements of other layers and elements that are
  // not images give null.
  if (project.IndexOf(candidate, &layer) < 0 || layer != 0) return nullptr;
  return const_cast<BaseElement*>(candidate)->AsImage();
}

void TimelineBridge::Announce(int code, std::intptr_t data) {
  if (file_) file_->OnNotify(code, data);
}

// ---- From the project to the control.

void TimelineBridge::OnNotify(int code, std::intptr_t data) {
  // Notifications that arrive while the bridge is copying are dropped, not queued. This keeps its
  // own changes from coming back, and is why Fill and AddClips check for a replaced project
  // themselves.
  if (!enabled_) return;
  switch (code) {
    case PFN_PROJECT_RESET:
    case PFN_PROJECT_LOADED:
      Fill();
      break;
    case PFN_TRANSITION_CHANGED:
      TransitionChanged(data);
      break;
    case PFN_CLIPS_ADDED:
      AddClips(data);
      break;
    case PFN_INSERT_IMAGES:
      InsertImages(data);
      break;
    case PFN_DUBBING_CHANGED:
      DubbingChanged(data);
      break;
    default:
      break;
  }
}

void TimelineBridge::Fill() {
  // A receiver of the progress may load another project meanwhile (the bridge, busy, misses that
  // announcement): the new project is then filled in its turn.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ProjectData* project = Project();
    // False means that the project was replaced during the filling, so the next attempt starts
    // from the new one.
    if (FillFrom(project) || Project() == project) return;
  }
  // Three fills in a row were interrupted: the list stays empty instead of referring to a project
  // that is gone.
  if (TimelineClipList* list = List()) list->Clear();
}

bool TimelineBridge::FillFrom(ProjectData* project) {
  TimelineClipList* list = List();
  // Nothing to fill counts as done; otherwise Fill would try again for no reason.
  if (!project || !list) return true;
  SwitchOff disabled(enabled_);
  list->Clear();
  if (project->LayerCount() > 0) {
    const std::size_t count = project->LayerElements(0).size();
    if (count > 0) Announce(PFN_CLIPS_LOAD_PROGRESS, 0);
    TimelineClip photoClip;
    TimelineClip transitionClip;
    for (std::size_t i = 0; i < project->LayerElements(0).size(); ++i) {
      // The layer is fetched again on each pass because receivers of the progress run between
      // passes and may change it. count stays as it was at the start and serves only the
      // percentage.
      const ProjectData::Layer& layer = project->LayerElements(0);
      if (ImageElement* photo = layer[i]->AsImage()) {
        MakePhotoClip(*photo, photoClip);
        if (photo->Dubbing().HasSound()) {
          photoClip.narrated = 1;
          // Rounds to whole seconds: 2.4 gives 2, 2.5 gives 3.
          photoClip.narration_length = platform::TruncToInt(photo->Dubbing().length + 0.5);
        }
        list->InsertClip(&photoClip, nullptr);
        // The first photo has no predecessor to blend from, so its transition gets no clip.
        if (photo->Head() && i > 0) {
          // The clip covers the overlap of the two photos: if the previous one ends at 5 and this
          // one begins at 4, it runs from 4 to 5.
          MakeTransitionClip(*photo->Head(), photo->BeginTime(), layer[i - 1]->EndTime(), transitionClip);
          // The photo's clip must already be in the list, as the transition is inserted relative
          // to it.
          list->InsertClip(&transitionClip, &photoClip);
        }
      }
      Announce(PFN_CLIPS_LOAD_PROGRESS, static_cast<std::intptr_t>(100 * (i + 1) / count));
      // After an announcement the old project may be freed, so its address is only compared. The
      // clips inserted so far refer to its elements and are removed.
      if (Project() != project) {
        list->Clear();
        return false;
      }
    }
  }
  timeline_->Refresh();
  return true;
}

void TimelineBridge::AddClips(std::intptr_t first) {
  ProjectData* project = Project();
  TimelineClipList* list = List();
  if (!project || !list) return;
  std::size_t count = 0;
  {
    SwitchOff disabled(enabled_);
    count = project->LayerCount() > 0 ? project->LayerElements(0).size() : 0;
    // first is the index of the first new element; a negative one means from the start of the
    // layer.
    const std::size_t start = first > 0 ? static_cast<std::size_t>(first) : 0;
    if (start < count) {
      Announce(PFN_CLIPS_LOAD_PROGRESS, 0);
      TimelineClip photoClip;
      TimelineClip transitionClip;
      // The project is compared before its layer is read, since the announcement at the end of the
      // previous pass may have replaced it.
      for (std::size_t i = start; Project() == project && i < project->LayerElements(0).size(); ++i) {
        const ProjectData::Layer& layer = project->LayerElements(0);
        if (ImageElement* photo = layer[i]->AsImage()) {
          MakePhotoClip(*photo, photoClip);
          list->InsertClip(&photoClip, nullptr);
          if (photo->Head() && i > 0) {
            MakeTransitionClip(*photo->Head(), photo->BeginTime(), layer[i - 1]->EndTime(), transitionClip);
            list->InsertClip(&transitionClip, &photoClip);
          }
        }
        // The percentage covers only the new elements: with start 6 and count 10 the steps are 25,
        // 50, 75 and 100. start < count keeps the divisor above zero.
        Announce(PFN_CLIPS_LOAD_PROGRESS, static_cast<std::intptr_t>(100 * (i - start + 1) / (count - start)));
      }
    }
  }
  if (Project() != project) {
    Fill();  // another project was loaded while the clips were added
    return;
  }
  // Sent after the block has ended, so the bridge is listening again when the control reacts.
  timeline_->Command(TLC_CLIPS_ADDED, count, 0);
}

void TimelineBridge::UpdateClipTimes(TimelineClipList& list, const BaseElement& photo) {
  TimelineClip clip;
  if (!FindClip(list, &photo, clip)) return;
  // Both ends must be within the tolerance for the clip to be left alone: a begin of 2.0004
  // against 2.0 is ignored, 2.002 is written.
  if (std::abs(clip.begin - photo.BeginTime()) < kClipTimeTolerance &&
      std::abs(clip.end - photo.EndTime()) < kClipTimeTolerance) {
    return;
  }
  clip.begin = photo.BeginTime();
  clip.end = photo.EndTime();
  // FindClip loaded the complete record, so writing it back changes the times and keeps the name,
  // selection and narration.
  list.SetClip(&clip);
}

void TimelineBridge::TransitionChanged(std::intptr_t element) {
  ProjectData* project = Project();
  TimelineClipList* list = List();
  if (!project || !list) return;
  ImageElement* photo = PhotoOfLayer0(*project, reinterpret_cast<const void*>(element));
  if (!photo || !photo->Head()) return;
  SwitchOff disabled(enabled_);
  // The timing rule may have lengthened the photo before this one and moved every later one.
  const ProjectData::Layer& layer = project->LayerElements(0);
  const std::int32_t index = project->IndexOf(photo);
  // Starts one photo earlier, at index 2 for a photo at index 3, and at 0 for the first.
  for (std::size_t i = index > 0 ? static_cast<std::size_t>(index) - 1 : 0; i < layer.size(); ++i) {
    if (layer[i]->AsImage()) UpdateClipTimes(*list, *layer[i]);
  }
  TimelineClip photoClip;
  // Read only after the times were updated, so that the transition is inserted against the photo's
  // present clip.
  if (!FindClip(*list, photo, photoClip)) return;
  TimelineClip transitionClip;
  MakeTransitionClip(*photo->Head(), photo->BeginTime(), photo->BeginTime() + photo->Head()->duration, transitionClip);
  list->InsertClip(&transitionClip, &photoClip);
}

void TimelineBridge::InsertImages(std::intptr_t request) {
  const auto* insert = reinterpret_cast<const InsertImagesRequest*>(request);
  if (!timeline_ || !insert) return;
  // Command takes both values in one word, the mode above the low 16 bits and the count within
  // them: mode 2 and count 3 become 0x20003. Masking keeps one from spilling into the other, so
  // only values up to 65535 arrive unchanged.
  const auto count = static_cast<std::uintptr_t>(insert->count) & 0xFFFF;
  const auto mode = static_cast<std::uintptr_t>(insert->insert_mode) & 0xFFFF;
  timeline_->Command(TLC_INSERT_FILES, (mode << 16) | count, reinterpret_cast<std::intptr_t>(insert->paths));
}

ImageElement* TimelineBridge::PhotoWithClip(std::intptr_t element, TimelineClip& clip) const {
  ProjectData* project = Project();
  TimelineClipList* list = List();
  if (!project || !list) return nullptr;
  ImageElement* photo = PhotoOfLayer0(*project, reinterpret_cast<const void*>(element));
  // A non-null result also means that the project and the list exist and that clip is loaded;
  // DubbingChanged relies on all three.
  return photo && FindClip(*list, photo, clip) ? photo : nullptr;
}

void TimelineBridge::DubbingChanged(std::intptr_t element) {
  TimelineClip clip;
  ImageElement* photo = PhotoWithClip(element, clip);
  if (!photo) return;
  ProjectData* project = Project();
  TimelineClipList* list = List();
  SwitchOff disabled(enabled_);
  if (!photo->Dubbing().HasSound()) {
    // Without sound only the narration marks go; the photo keeps its present length.
    clip.narrated = 0;
    clip.narration_length = 0;
    list->SetClip(&clip);
    timeline_->Refresh();
    return;
  }
  const std::int32_t seconds = platform::TruncToInt(photo->Dubbing().length + 0.5);
  clip.narrated = 1;
  clip.narration_length = seconds;
  const std::size_t index = static_cast<std::size_t>(project->IndexOf(photo));
  // Whole seconds the photo lacks for its narration, rounded: 8 seconds of sound in a span of 5
  // give 3, in a span of 7.6 they give 0. Below 1 the photo is long enough and no times move.
  const std::int32_t grow = platform::TruncToInt(seconds - Span(project->LayerElements(0), index) + 0.5);
  if (grow < 1) {
    list->SetClip(&clip);
    timeline_->Refresh();
    return;
  }
  photo->SetEndTime(photo->EndTime() + grow);
  clip.begin = photo->BeginTime();
  clip.end = photo->EndTime();
  list->SetClip(&clip);
  // Receivers of the shifts may change the project: each step looks again.
  for (std::size_t i = index + 1; Project() == project && project->Contains(photo) &&
                                  i < project->LayerElements(0).size();
       ++i) {
    BaseElement& later = *project->LayerElements(0)[i];
    // Every later element moves by the same amount, which preserves the gaps and overlaps between
    // them.
    later.Shift(grow);
    // The bridge is switched off and would not hear of the shift, so the clip is brought up to
    // date here.
    if (later.AsImage()) UpdateClipTimes(*list, later);
  }
  timeline_->Refresh();
}

// ---- From the control to the project.

std::intptr_t TimelineBridge::OnTimelineEvent(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (code) {
    case DMC_CLIPS_DELETE:
      DeleteClips(lParam);
      break;
    case DMC_CLIPS_SELECT:
      SelectClips(wParam, lParam);
      break;
    case DMC_CLIPS_DELETE_ALL:
      if (ProjectData* project = Project()) project->DeleteAllElements();
      break;
    case DMC_CLIP_DOUBLECLK:
      projara::DebugTrace(u"DMC_CLIP_DOUBLECLK 0x%x\r\n", static_cast<unsigned>(lParam));
      RelayClick(PFN_CLIP_DOUBLECLK, lParam);
      break;
    case DMC_CLIP_CLICK:
      projara::DebugTrace(u"DMC_CLIP_CLICK\r\n");
      RelayClick(PFN_CLIP_CLICK, lParam);
      break;
    case DMC_CLIPS_LOAD_PROGRESS:
      projara::DebugTrace(u"DMC_CLIPS_LOAD_PROGRESS\r\n");
      Announce(PFN_CLIPS_LOAD_PROGRESS, lParam);
      break;
    case DMC_OVER_CLIP_COUNT:
      projara::DebugTrace(u"DMC_OVER_CLIP_COUNT\r\n");
      Announce(PFN_OVER_CLIP_COUNT, lParam);
      break;
    case DMC_CLIPS_REMOVING:
      RelayRemoving(lParam);
      break;
    case DMC_QUERY_CLIP_STATE:
      QueryClipState(lParam);
      break;
    case DMC_FILES_DROP:
      DropFiles(lParam);
      break;
    default:
      // Any other code is taken as a change to the clips, and the project adopts the list as a
      // whole.
      Resynchronise();
      break;
  }
  return 0;
}

void TimelineBridge::DeleteClips(std::intptr_t elements) {
  ProjectData* project = Project();
  TimelineClipList* list = List();
  if (!project || !list) return;
  TimelineClip clip;
  ForEachListed(elements, [&](void* element) {
    // Checked for each element, because a deletion can lead a receiver to load another project. An
    // address listed twice is no longer found the second time and is skipped.
    ImageElement* photo = Project() == project ? PhotoOfLayer0(*project, element) : nullptr;
    if (!photo) return;
    // The photo's transition goes with it: a clip that still refers to it must not keep a
    // pointer to freed memory.
    if (const TransParam* head = photo->Head()) {
      for (int k = 0; k < list->GetClipCount(); ++k) {
        if (list->GetClipAt(k, &clip) && clip.kind == kClipTransition && clip.element == head) {
          clip.element = nullptr;
          list->SetClipAt(k, &clip);
        }
      }
    }
    project->DeleteElement(0, photo);
  });
  // The remaining photos then take over the order, times and transitions of the clip list.
  Resynchronise();
}

void TimelineBridge::SelectClips(std::uintptr_t wParam, std::intptr_t lParam) {
  ProjectData* project = Project();
  TimelineClipList* list = List();
  if (!project || !list) return;
  {
    SwitchOff disabled(enabled_);
    // Silences the file while the photos are marked one by one; a single announcement follows for
    // all of them. file_ cannot be null here, since Project() returned a project.
    FileQuiet quiet(*file_);
    TimelineClip clip;
    for (int k = 0; k < list->GetClipCount(); ++k) {
      if (!list->GetClipAt(k, &clip) || clip.kind != kClipPhoto) continue;
      if (ImageElement* photo = PhotoOfLayer0(*project, clip.element)) {
        FollowSelection(*photo, clip.selected);
      }
    }
  }
  // The low half holds the low 16 bits of wParam, the part above it lParam: lParam 2 and wParam 5
  // give 0x20005.
  const std::uintptr_t word = (static_cast<std::uintptr_t>(lParam) << 16) | (wParam & 0xFFFF);
  Announce(PFN_SELECTION_CHANGED, static_cast<std::intptr_t>(word));
}

void TimelineBridge::RelayClick(int code, std::intptr_t element) {
  // A double click on a transition clip carries no element; any other element must be a photo
  // of the project, since the receivers use it.
  if (element == 0 && code == PFN_CLIP_DOUBLECLK) {
    Announce(code, 0);
    return;
  }
  ProjectData* project = Project();
  if (project && PhotoOfLayer0(*project, reinterpret_cast<const void*>(element))) Announce(code, element);
}

void TimelineBridge::RelayRemoving(std::intptr_t elements) {
  ProjectData* project = Project();
  if (!project) return;
  ForEachListed(elements, [&](void* element) {
    // Announced while the photo still exists, so receivers can read it. A receiver may replace the
    // project, after which the remaining addresses are passed over.
    if (Project() == project && PhotoOfLayer0(*project, element)) {
      Announce(PFN_ELEMENT_REMOVING, reinterpret_cast<std::intptr_t>(element));
    }
  });
}

void TimelineBridge::QueryClipState(std::intptr_t element) {
  TimelineClip clip;
  // The answer is left in the photo's state bit; the control itself gets 0 back from
  // OnTimelineEvent.
  if (ImageElement* photo = PhotoWithClip(element, clip)) FollowSelection(*photo, clip.selected);
}

void TimelineBridge::DropFiles(std::intptr_t record) {
  const auto* drop = reinterpret_cast<const TimelineDropRecord*>(record);
  if (!drop || !drop->photos || !Project()) return;
  for (std::int32_t i = 0; i < drop->count; ++i) {
    const tagPhoto* photo = drop->photos[i];
    if (!photo || !(photo->state & kPhotoStateSelected) || photo->kind != kPhotoKindPhoto) continue;
    // Fetched again for each file, as the insertion before it may have led to another project or
    // to none.
    ProjectData* project = Project();
    if (!project) break;
    const char16_t* path = photo->path.c_str();
    project->InsertImages(&path, 1, kInsertAtDropPoint);
  }
  if (timeline_) timeline_->Refresh();
}

void TimelineBridge::Resynchronise() {
  ProjectData* project = Project();
  TimelineClipList* list = List();
  if (!project || !list) return;
  // Outlives the inner block on purpose: the file's notifications are on again for the final
  // announcement while the bridge still ignores it. The clip list decides here, but photos without
  // a clip are not deleted; they only lose their transitions.
  SwitchOff disabled(enabled_);
  {
    FileQuiet quiet(*file_);

    // 1. Every transition of layer 0 is taken out of the project and kept aside.
    std::unordered_map<const void*, std::unique_ptr<TransParam>> detached;
    for (const auto& element : project->LayerElements(0)) {
      ImageElement* photo = element->AsImage();
      if (!photo) continue;
      // A tail refers to the transition that the next photo owns as its head. All tails are
      // cleared so that none points to a transition freed in step 3.
      photo->SetTail(nullptr);
      if (photo->Head()) {
        // Taken before ReleaseHead empties the photo. Transition clips hold the same address,
        // which is how step 2 finds the transition again.
        const void* key = photo->Head();
        detached.emplace(key, photo->ReleaseHead());
      }
    }

    // 2. The clips are walked in order; the project takes their order, times and selection.
    std::unordered_set<const BaseElement*> placed;
    ImageElement* previous = nullptr;
    TimelineClip clip;
    TimelineClip before;
    for (int k = 0; k < list->GetClipCount(); ++k) {
      if (!list->GetClipAt(k, &clip) || clip.kind != kClipPhoto) continue;
      ImageElement* photo = PhotoOfLayer0(*project, clip.element);
      if (photo && !placed.contains(photo)) {
        // Each photo goes behind the one placed before it, with null for the first. Clips in the
        // order B, A, C turn a layer A, B, C into B, A, C.
        project->MoveElementBehind(0, photo, previous);
        photo->SetTimes(clip.begin, clip.end);
        FollowSelection(*photo, clip.selected);
      } else {
        // Unknown to the project (new, or a pointer that is stale, foreign or repeated).
        BaseElement* created = project->InsertElementBehind(0, kPhotoElement, previous);
        photo = created ? created->AsImage() : nullptr;
        // When no element could be created the clip is passed over, and previous still names the
        // last photo placed.
        if (!photo) continue;
        photo->SetTimes(clip.begin, clip.end);
        photo->SetFileName(projara::ArrayText(clip.name));
        photo->SetState(clip.selected ? kElementSelected : 0);
        // Stores the new element's address in the clip; without it the next run would take the
        // clip for unknown again and create another photo.
        clip.element = photo;
        list->SetClipAt(k, &clip);
      }
      placed.insert(photo);

      // A transition clip in front of the photo joins it to the photo placed before; one that
      // does not stand between two photo clips joins nothing.
      if (k > 0 && previous && list->GetClipAt(k - 1, &before) && before.kind == kClipTransition) {
        const auto kept = detached.find(before.element);
        if (kept != detached.end()) {
          std::unique_ptr<TransParam> transition = std::move(kept->second);
          // Taken off the map so that step 3 does not free it. A second clip with the same address
          // finds nothing and gets a transition of its own.
          detached.erase(kept);
          // The clip's length becomes the duration: a clip from 4 to 5 gives 1.
          transition->duration = before.end - before.begin;
          projara::CopyCut(projara::ArrayText(before.name2), transition->strTransID);
          projara::DebugTrace(u"lpTrParam->strTransID: [%s]\r\n", transition->strTransID);
          // The photo takes ownership as its head; the photo before it only keeps a reference as
          // its tail.
          previous->SetTail(photo->SetHead(std::move(transition)));
        } else {
          TransParam fresh{};
          projara::CopyCut(projara::ArrayText(before.name2), fresh.strTransID);
          // No times are adjusted, because the clips have already set them, and nothing is
          // announced before the rebuild is complete.
          project->ApplyTransition(photo, &fresh, projara::Announce::No, projara::AdjustTimes::No);
          // The clip must refer to the photo's own transition, as fresh ends with this block.
          before.element = photo->Head();
          list->SetClipAt(k - 1, &before);
        }
      }
      previous = photo;
    }

    // 3. Transitions whose clip is gone or joins nothing are freed; a clip that still refers to
    //    one forgets it first.
    if (!detached.empty()) {
      for (int k = 0; k < list->GetClipCount(); ++k) {
        if (list->GetClipAt(k, &clip) && clip.kind == kClipTransition && detached.contains(clip.element)) {
          clip.element = nullptr;
          list->SetClipAt(k, &clip);
        }
      }
      detached.clear();
    }
  }
  // The bridge is still disabled and ignores its own announcement.
  Announce(PFN_PROJECT_RESET, 0);
}

// ---- Previews.

ProjectData* TimelineBridge::CreateSelectionPreview() {
  ProjectData* project = Project();
  if (!project) return nullptr;
  std::unique_ptr<ProjectData> preview = projara::BuildSelectionPreview(*project, List());
  projara::DebugOutput(u"::CreateProjectDataFromSelected()\r\n");
  preview->Dump();
  projara::SavePreviewSnapshot(*preview, projara::kSelectionPreviewName);
  // The address is read before the move empties preview. previews_ owns the project: callers get a
  // plain pointer, must not delete it and give it back through DestroyPreview. Previews still
  // listed end with the bridge.
  ProjectData* handle = preview.get();
  previews_.emplace(handle, std::move(preview));
  return handle;
}

ProjectData* TimelineBridge::CreateTransitionPreview(const TransParam& transition) {
  // An open project is required, but the preview is built from the transition and the resources
  // folder alone.
  if (!Project()) return nullptr;
  std::unique_ptr<ProjectData> preview = projara::BuildTransitionPreview(transition, resources_);
  if (!preview) return nullptr;
  projara::DebugOutput(u"::CreateProjectDataForTransPreview()\r\n");
  preview->Dump();
  projara::SavePreviewSnapshot(*preview, projara::kTransitionPreviewName);
  ProjectData* handle = preview.get();
  previews_.emplace(handle, std::move(preview));
  return handle;
}

// Frees the preview, so the pointer must not be used afterwards. A pointer that is not in the map,
// null included, changes nothing.
void TimelineBridge::DestroyPreview(ProjectData* preview) { previews_.erase(preview); }
