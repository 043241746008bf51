// The skinned controls' decisions: button faces and clicks, track-bar thumb and drags, and the
// degenerate track bars (an empty range, a control narrower than its thumb).
#include <gtest/gtest.h>

#include "skinned_controls.h"

namespace {
using namespace pavenna;

// Follows one button of 80 x 24 through hover, press, drag off and release, then a second press
// released inside. Only that second release may fire.
TEST(ButtonLogic, PressAndReleaseInsideClicksOnceOutsideNever) {
  ButtonLogic button;
  EXPECT_EQ(button.MouseMove(5, 5, 80, 24), (ControlActions{.repaint = true, .askLeave = true}));
  EXPECT_EQ(button.State(), Face::kHot);
  EXPECT_EQ(button.ButtonDown(), (ControlActions{.repaint = true, .capture = true}));
  EXPECT_EQ(button.State(), Face::kDown);
  button.MouseMove(100, 5, 80, 24);  // dragged off: shows the up face
  EXPECT_EQ(button.State(), Face::kUp);
  EXPECT_FALSE(button.ButtonUp(100, 5, 80, 24).fire);
  button.ButtonDown();
  // (79, 23) is the last pixel inside 80 x 24, so this pins the far edge as still belonging to the
  // button.
  const ControlActions up = button.ButtonUp(79, 23, 80, 24);
  EXPECT_TRUE(up.fire);
  EXPECT_TRUE(up.release);
  EXPECT_EQ(button.State(), Face::kUp);
  // The disabled face is chosen when painting; the state itself is still kUp.
  EXPECT_EQ(button.PaintedFace(false), Face::kDisabled);
  button.MouseMove(1, 1, 80, 24);
  // The move makes the button hot first, so the check below shows that a change of enabling resets
  // it.
  button.EnableChanged(true);
  EXPECT_EQ(button.State(), Face::kUp);
}

TEST(ButtonLogic, WithoutUpFaceNeverClicks) {
  ButtonLogic button(FacesPresent{.up = false});
  button.ButtonDown();
  // The release lies inside 10 x 10, so only the absent up face can hold back the click.
  EXPECT_FALSE(button.ButtonUp(1, 1, 10, 10).fire);
  EXPECT_FALSE(button.MouseLeave().repaint);
}

// A track 150 wide with an 11-pixel thumb, ending at 100 and standing at 0; the tests vary only
// the lower end.
TrackLogic PanelTrack(int min) {
  TrackLogic track({.width = 150, .thumbWidth = 11, .thumbHeight = 12, .grooveHeight = 6, .marginTick = 5, .marginTrack = 10});
  track.SetMin(min);
  track.SetMax(100);
  track.SetPosition(0);
  return track;
}

TEST(TrackLogic, PositionPlacesTheThumb) {
  // W - tw - 2 = 137 pixels of travel.
  struct Case { int min, position, thumb, stored; } cases[] = {
      // Round(137 x 100 / 200) = Round(68.5) = 68: halves go to the even neighbour.
      {-100, 0, 69, 0},    {-100, -100, 1, -100}, {-100, 100, 138, 100}, {-100, 150, 138, 100},
      {0, 50, 69, 50},     {0, 1, 2, 1},          {0, -5, 1, 0},          {-100, 33, 92, 33},
  };
  // The thumb starts at 1, so for 33 in -100 .. 100 it stands at 1 + Round(137 x 133 / 200) = 1 +
  // 91 = 92. Positions outside the range are clamped before they are stored.
  for (const Case& c : cases) {
    TrackLogic track = PanelTrack(c.min);
    track.SetPosition(c.position);
    EXPECT_EQ(track.Position(), c.stored) << c.min << " " << c.position;
    EXPECT_EQ(track.ThumbX(), c.thumb) << c.min << " " << c.position;
  }
}

TEST(TrackLogic, GrooveClicksStepByTwoAndAlwaysFire) {
  TrackLogic track = PanelTrack(0);
  ControlActions click = track.ButtonDown(41, 12);  // right of the thumb at 1
  track.ButtonUp();
  EXPECT_TRUE(click.fire);
  EXPECT_EQ(track.Position(), 2);
  track.SetPosition(1);  // thumb at 2
  click = track.ButtonDown(1, 12);  // left of it: -1, clamped to Min, fires all the same
  track.ButtonUp();
  EXPECT_TRUE(click.fire);
  EXPECT_EQ(track.Position(), 0);
  // Neither thumb nor groove: nothing.
  EXPECT_FALSE(track.ButtonDown(60, 27).fire);
}

TEST(TrackLogic, DragFollowsTheMouseAndStopsAtTheEnds) {
  TrackLogic track = PanelTrack(-100);
  const int x = track.ThumbX();  // 69
  // The thumb is grabbed 3 pixels from its left edge, and that offset is kept for the whole drag.
  ControlActions down = track.ButtonDown(x + 3, 8);
  EXPECT_TRUE(down.capture);
  EXPECT_EQ(track.State(), Face::kDown);
  struct Step { int mouse, position, thumb; } steps[] = {
      // Position Round((mouse - 3 - 1) / 137 x 200) - 100; thumb mouse - 3 within 1 .. 137.
      {x + 13, 14, 79}, {3, -100, 1}, {-497, -100, 1}, {500, 100, 137}, {x + 3, -1, 69},
  };
  // At mouse 82 the position is Round(78 / 137 x 200) - 100 = 114 - 100 = 14 and the thumb is at
  // 79. Dragging stops the thumb at 137, while SetPosition(100) puts it at 138.
  for (const Step& s : steps) {
    EXPECT_TRUE(track.MouseMove(s.mouse, 8).fire);
    EXPECT_EQ(track.Position(), s.position) << s.mouse;
    EXPECT_EQ(track.ThumbX(), s.thumb) << s.mouse;
  }
  EXPECT_TRUE(track.ButtonUp().release);
  EXPECT_FALSE(track.MouseMove(0, 0).fire);
  // The last step left the thumb at 69, so 71 is over it and the released track turns hot.
  track.MouseMove(x + 2, 8);
  EXPECT_EQ(track.State(), Face::kHot);
}

TEST(TrackLogic, EmptyRangeOrNarrowControlKeepsThumbAtOneAndPositionAtMin) {
  // The travel is 12 - 11 - 2 = -1 pixels, so no mouse position can be turned into a value.
  TrackLogic narrow({.width = 12, .thumbWidth = 11, .thumbHeight = 12, .grooveHeight = 6, .marginTick = 5, .marginTrack = 10});
  narrow.SetMin(0);
  narrow.SetMax(100);
  narrow.SetPosition(60);
  EXPECT_EQ(narrow.Position(), 0);
  EXPECT_EQ(narrow.ThumbX(), 1);
  narrow.ButtonDown(2, 8);
  narrow.MouseMove(9, 8);
  EXPECT_EQ(narrow.Position(), 0);
  EXPECT_EQ(narrow.ThumbX(), 1);

  // Here there is travel but no range, the other case that would divide by zero when placing the
  // thumb.
  TrackLogic flat = PanelTrack(100);  // Min == Max
  flat.SetPosition(100);
  EXPECT_EQ(flat.Position(), 100);
  EXPECT_EQ(flat.ThumbX(), 1);
  flat.ButtonDown(1, 8);
  flat.MouseMove(80, 8);
  EXPECT_EQ(flat.Position(), 100);
}

}  // namespace
