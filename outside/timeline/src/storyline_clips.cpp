/*
 * Keeps the photos and transitions of the storyline in one ordered list and works out their times.
 * Neighbouring photos overlap, and a transition lies directly in front of the later photo and
 * starts with it. Structural changes follow a fixed order: RememberOverlaps notes how each photo
 * met the one before, the list is edited, and Layout places the photos again from the first one
 * affected. The record calls at the top write times as given and do no such layout. Callers mix
 * two ways of counting: clip indexes count all clips, photo numbers count photos alone.
 */
#include "storyline_clips.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace storyline {
namespace {

using platform::ArrayText;
using platform::CopyCut;

}  // namespace

// ---- TimelineClipList.

Clip StorylineClips::FromRecord(const TimelineClip& record, std::int32_t kind) const {
  // The kind comes from the caller and record.kind is not looked at. The layout fields key,
  // leadKey and leadOverlap are not part of the record, so callers fill them in.
  Clip clip;
  clip.element = record.element;
  clip.kind = kind;
  clip.begin = record.begin;
  clip.end = record.end;
  clip.name = ArrayText(record.name);
  clip.name2 = ArrayText(record.name2);
  clip.selected = record.selected != 0;
  clip.narrated = record.narrated;
  clip.narrationLength = record.narration_length;
  return clip;
}

void StorylineClips::ToRecord(const Clip& clip, TimelineClip& record) {
  record = TimelineClip{};
  record.element = clip.element;
  record.kind = clip.kind;
  record.begin = clip.begin;
  record.end = clip.end;
  CopyCut(clip.name, record.name);
  CopyCut(clip.name2, record.name2);
  record.selected = clip.selected ? 1 : 0;
  record.narrated = clip.narrated;
  record.narration_length = clip.narrationLength;
}

int StorylineClips::FindElement(const void* element) const {
  // Clips may have no element, and a null would match the first of those.
  if (!element) return -1;
  const auto found = std::find_if(clips_.begin(), clips_.end(), [&](const Clip& clip) { return clip.element == element; });
  return found == clips_.end() ? -1 : static_cast<int>(found - clips_.begin());
}

// The record is both question and answer: its element picks the clip, then the whole record is
// overwritten.
bool StorylineClips::GetClip(TimelineClip* clip) const {
  const int index = clip ? FindElement(clip->element) : -1;
  if (index < 0) return false;
  ToRecord(At(index), *clip);
  return true;
}

bool StorylineClips::GetClipAt(int index, TimelineClip* clip) const {
  if (!clip) return false;
  if (!ValidIndex(index)) {
    *clip = TimelineClip{};
    return false;
  }
  ToRecord(At(index), *clip);
  return true;
}

// Writes times, selection and narration; the name and kind in the record are ignored. The other
// photos stay where they are, and just the transition in front follows.
bool StorylineClips::SetClip(const TimelineClip* clip) {
  const int index = clip ? FindElement(clip->element) : -1;
  if (index < 0) return false;
  Clip& target = Mutable(index);
  target.begin = clip->begin;
  target.end = clip->end;
  target.selected = clip->selected != 0;
  target.narrated = clip->narrated;
  target.narrationLength = clip->narration_length;
  if (target.IsPhoto()) FollowPhoto(index);
  Changed();
  return true;
}

bool StorylineClips::SetClipAt(int index, const TimelineClip* clip) {
  if (!clip || !ValidIndex(index)) return false;
  Clip& target = Mutable(index);
  Clip written = FromRecord(*clip, target.kind);
  // The clip keeps its identity and remembered overlap, so the next layout still recognises it and
  // its neighbours.
  written.key = target.key;
  written.leadKey = target.leadKey;
  written.leadOverlap = target.leadOverlap;
  target = std::move(written);
  if (target.IsPhoto()) FollowPhoto(index);
  Changed();
  return true;
}

bool StorylineClips::InsertClip(const TimelineClip* clip, const TimelineClip* related) {
  if (!clip) return false;
  if (clip->kind == kClipPhoto) {
    // Photos go to the end of the list with the times they bring; related matters for transitions
    // alone.
    Clip photo = FromRecord(*clip, kClipPhoto);
    photo.key = nextKey_++;
    clips_.push_back(std::move(photo));
    Changed();
    return true;
  }
  if (clip->kind != kClipTransition || !related) return false;
  const int target = FindElement(related->element);
  // Photo 0 has nothing to blend from. Refusing it also guarantees a clip at target - 1, which the
  // next test reads.
  if (target < 0 || !At(target).IsPhoto() || PhotoNumber(target) == 0) return false;
  Clip transition = FromRecord(*clip, kClipTransition);
  transition.key = nextKey_++;
  if (At(target - 1).IsTransition()) {
    Mutable(target - 1) = std::move(transition);
  } else {
    clips_.insert(clips_.begin() + target, std::move(transition));
  }
  Changed();
  return true;
}

void StorylineClips::Clear() {
  clips_.clear();
  Changed();
}

// The result and *selected differ for photos: *selected counts the selected ones, the result
// counts all photos from the first to the last selected. With photos 0 and 3 selected they are 2
// and 4. For transitions both are the same. The record is cleared even when nothing is selected.
int StorylineClips::GetSelectedClips(TimelineClip* first, int* selected, int photos) const {
  TimelineClip ignored;
  int count = 0;
  TimelineClip& record = first ? *first : ignored;
  record = TimelineClip{};
  const std::int32_t kind = photos ? kClipPhoto : kClipTransition;
  int firstIndex = -1;
  int lastIndex = -1;
  for (int i = 0; i < GetClipCount(); ++i) {
    if (At(i).kind != kind || !At(i).selected) continue;
    if (firstIndex < 0) firstIndex = i;
    lastIndex = i;
    ++count;
  }
  if (selected) *selected = count;
  if (firstIndex < 0) return 0;
  ToRecord(At(firstIndex), record);
  if (!photos) return count;
  return static_cast<int>(std::count_if(clips_.begin() + firstIndex, clips_.begin() + lastIndex + 1,
                                        [](const Clip& clip) { return clip.IsPhoto(); }));
}

// ---- Photos by number.

int StorylineClips::PhotoCount() const {
  return static_cast<int>(std::count_if(clips_.begin(), clips_.end(), [](const Clip& clip) { return clip.IsPhoto(); }));
}

int StorylineClips::PhotoClipIndex(int photo) const {
  if (photo < 0) return -1;
  for (int i = 0; i < GetClipCount(); ++i) {
    // The order of the tests matters: photo is counted down at photos only. In photo, transition,
    // photo, number 1 gives index 2.
    if (At(i).IsPhoto() && photo-- == 0) return i;
  }
  return -1;
}

int StorylineClips::PhotoNumber(int index) const {
  if (!ValidIndex(index) || !At(index).IsPhoto()) return -1;
  return static_cast<int>(std::count_if(clips_.begin(), clips_.begin() + index, [](const Clip& clip) { return clip.IsPhoto(); }));
}

int StorylineClips::TransitionBefore(int photo) const {
  const int index = PhotoClipIndex(photo);
  return index > 0 && At(index - 1).IsTransition() ? index - 1 : -1;
}

// ---- Selection.

void StorylineClips::SetSelected(int index, bool selected) {
  if (!ValidIndex(index)) return;
  Mutable(index).selected = selected;
  Changed();
}

void StorylineClips::SelectOnly(int index) {
  // An index that matches no clip, such as -1, clears the selection.
  for (int i = 0; i < GetClipCount(); ++i) Mutable(i).selected = i == index;
  Changed();
}

void StorylineClips::SelectRange(int from, int to) {
  // Accepts the ends in either order; transitions between them are selected too.
  if (from > to) std::swap(from, to);
  for (int i = 0; i < GetClipCount(); ++i) Mutable(i).selected = i >= from && i <= to;
  Changed();
}

bool StorylineClips::AnySelected() const {
  return std::any_of(clips_.begin(), clips_.end(), [](const Clip& clip) { return clip.selected; });
}

std::vector<void*> StorylineClips::SelectedPhotoElements() const {
  std::vector<void*> elements;
  for (const Clip& clip : clips_) {
    if (clip.IsPhoto() && clip.selected && clip.element) elements.push_back(clip.element);
  }
  return elements;
}

// ---- Layout.

void StorylineClips::RememberOverlaps() {
  // Notes for each photo which one stood in front and by how many seconds they overlapped: an end
  // at 5.0 and a begin at 4.0 give 1.0, a gap gives a negative number. It has to run before the
  // list changes, since Layout uses these notes to restore spacing that was set by hand.
  const Clip* previous = nullptr;
  for (Clip& clip : clips_) {
    if (!clip.IsPhoto()) continue;
    clip.leadKey = previous ? previous->key : 0;
    clip.leadOverlap = previous ? previous->end - clip.begin : kDefaultOverlap;
    previous = &clip;
  }
}

void StorylineClips::Layout(int first) {
  const Clip* previous = nullptr;
  int number = 0;
  for (int i = 0; i < GetClipCount(); ++i) {
    Clip& clip = Mutable(i);
    if (!clip.IsPhoto()) continue;
    if (number >= first) {
      // A photo without a positive length gets that of a new one.
      const double length = clip.Length() > 0 ? clip.Length() : kNewPhotoSeconds;
      double begin = 0.0;
      if (previous) {
        double overlap = kDefaultOverlap;
        // A transition's length decides first, then the remembered overlap if the same photo still
        // stands in front, then the default. With the previous end at 10, a 2 s transition and a
        // length of 5 s, the photo runs from 8 to 13.
        if (i > 0 && At(i - 1).IsTransition()) {
          overlap = At(i - 1).Length();
        } else if (clip.leadKey == previous->key) {
          overlap = clip.leadOverlap;
        }
        begin = previous->end - overlap;
      }
      clip.begin = begin;
      clip.end = begin + length;
    }
    // Photos before first are passed over with their times unchanged but still serve as the
    // predecessor.
    previous = &clip;
    ++number;
  }
  // Transitions follow once all photos are in place, and the view is told last, when times and
  // notes agree.
  FollowAll();
  RememberOverlaps();
  Changed();
}

void StorylineClips::FollowPhoto(int photoIndex) {
  if (photoIndex <= 0 || !At(photoIndex - 1).IsTransition()) return;
  Clip& transition = Mutable(photoIndex - 1);
  // The length is read before begin moves, so the transition is shifted and not stretched.
  const double length = transition.Length();
  transition.begin = At(photoIndex).begin;
  transition.end = transition.begin + length;
}

void StorylineClips::FollowAll() {
  for (int i = 1; i < GetClipCount(); ++i) {
    if (At(i).IsPhoto()) FollowPhoto(i);
  }
}

void StorylineClips::DropLoneTransitions() {
  std::vector<Clip> kept;
  kept.reserve(clips_.size());
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    // Looks back at the clips already kept and ahead at those not yet moved. Of two transitions in
    // a row between photos, the first is dropped because a transition follows it, and the second
    // stays.
    const bool lone = clips_[i].IsTransition() &&
                      (kept.empty() || !kept.back().IsPhoto() || i + 1 >= clips_.size() || !clips_[i + 1].IsPhoto());
    if (!lone) kept.push_back(std::move(clips_[i]));
  }
  clips_ = std::move(kept);
}

void StorylineClips::Changed() const {
  if (changed_) changed_();
}

// ---- Structure.

int StorylineClips::InsertPhotos(int position, const std::vector<std::u16string>& paths, int limit) {
  RememberOverlaps();
  position = std::clamp(position, 0, PhotoCount());
  // Inserts right behind the photo before the position, thus ahead of any transition there: that
  // transition stays with the photo it leads into.
  int index = position == 0 ? 0 : PhotoClipIndex(position - 1) + 1;
  int added = 0;
  int count = PhotoCount();
  for (const std::u16string& path : paths) {
    if (count >= limit) break;
    Clip photo;
    photo.kind = kClipPhoto;
    photo.name = path;
    // Layout takes just the length from these times and gives the photo its real place.
    photo.end = kNewPhotoSeconds;
    photo.key = nextKey_++;
    clips_.insert(clips_.begin() + index++, std::move(photo));
    ++added;
    ++count;
  }
  if (added > 0) Layout(position);
  return added;
}

bool StorylineClips::MovePhoto(int from, int to) {
  const int count = PhotoCount();
  // to names the gap in front of a photo, so count means the end. The gaps at from and from + 1
  // are where the photo already stands.
  if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1) return false;
  RememberOverlaps();
  const int index = PhotoClipIndex(from);
  Clip moving = std::move(Mutable(index));
  const int transition = index > 0 && At(index - 1).IsTransition() ? index - 1 : -1;
  // The higher index is erased first, so that of the transition in front stays valid.
  clips_.erase(clips_.begin() + index);
  if (transition >= 0) clips_.erase(clips_.begin() + transition);
  // Moving the first photo away would leave the next photo's transition at the head of the list.
  DropLoneTransitions();
  // Taking the photo out lowers the numbers behind it by one: from 1 to gap 4 means number 3.
  const int target = to > from ? to - 1 : to;
  const int at = target == 0 ? 0 : PhotoClipIndex(target - 1) + 1;
  clips_.insert(clips_.begin() + at, std::move(moving));
  Layout(std::min(from, target));
  return true;
}

bool StorylineClips::RemoveSelected() {
  if (!AnySelected()) return false;
  RememberOverlaps();
  // Starts past the last photo, so the smallest affected number wins below.
  int first = PhotoCount();
  std::vector<bool> removed(clips_.size(), false);
  int number = 0;
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    const Clip& clip = clips_[i];
    if (clip.IsPhoto()) {
      if (clip.selected) {
        removed[i] = true;
        // The transition leading into a removed photo goes with it.
        if (i > 0 && clips_[i - 1].IsTransition()) removed[i - 1] = true;
        first = std::min(first, number);
      }
      ++number;
    } else if (clip.selected) {
      removed[i] = true;
      // For a transition, number is that of the photo behind it, which has to be placed anew.
      // Photos before first are all kept, so their numbers still hold after the removal.
      first = std::min(first, number);
    }
  }
  std::vector<Clip> kept;
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    if (!removed[i]) kept.push_back(std::move(clips_[i]));
  }
  clips_ = std::move(kept);
  DropLoneTransitions();
  Layout(first);
  return true;
}

bool StorylineClips::SetTransition(int photo, std::u16string_view id, double seconds) {
  if (photo <= 0 || photo >= PhotoCount()) return false;
  RememberOverlaps();
  const int index = PhotoClipIndex(photo);
  const int existing = TransitionBefore(photo);
  Clip transition;
  // Starting from a copy keeps the old transition's key and selection; only name and times change.
  if (existing >= 0) transition = At(existing);
  transition.kind = kClipTransition;
  transition.name = id;
  transition.name2 = id;
  transition.begin = At(index).begin;
  transition.end = transition.begin + std::max(seconds, kShortestTransition);
  if (existing >= 0) {
    Mutable(existing) = std::move(transition);
  } else {
    transition.key = nextKey_++;
    clips_.insert(clips_.begin() + index, std::move(transition));
  }
  // Moves the photo, and those behind it, so that it overlaps the one before by the transition's
  // length.
  Layout(photo);
  return true;
}

double StorylineClips::ShortestLength(int index) const {
  if (!ValidIndex(index) || At(index).IsTransition()) return kShortestTransition;
  const int number = PhotoNumber(index);
  const int previous = PhotoClipIndex(number - 1);
  const int next = PhotoClipIndex(number + 1);
  const Clip& clip = At(index);
  const double head = previous >= 0 ? std::max(0.0, At(previous).end - clip.begin) : 0.0;
  const double tail = next >= 0 ? std::max(0.0, clip.end - At(next).begin) : 0.0;
  // A photo must cover its overlaps on both sides: 1 s with the one before and 2 s with the next
  // need 3 s. Gaps count as 0.
  return std::max(kShortestPhoto, head + tail);
}

double StorylineClips::LongestTransition(int index) const {
  if (!ValidIndex(index) || index == 0 || index + 1 >= GetClipCount()) return kShortestTransition;
  const int previous = index - 1;
  const int next = index + 1;
  // Each photo stays at least as long as its overlaps on both sides.
  const int beforePrevious = PhotoClipIndex(PhotoNumber(previous) - 1);
  const int afterNext = PhotoClipIndex(PhotoNumber(next) + 1);
  const double previousHead = beforePrevious >= 0 ? std::max(0.0, At(beforePrevious).end - At(previous).begin) : 0.0;
  const double nextTail = afterNext >= 0 ? std::max(0.0, At(next).end - At(afterNext).begin) : 0.0;
  // Each neighbour can spare its length less the overlap on its far side. Two 5 s photos with far
  // overlaps of 1 s and 2 s can spare 4 s and 3 s, so 3 s is the most.
  return std::max(kShortestTransition,
                  std::min(At(previous).Length() - previousHead, At(next).Length() - nextTail));
}

// Moves all later photos by the same amount, which leaves the overlaps among them as they were.
void StorylineClips::ShiftPhotosFrom(int index, double seconds) {
  for (int i = index; i < GetClipCount(); ++i) {
    if (At(i).IsPhoto()) {
      Mutable(i).begin += seconds;
      Mutable(i).end += seconds;
    }
  }
  FollowAll();
  RememberOverlaps();
  Changed();
}

bool StorylineClips::ResizePhoto(int index, double end) {
  if (!ValidIndex(index) || !At(index).IsPhoto()) return false;
  Clip& clip = Mutable(index);
  // end is a time on the storyline, not a length. For a photo from 4 to 9 that overlaps each
  // neighbour by 1 s, with a minimum of 2 s, a wish for 5 becomes 6 and the later photos move by
  // -3.
  const double newEnd = std::max(end, clip.begin + ShortestLength(index));
  const double delta = newEnd - clip.end;
  if (std::abs(delta) < 1e-9) return false;
  clip.end = newEnd;
  ShiftPhotosFrom(index + 1, delta);
  return true;
}

bool StorylineClips::ResizeTransition(int index, double seconds) {
  if (!ValidIndex(index) || !At(index).IsTransition() || index == 0 || index + 1 >= GetClipCount()) return false;
  // LongestTransition never returns less than kShortestTransition, so the bounds are in the order
  // clamp requires.
  const double length = std::clamp(seconds, kShortestTransition, LongestTransition(index));
  // The next photo should begin length seconds before the previous one ends: with that end at 10,
  // a length of 3 and a begin at 8, it moves by -1.
  const double delta = (At(index - 1).end - length) - At(index + 1).begin;
  Clip& transition = Mutable(index);
  // Both are compared because the photo may already be in place while the transition's own length
  // differs.
  if (std::abs(delta) < 1e-9 && std::abs(transition.Length() - length) < 1e-9) return false;
  // Set before the shift, since FollowPhoto then moves the transition with the length it finds.
  transition.end = transition.begin + length;
  ShiftPhotosFrom(index + 1, delta);
  return true;
}

}  // namespace storyline
