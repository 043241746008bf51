#pragma once
// Where the storyline draws its clips, and what lies under a point. Time runs from left to
// right; photos alternate between an upper and a lower row so that overlapping photos stay
// apart, and transition clips sit between the rows where their photos overlap. No Qt here.

#include <vector>

#include "storyline_clips.h"

namespace storyline {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  int CentreX() const { return x + width / 2; }
  bool Contains(int px, int py) const { return px >= x && px < Right() && py >= y && py < Bottom(); }
};

class StorylineLayout {
 public:
  static constexpr int kMargin = 8;
  static constexpr int kRulerHeight = 14;
  static constexpr int kRowHeight = 42;
  static constexpr int kTransitionHeight = 18;
  static constexpr int kGap = 2;
  static constexpr int kUpperRow = kRulerHeight + kGap;
  static constexpr int kTransitionRow = kUpperRow + kRowHeight + kGap;
  static constexpr int kLowerRow = kTransitionRow + kTransitionHeight + kGap;
  static constexpr int kHeight = kLowerRow + kRowHeight + kGap;
  // How near an edge the pointer must be to grab it.
  static constexpr int kEdgeGrip = 4;
  static constexpr double kSmallestScale = 4.0;
  static constexpr double kLargestScale = 80.0;

  explicit StorylineLayout(double pixelsPerSecond = 16.0) { SetScale(pixelsPerSecond); }
  void SetScale(double pixelsPerSecond);
  double Scale() const { return scale_; }

  int XOf(double seconds) const;
  double SecondsAt(int x) const;

  // The box of every clip, in clip order.
  std::vector<Box> Boxes(const StorylineClips& clips) const;
  // The width the clips need.
  int Width(const StorylineClips& clips) const;

  // The clip under the point, or -1.
  int ClipAt(const StorylineClips& clips, int x, int y) const;
  // The clip whose end edge is under the point (the handle that retimes it), or -1.
  int EdgeAt(const StorylineClips& clips, int x, int y) const;
  // The photo number in front of which something put at x goes: the number of photos whose
  // middle lies left of x.
  int GapAt(const StorylineClips& clips, int x) const;
  // Where the mark of that gap is drawn.
  int GapX(const StorylineClips& clips, int gap) const;

 private:
  double scale_ = 16.0;
};

}  // namespace storyline
