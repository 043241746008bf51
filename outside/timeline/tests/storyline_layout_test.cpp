// Where the storyline draws its clips and what lies under a point.

#include <gtest/gtest.h>

#include "storyline_layout.h"

namespace {

using storyline::Box;
using storyline::StorylineClips;
using storyline::StorylineLayout;

// Photos a (0, 6), b (4, 10), c (8, 14) with a 2 s transition into b, at 10 pixels a second.
class LayoutTest : public testing::Test {
 protected:
  LayoutTest() : layout(10.0) {
    clips.InsertPhotos(0, {u"a", u"b", u"c"}, kTimelineClipLimit);
    clips.SetTransition(1, u"Fade", 2.0);
  }
  StorylineClips clips;
  StorylineLayout layout;
};

TEST_F(LayoutTest, PhotosAlternateRowsAndTransitionsSitBetween) {
  const std::vector<Box> boxes = layout.Boxes(clips);
  ASSERT_EQ(boxes.size(), 4u);
  constexpr int m = StorylineLayout::kMargin;
  EXPECT_EQ(boxes[0].x, m);
  EXPECT_EQ(boxes[0].width, 60);
  EXPECT_EQ(boxes[0].y, StorylineLayout::kUpperRow);
  EXPECT_EQ(boxes[1].x, m + 40);  // the transition, from b's start for 2 s
  EXPECT_EQ(boxes[1].width, 20);
  EXPECT_EQ(boxes[1].y, StorylineLayout::kTransitionRow);
  EXPECT_EQ(boxes[2].y, StorylineLayout::kLowerRow);
  EXPECT_EQ(boxes[3].y, StorylineLayout::kUpperRow);
  EXPECT_EQ(layout.Width(clips), m + 140 + m);
}

TEST_F(LayoutTest, PointsFindClipsEdgesAndGaps) {
  constexpr int m = StorylineLayout::kMargin;
  constexpr int upper = StorylineLayout::kUpperRow + 5;
  constexpr int lower = StorylineLayout::kLowerRow + 5;
  constexpr int middle = StorylineLayout::kTransitionRow + 5;
  struct Case {
    int x;
    int y;
    int clip;
    int edge;
  };
  for (const Case& c : {Case{m + 30, upper, 0, -1}, Case{m + 45, lower, 2, -1}, Case{m + 50, middle, 1, -1},
                        Case{m + 59, upper, 0, 0}, Case{m + 61, middle, -1, 1}, Case{m + 120, upper, 3, -1},
                        Case{m + 30, lower, -1, -1}, Case{m + 30, 2, -1, -1}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(layout.ClipAt(clips, c.x, c.y), c.clip);
    EXPECT_EQ(layout.EdgeAt(clips, c.x, c.y), c.edge);
  }
  // The gap in front of the first photo whose middle lies right of the point.
  EXPECT_EQ(layout.GapAt(clips, m), 0);
  EXPECT_EQ(layout.GapAt(clips, m + 31), 1);
  EXPECT_EQ(layout.GapAt(clips, m + 71), 2);
  EXPECT_EQ(layout.GapAt(clips, m + 500), 3);
  EXPECT_EQ(layout.GapX(clips, 0), m);
  EXPECT_EQ(layout.GapX(clips, 1), m + 50);  // the middle of the overlap of a and b
  EXPECT_EQ(layout.GapX(clips, 3), m + 140);
}

}  // namespace
