#pragma once
// The clips of the storyline in storyline order, with the rules of where clips stand and how
// they are timed. Photo clips follow one another, each overlapping the one before; a transition
// clip stands only between two photo clips, starts with the photo it leads into and lasts its
// duration.
//
// The TimelineClipList operations are the control's interface for the timeline bridge; they
// raise no events. The other operations serve the control's own commands. No Qt here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/timeline.h"

namespace storyline {

// A new photo lasts this long and starts this long before the photo before it ends.
inline constexpr double kNewPhotoSeconds = 6.0;
inline constexpr double kDefaultOverlap = 2.0;
// The shortest photo and transition the user can make.
inline constexpr double kShortestPhoto = 1.0;
inline constexpr double kShortestTransition = 0.5;

struct Clip {
  void* element = nullptr;  // the project's element, only stored and compared
  std::int32_t kind = kClipPhoto;
  double begin = 0.0;
  double end = 0.0;
  std::u16string name;   // photo path, or transition id
  std::u16string name2;  // transition id
  bool selected = false;
  std::int32_t narrated = 0;
  std::int32_t narrationLength = 0;
  // Stable identity of the clip while it exists, for keeping overlaps across edits.
  std::uint64_t key = 0;
  // The photo before this one at the last layout, and how far the two overlapped.
  std::uint64_t leadKey = 0;
  double leadOverlap = kDefaultOverlap;

  bool IsPhoto() const { return kind == kClipPhoto; }
  bool IsTransition() const { return kind == kClipTransition; }
  double Length() const { return end - begin; }
};

class StorylineClips final : public TimelineClipList {
 public:
  // changed is told after every change of the clips (for a repaint; it must not change them).
  explicit StorylineClips(std::function<void()> changed = {}) : changed_(std::move(changed)) {}
  void SetChangedHandler(std::function<void()> changed) { changed_ = std::move(changed); }

  // ---- TimelineClipList (the bridge's side).
  bool IsValid() const override { return true; }
  bool GetClip(TimelineClip* clip) const override;
  bool GetClipAt(int index, TimelineClip* clip) const override;
  bool SetClip(const TimelineClip* clip) override;
  bool SetClipAt(int index, const TimelineClip* clip) override;
  int GetClipCount() const override { return static_cast<int>(clips_.size()); }
  bool InsertClip(const TimelineClip* clip, const TimelineClip* related) override;
  void Clear() override;
  int GetSelectedClips(TimelineClip* first, int* selected, int photos) const override;

  // ---- The control's side.
  const std::vector<Clip>& All() const { return clips_; }
  const Clip& At(int index) const { return clips_[static_cast<std::size_t>(index)]; }
  bool ValidIndex(int index) const { return index >= 0 && index < GetClipCount(); }
  int PhotoCount() const;
  // The clip index of photo number photo (0-based among the photo clips); -1 when out of range.
  int PhotoClipIndex(int photo) const;
  // The number of the photo clip at index among the photo clips; -1 for other clips.
  int PhotoNumber(int index) const;
  // The transition clip leading into photo number photo, or -1.
  int TransitionBefore(int photo) const;

  // Selection.
  void SetSelected(int index, bool selected);
  void SelectOnly(int index);  // -1: nothing
  void SelectRange(int from, int to);
  bool AnySelected() const;
  std::vector<void*> SelectedPhotoElements() const;

  // Structure. Each keeps the overlaps of photos that stay neighbours, gives new neighbours the
  // overlap of their transition (or the default), lays the clips out again and reports a change.
  // Photo clips for paths in front of photo number position (at the end when past it); returns
  // how many were added, at most up to limit photo clips.
  int InsertPhotos(int position, const std::vector<std::u16string>& paths, int limit);
  // Moves photo number from in front of photo number to (the photo count: to the end). A
  // transition clip that no longer stands between two photos goes. False when nothing moved.
  bool MovePhoto(int from, int to);
  // Removes the selected clips, the transitions leading into removed photos and transitions left
  // standing alone. False when nothing was selected.
  bool RemoveSelected();
  // Gives photo number photo (not the first) a transition of that id and duration, keeping the
  // element of a transition clip already there.
  bool SetTransition(int photo, std::u16string_view id, double seconds);
  // Retimes photo clip index to end at end (the later clips follow); false when it cannot.
  bool ResizePhoto(int index, double end);
  // Retimes transition clip index to last seconds (the later clips follow).
  bool ResizeTransition(int index, double seconds);
  // The shortest and longest a photo or transition clip can be made now.
  double ShortestLength(int index) const;
  double LongestTransition(int index) const;

 private:
  Clip& Mutable(int index) { return clips_[static_cast<std::size_t>(index)]; }
  Clip FromRecord(const TimelineClip& record, std::int32_t kind) const;
  static void ToRecord(const Clip& clip, TimelineClip& record);
  int FindElement(const void* element) const;
  // Remembers, for every photo, the photo before it and their overlap.
  void RememberOverlaps();
  // Times the photos from number first on after their predecessors, then every transition.
  void Layout(int first);
  // A transition clip starts with the photo it leads into.
  void FollowPhoto(int photoIndex);
  void FollowAll();
  // Moves every photo clip from index on by seconds; the transitions follow.
  void ShiftPhotosFrom(int index, double seconds);
  // Removes transition clips that do not stand between two photo clips.
  void DropLoneTransitions();
  void Changed() const;

  std::vector<Clip> clips_;
  std::uint64_t nextKey_ = 1;
  std::function<void()> changed_;
};

}  // namespace storyline
