// The photo view's geometry as tables: fitting, zoom about the centre, scrolling, resizing, the
// selection's hit codes, drawing, moving, normalising and clipping, GetSelection, and the caption
// box of landscape and portrait pictures.
#include <gtest/gtest.h>

#include "view_geometry.h"

namespace {
using namespace pavenna;

ViewGeometry View(int width, int height) {
  ViewGeometry view(16);
  view.Resize(width, height);
  return view;
}

// A picture loaded as the panel loads one: fit mode on while it is set, fitted when larger.
void Load(ViewGeometry& view, int width, int height) {
  view.SetFitMode(true);
  view.SetBitmap(width, height, width > view.Width() || height > view.Height());
  view.SetFitMode(false);
}

TEST(ViewGeometry, FitsLargePicturesAndCentresSmallOnes) {
  struct Case { int viewW, viewH, picW, picH, zoom; Rect rect; bool bars; } cases[] = {
      {500, 400, 200, 100, 100, {150, 150, 350, 250}, false},
      {500, 400, 720, 540, 69, {1, 13, 498, 386}, false},   // (500 - 4) / 720
      {500, 400, 540, 720, 55, {101, 2, 398, 398}, false},  // (400 - 4) / 720
      {3, 3, 720, 540, 1, {}, true},                        // would be 0 %: at least 1 (7 x 5)
      {500, 400, 1, 100000, 1, {249, -300, 250, 700}, true},  // width 0.01: at least 1 pixel
  };
  for (const Case& c : cases) {
    ViewGeometry view = View(c.viewW, c.viewH);
    Load(view, c.picW, c.picH);
    SCOPED_TRACE(testing::Message() << c.picW << "x" << c.picH << " in " << c.viewW << "x" << c.viewH);
    EXPECT_EQ(view.GetZoom(), c.zoom);
    if (!c.bars) {
      EXPECT_EQ(view.PictureRect(), c.rect);
    }
    EXPECT_EQ(view.Scroll(ScrollBar::kVertical).shown, c.bars);
  }
}

TEST(ViewGeometry, ZoomKeepsTheCentreAndScrollingMovesThePicture) {
  ViewGeometry view = View(500, 400);
  view.SetBitmap(720, 540, false);  // 100 %: both bars, visible area 484 x 384
  EXPECT_EQ(view.PictureRect(), (Rect{0, 0, 720, 540}));
  view.SetZoom(200);
  EXPECT_EQ(view.PictureRect(), (Rect{-242, -192, 1198, 888}));
  const ScrollState& h = view.Scroll(ScrollBar::kHorizontal);
  EXPECT_TRUE(h.shown);
  EXPECT_EQ(h.range, 1440);
  EXPECT_EQ(h.page, 484);
  EXPECT_EQ(h.position, 242);
  struct Step { ScrollCode code; int thumb; int left; } steps[] = {
      {ScrollCode::kLineDown, 0, -243}, {ScrollCode::kPageUp, 0, -233},     {ScrollCode::kTop, 0, 0},
      {ScrollCode::kBottom, 0, -956},   {ScrollCode::kThumbTrack, 5000, -956}, {ScrollCode::kThumbPosition, 7, -7},
      {ScrollCode::kEnd, 0, -7},        {ScrollCode::kLineUp, 0, -6},
  };
  for (const Step& s : steps) {
    view.OnScroll(ScrollBar::kHorizontal, s.code, s.thumb);
    EXPECT_EQ(view.PictureRect().left, s.left) << static_cast<int>(s.code);
  }
  // Back to a size that fits: the bars go and the picture is centred again.
  view.SetZoom(50);
  EXPECT_FALSE(view.Scroll(ScrollBar::kHorizontal).shown);
  EXPECT_EQ(view.PictureRect(), (Rect{70, 65, 430, 335}));
}

TEST(ViewGeometry, PanningDragsThePictureWithinTheScrollRange) {
  ViewGeometry view = View(500, 400);
  view.SetBitmap(720, 540, false);
  EXPECT_TRUE(view.ButtonDown(100, 100).capture);
  view.MouseMove(80, 90, true);  // the picture follows the mouse
  EXPECT_EQ(view.PictureRect().left, -20);
  EXPECT_EQ(view.PictureRect().top, -10);
  view.MouseMove(120, 60, true);
  EXPECT_EQ(view.PictureRect().left, 0);  // stops at the scroll range's start
  EXPECT_EQ(view.PictureRect().top, -40);
  EXPECT_TRUE(view.ButtonUp(20, 60).release);
  EXPECT_FALSE(view.Panning());
}

TEST(ViewGeometry, ResizingGrowsUpTo100PercentAndRefitsWhenNarrower) {
  struct Case { int picW, picH, newW, newH, zoom; } cases[] = {
      {200, 100, 600, 400, 100},  // wider, the small picture stays at 100 %
      {720, 540, 600, 400, 83},   // wider: grows along the width, the smaller margin
      {720, 540, 400, 400, 55},   // narrower: fitted again
      {720, 540, 500, 300, 55},   // lower only: fitted to the height ((300 - 4) / 540)
      {200, 100, 450, 400, 100},  // narrower, still fits: the zoom stays
  };
  for (const Case& c : cases) {
    ViewGeometry view = View(500, 400);
    Load(view, c.picW, c.picH);
    view.Painted();
    view.Resize(c.newW, c.newH);
    EXPECT_EQ(view.GetZoom(), c.zoom) << c.picW << "x" << c.picH << " to " << c.newW << "x" << c.newH;
  }
}

// A view showing 720 x 540 at 69 %: the picture at (1, 13) to (498, 386).
ViewGeometry CropView() {
  ViewGeometry view = View(500, 400);
  Load(view, 720, 540);
  view.BeginSelection();
  return view;
}

void Drag(ViewGeometry& view, int x0, int y0, int x1, int y1) {
  view.MouseMove(x0, y0, false);
  view.ButtonDown(x0, y0);
  view.MouseMove(x1, y1, true);
  view.ButtonUp(x1, y1);
}

TEST(ViewGeometry, HitCodesOfTheHandles) {
  ViewGeometry view = CropView();
  Drag(view, 100, 100, 200, 160);
  struct Case { int x, y, code; } cases[] = {
      {102, 98, 0}, {100, 130, 1}, {97, 163, 2}, {150, 160, 3}, {200, 160, 4}, {204, 130, 5},
      {200, 100, 6}, {150, 103, 7}, {120, 120, 8}, {105, 105, 8}, {300, 300, 9}, {100, 200, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(view.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(ViewGeometry, SelectionsAreNormalisedClippedMovedAndConverted) {
  struct Case { int x0, y0, x1, y1; Rect raw; Rect bitmap; } cases[] = {
      // Bottom-right to top-left comes back normalised; x = Round(720 (x - 1) / 497).
      {300, 300, 100, 100, {100, 100, 300, 300}, {143, 126, 433, 415}},
      // Past the picture: clipped to it.
      {450, 350, 600, 500, {450, 350, 498, 386}, {650, 488, 720, 540}},
      // Under 10 pixels wide: no selection at all.
      {100, 100, 109, 200, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ViewGeometry view = CropView();
    Drag(view, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(view.RawSelection(), c.raw);
    EXPECT_EQ(view.GetSelection(), c.bitmap);
  }

  // Moving a selection past the picture's edge stops it there with its size kept; dragging a
  // handle moves only its edges.
  ViewGeometry view = CropView();
  Drag(view, 100, 100, 300, 300);
  Drag(view, 200, 200, 600, 200);
  EXPECT_EQ(view.RawSelection(), (Rect{298, 100, 498, 300}));
  Drag(view, 298, 200, 250, 210);  // the left edge's middle handle
  EXPECT_EQ(view.RawSelection(), (Rect{250, 100, 498, 300}));
  Drag(view, 498, 300, 400, 250);  // the bottom-right corner
  EXPECT_EQ(view.RawSelection(), (Rect{250, 100, 400, 250}));
  Rect painted;
  EXPECT_TRUE(view.PaintedSelection(painted));
  view.EndSelection();
  EXPECT_FALSE(view.HasSelection());
  EXPECT_FALSE(view.PaintedSelection(painted));
}

TEST(ViewGeometry, CaptionBoxOfLandscapeAndPortraitPictures) {
  EffectTextParam overlay;
  overlay.count = 1;
  overlay.items[0] = {u"Arial", u"Hi", 0, 10, 5000, 5000, false, false};
  struct Case { int picW, picH; Rect box; int x, y, pixels; } cases[] = {
      // 4:3 at 69 %: the caption at (5000, 5000) starts at the picture's centre.
      {720, 540, {1, 13, 498, 386}, 250, 200, 16},
      // Portrait at 55 %: the box is 528 wide, beyond the picture's 297 on both sides.
      {540, 720, {-15, 2, 513, 398}, 249, 200, 16},
      // Wider than 4:3: the box takes the picture's width.
      {800, 300, {2, 14, 498, 386}, 250, 200, 16},
  };
  for (const Case& c : cases) {
    ViewGeometry view = View(500, 400);
    Load(view, c.picW, c.picH);
    view.SetOverlayTexts(overlay);
    EXPECT_EQ(view.CaptionBox(), c.box) << c.picW << "x" << c.picH;
    const auto placed = view.PlacedCaptions();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].x, c.x);
    EXPECT_EQ(placed[0].y, c.y);
    EXPECT_EQ(placed[0].pixelSize, c.pixels);
  }
}

}  // namespace
