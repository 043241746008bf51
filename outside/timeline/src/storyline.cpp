/*
 * Turns commands of the main program and actions of the user into changes of the clip list, and
 * tells the host about them through one callback. A change goes to clips_ first, which lays itself
 * out and has the view redraw; then the matching DMC_ event is raised. Receivers may call back in
 * while an event runs, so code that goes on after raising one reads the clips again. A drop
 * depends on this: it sets dropPoint_ and raises DMC_FILES_DROP, and the receiver answers with
 * TLC_INSERT_FILES, which reads that point.
 */
#include "storyline.h"

#include <algorithm>

namespace storyline {
namespace {

// Seconds of a transition made by dropping an effect between two photos.
constexpr double kDroppedTransitionSeconds = 2.0;

}  // namespace

Storyline::Storyline(int clipLimit) : clipLimit_(clipLimit) {}

void Storyline::SetView(View view) {
  view_ = std::move(view);
  // Reads the handler from view_ because the parameter has just been moved from.
  clips_.SetChangedHandler(view_.clipsChanged);
}

void Storyline::Refresh() {
  if (view_.refreshed) view_.refreshed();
}

void Storyline::SetNotify(TimelineNotifyCallback callback, void* user) {
  notify_ = callback;
  notifyUser_ = user;
}

// Without a callback the event is lost and the answer is 0.
std::intptr_t Storyline::Raise(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  return notify_ ? notify_(code, wParam, lParam, notifyUser_) : 0;
}

// wParam tells whether anything is selected, lParam whether the selection can be previewed.
void Storyline::RaiseSelection() { Raise(DMC_CLIPS_SELECT, clips_.AnySelected() ? 1 : 0, CanPreview() ? 1 : 0); }

// Takes the vector by value, so the closing null goes into a private copy. The array lives until
// this call returns; a receiver that needs it longer must copy it.
void Storyline::RaiseElements(int code, std::vector<void*> elements) {
  elements.push_back(nullptr);
  Raise(code, 0, reinterpret_cast<std::intptr_t>(elements.data()));
}

std::intptr_t Storyline::Command(int command, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (command) {
    case TLC_DELETE_SELECTED:
      DeleteSelected();
      return 0;
    case TLC_DELETE_ALL:
      DeleteAll();
      return 0;
    case TLC_INITIALIZE:
      // Forgets the range anchor and the drop point but leaves the clips alone.
      anchor_ = -1;
      dropPoint_ = -1;
      Refresh();
      return 0;
    case TLC_APPLY_EFFECT_SELECTED:
      return ApplyEffect(wParam, reinterpret_cast<const char16_t*>(lParam));
    case TLC_CLIPS_ADDED: {
      // The bridge put the project's photos in: load their thumbnails, reporting the progress.
      std::vector<std::u16string> paths;
      // Collects every photo in the list, not just those added last.
      for (const Clip& clip : clips_.All()) {
        if (clip.IsPhoto()) paths.push_back(clip.name);
      }
      if (view_.prefetch) view_.prefetch(std::move(paths));
      Refresh();
      return 0;
    }
    case TLC_QUERY_CAN_APPLY:
      return CanApply() ? 1 : 0;
    case TLC_QUERY_CAN_PREVIEW:
      return CanPreview() ? 1 : 0;
    case TLC_INSERT_FILES:
      return InsertFiles(wParam, lParam);
    default:
      return 0;
  }
}

std::intptr_t Storyline::InsertFiles(std::uintptr_t wParam, std::intptr_t lParam) {
  const auto* paths = reinterpret_cast<const char16_t* const*>(lParam);
  if (!paths) return 0;
  // wParam packs two numbers: the count in its low 16 bits and the mode in the next 16. 0x00010003
  // means three paths with mode 1. One command can thus carry at most 65535 paths.
  const std::uintptr_t count = wParam & 0xFFFF;
  const std::uintptr_t mode = (wParam >> 16) & 0xFFFF;
  std::vector<std::u16string> files;
  for (std::uintptr_t i = 0; i < count; ++i) {
    // Null entries are skipped, so files may be shorter than count; the limit check below compares
    // with files for that reason.
    if (paths[i]) files.emplace_back(paths[i]);
  }
  // The drop point counts only while a drop is being handled; at other times the photos go to the
  // end, whatever the mode.
  const bool atDropPoint = mode == kInsertAtDropPoint && dropPoint_ >= 0;
  const int position = atDropPoint ? dropPoint_ : clips_.PhotoCount();
  const int added = clips_.InsertPhotos(position, files, clipLimit_);
  // Lets a receiver send one drop in several commands and keep the order: three photos inserted at
  // 2 put the next ones at 5.
  if (atDropPoint) dropPoint_ += added;
  if (added > 0) {
    // Insertion takes paths from the front until the limit is reached, so the first added paths
    // are exactly those that got in.
    if (view_.prefetch) view_.prefetch(std::vector<std::u16string>(files.begin(), files.begin() + added));
    Raise(DMC_CLIPS_ADDED);
  }
  if (static_cast<std::size_t>(added) < files.size()) Raise(DMC_OVER_CLIP_COUNT, 0, clipLimit_);
  return added;
}

bool Storyline::KnownEffect(std::u16string_view name) const {
  if (!query_) return true;
  TimelineQueryRecord record{};
  // Leaves at least one character of the zeroed record untouched, so even a cut name ends in a
  // null.
  const std::size_t length = std::min(name.size(), std::size(record.name) - 1);
  name.copy(record.name, length);
  return query_(kTimelineQueryEffect, &record) == 0;
}

std::u16string Storyline::RandomEffect() const {
  if (!query_) return {};
  TimelineQueryRecord record{};
  if (query_(kTimelineQueryRandomEffect, &record) != 0) return {};
  // Ends the name even when the host filled the whole array; the conversion to a string relies on
  // it.
  record.name[std::size(record.name) - 1] = u'\0';
  return record.name;
}

std::intptr_t Storyline::ApplyEffect(std::uintptr_t milliseconds, const char16_t* name) {
  const std::u16string id = name ? std::u16string(name) : RandomEffect();
  // A random effect comes from the host itself and is not checked again; a given name must be
  // known to it.
  if (id.empty() || (name && !KnownEffect(id))) return 0;
  const double seconds = milliseconds > 0 ? static_cast<double>(milliseconds) / 1000.0 : kDroppedTransitionSeconds;
  // The photos that get the transition: each selected photo but the first, and the photo after
  // each selected transition. Numbers stay valid while transitions are set.
  std::vector<int> photos;
  int number = 0;
  for (const Clip& clip : clips_.All()) {
    if (clip.IsPhoto()) {
      if (clip.selected && number > 0) photos.push_back(number);
      ++number;
    } else if (clip.selected) {
      photos.push_back(number);
    }
  }
  // A selected transition and the selected photo behind it give the same number. Numbers never
  // fall along the list, so duplicates are neighbours and unique needs no sort: photo, transition,
  // photo, photo, all selected, give 1, 1, 2 and then 1, 2.
  photos.erase(std::unique(photos.begin(), photos.end()), photos.end());
  bool changed = false;
  // SetTransition stands on the left of the || so that it runs for each photo even after one has
  // succeeded.
  for (int photo : photos) changed = clips_.SetTransition(photo, id, seconds) || changed;
  if (!changed) return 0;
  Raise(DMC_TRANSITIONS_CHANGED);
  return 1;
}

void Storyline::DeleteAll() {
  const bool selected = clips_.AnySelected();
  clips_.Clear();
  anchor_ = -1;
  Raise(DMC_CLIPS_DELETE_ALL);
  if (selected) RaiseSelection();
}

bool Storyline::CanApply() const {
  int number = 0;
  for (const Clip& clip : clips_.All()) {
    // Matches ApplyEffect: the first photo alone cannot take an effect, as no photo stands in
    // front of it.
    if (clip.selected && (clip.IsTransition() || number > 0)) return true;
    if (clip.IsPhoto()) ++number;
  }
  return false;
}

bool Storyline::CanPreview() const {
  int selected = 0;
  // Any selected photo is enough; without one, exactly one transition must be selected.
  return clips_.GetSelectedClips(nullptr, &selected, 1) > 0 || clips_.GetSelectedClips(nullptr, &selected, 0) == 1;
}

// ---- The user's actions.

void Storyline::Click(int index, SelectMode mode) {
  // A click beside the clips clears the selection in every mode, Toggle and Range included.
  const bool onClip = clips_.ValidIndex(index);
  if (!onClip || mode == SelectMode::Only) {
    clips_.SelectOnly(onClip ? index : -1);
    anchor_ = onClip ? index : -1;
  } else if (mode == SelectMode::Toggle) {
    clips_.SetSelected(index, !clips_.At(index).selected);
    anchor_ = index;
    if (clips_.At(index).IsPhoto() && clips_.At(index).element) {
      Raise(DMC_QUERY_CLIP_STATE, 0, reinterpret_cast<std::intptr_t>(clips_.At(index).element));
    }
  } else {
    // The anchor stays where it is, so a further range click selects anew from the same start.
    // Without a valid anchor just the clicked clip is selected.
    clips_.SelectRange(clips_.ValidIndex(anchor_) ? anchor_ : index, index);
  }
  // The receivers may change the clips: look again before each use.
  RaiseSelection();
  if (mode == SelectMode::Only && clips_.ValidIndex(index) && clips_.At(index).IsPhoto() && clips_.At(index).element) {
    Raise(DMC_CLIP_CLICK, 0, reinterpret_cast<std::intptr_t>(clips_.At(index).element));
  }
}

void Storyline::DoubleClick(int index) {
  if (!clips_.ValidIndex(index)) return;
  const Clip& clip = clips_.At(index);
  Raise(DMC_CLIP_DOUBLECLK, 0, clip.IsPhoto() ? reinterpret_cast<std::intptr_t>(clip.element) : 0);
}

void Storyline::MovePhoto(int from, int to) {
  if (clips_.MovePhoto(from, to)) Raise(DMC_CLIPS_MOVED);
}

void Storyline::ResizeClip(int index, double seconds) {
  if (!clips_.ValidIndex(index)) return;
  const bool resized =
      clips_.At(index).IsPhoto() ? clips_.ResizePhoto(index, seconds) : clips_.ResizeTransition(index, seconds);
  if (resized) Raise(DMC_CLIPS_RESIZED);
}

void Storyline::DeleteSelected() {
  if (!clips_.AnySelected()) return;
  std::vector<void*> leaving = clips_.SelectedPhotoElements();
  if (!leaving.empty()) RaiseElements(DMC_CLIPS_REMOVING, leaving);
  // Collected again because receivers of the event above may have changed the clips, and before
  // the removal because afterwards the elements can no longer be found.
  leaving = clips_.SelectedPhotoElements();
  if (!clips_.RemoveSelected()) return;
  anchor_ = -1;
  // Nothing to name: just transitions, or photos without an element, were removed.
  if (leaving.empty()) {
    Raise(DMC_CLIPS_REMOVED);
  } else {
    RaiseElements(DMC_CLIPS_DELETE, std::move(leaving));
  }
  RaiseSelection();
}

void Storyline::Drop(std::span<const tagPhoto* const> records, int gap) {
  gap = std::clamp(gap, 0, clips_.PhotoCount());
  const auto effect = std::find_if(records.begin(), records.end(), [](const tagPhoto* record) {
    return record && record->kind == kPhotoKindEffect && (record->state & kPhotoStateSelected);
  });
  // An effect needs a photo on both sides of the gap: with three photos only gaps 1 and 2 qualify.
  if (effect != records.end() && gap > 0 && gap < clips_.PhotoCount() && KnownEffect((*effect)->name) &&
      clips_.SetTransition(gap, (*effect)->name, kDroppedTransitionSeconds)) {
    Raise(DMC_TRANSITIONS_CHANGED);
  }
  const bool photos = std::any_of(records.begin(), records.end(),
                                  [](const tagPhoto* record) { return record && record->kind == kPhotoKindPhoto; });
  if (!photos) return;
  // Clamped a second time because receivers of the transition event may have removed photos.
  dropPoint_ = std::clamp(gap, 0, clips_.PhotoCount());
  // Hands over all the dropped records, not just the photos. The record lives on the stack and
  // points to the caller's array, so it is valid only during the event.
  const TimelineDropRecord record{static_cast<std::int32_t>(records.size()), records.data()};
  Raise(DMC_FILES_DROP, 0, reinterpret_cast<std::intptr_t>(&record));
  dropPoint_ = -1;
}

void Storyline::ReportLoadProgress(int percent) { Raise(DMC_CLIPS_LOAD_PROGRESS, 0, percent); }

}  // namespace storyline
