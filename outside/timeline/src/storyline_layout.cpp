/*
 * Converts between seconds and pixels at one scale, gives each clip a box, and finds what lies
 * under a point by searching those boxes. Nothing is cached: the box queries build the boxes anew,
 * so answers follow the current clips and scale. Box indexes equal clip indexes, so a hit can be
 * used directly as a clip index.
 */
#include "storyline_layout.h"

#include <algorithm>
#include <cmath>

namespace storyline {
namespace {

// A clip never gets narrower than this, so it can still be clicked.
constexpr int kNarrowest = 6;

}  // namespace

void StorylineLayout::SetScale(double pixelsPerSecond) {
  scale_ = std::clamp(pixelsPerSecond, kSmallestScale, kLargestScale);
}

// At 16 pixels per second, 2.5 seconds lies at 8 + 40 = 48.
int StorylineLayout::XOf(double seconds) const { return kMargin + static_cast<int>(std::lround(seconds * scale_)); }

double StorylineLayout::SecondsAt(int x) const { return (x - kMargin) / scale_; }

std::vector<Box> StorylineLayout::Boxes(const StorylineClips& clips) const {
  std::vector<Box> boxes;
  boxes.reserve(clips.All().size());
  int number = 0;
  for (const Clip& clip : clips.All()) {
    Box box;
    box.x = XOf(clip.begin);
    // At the smallest scale of 4, a one-second clip would be 4 pixels wide and is widened to 6,
    // past its true end.
    box.width = std::max(kNarrowest, XOf(clip.end) - box.x);
    if (clip.IsPhoto()) {
      box.y = number++ % 2 == 0 ? kUpperRow : kLowerRow;
      box.height = kRowHeight;
    } else {
      box.y = kTransitionRow;
      box.height = kTransitionHeight;
    }
    boxes.push_back(box);
  }
  return boxes;
}

int StorylineLayout::Width(const StorylineClips& clips) const {
  int right = 0;
  for (const Box& box : Boxes(clips)) right = std::max(right, box.Right());
  return right + kMargin;
}

int StorylineLayout::ClipAt(const StorylineClips& clips, int x, int y) const {
  const std::vector<Box> boxes = Boxes(clips);
  // Later clips are drawn over earlier ones.
  for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i) {
    if (boxes[static_cast<std::size_t>(i)].Contains(x, y)) return i;
  }
  return -1;
}

int StorylineLayout::EdgeAt(const StorylineClips& clips, int x, int y) const {
  const std::vector<Box> boxes = Boxes(clips);
  for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i) {
    const Box& box = boxes[static_cast<std::size_t>(i)];
    // The grip reaches 4 pixels to both sides of the edge, so it can lie outside the clip's own
    // box.
    if (y >= box.y && y < box.Bottom() && std::abs(x - box.Right()) <= kEdgeGrip) return i;
  }
  return -1;
}

int StorylineLayout::GapAt(const StorylineClips& clips, int x) const {
  const std::vector<Box> boxes = Boxes(clips);
  int gap = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (clips.All()[i].IsPhoto() && boxes[i].CentreX() < x) ++gap;
  }
  return gap;
}

int StorylineLayout::GapX(const StorylineClips& clips, int gap) const {
  const int count = clips.PhotoCount();
  if (count == 0) return kMargin;
  if (gap <= 0) return XOf(clips.At(clips.PhotoClipIndex(0)).begin);
  if (gap >= count) return XOf(clips.At(clips.PhotoClipIndex(count - 1)).end);
  const Clip& before = clips.At(clips.PhotoClipIndex(gap - 1));
  const Clip& after = clips.At(clips.PhotoClipIndex(gap));
  // Neighbours overlap, so the mark goes midway: an end at 6 s (104) and a begin at 4 s (72) give
  // 88 at scale 16.
  return (XOf(before.end) + XOf(after.begin)) / 2;
}

}  // namespace storyline
