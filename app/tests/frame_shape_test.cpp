/*
 * Checks which pixels belong to a window with rounded corners and which parts of the title area
 * react to a press or a double click.
 */
#include <gtest/gtest.h>

#include "frame_drag.h"
#include "window_shape.h"

namespace tvr {
namespace {

TEST(WindowShapeTest, CornersAreCurved) {
  const QRegion region = RoundedWindowRegion(QSize(800, 600));
  // The last pixels are 799 and 599. The curve cuts off (1, 1) but leaves (6, 6) and (10, 0),
  // which holds its size between these points.
  for (const QPoint outside : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 599), QPoint(799, 599), QPoint(1, 1)})
    EXPECT_FALSE(region.contains(outside)) << outside.x() << "," << outside.y();
  for (const QPoint inside : {QPoint(10, 0), QPoint(0, 10), QPoint(400, 300), QPoint(6, 6), QPoint(790, 590)})
    EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
  EXPECT_EQ(region.boundingRect(), QRect(0, 0, 800, 600));
  EXPECT_EQ(RoundedWindowRegion(QSize(10, 10)).boundingRect(), QRect(0, 0, 10, 10));
}

TEST(FrameDragTest, CaptionBandAndMaximisedState) {
  struct Case {
    TitlePart part;
    int y;
    bool toggles;
  };
  // On TopCenter row 14 still reacts and row 15 does not. The places that toggle on a double click
  // are also those that drag, except that a maximised window is not dragged from any of them.
  for (const Case& c : {Case{TitlePart::TopLeft, 60, true}, Case{TitlePart::Title, 40, true},
                        Case{TitlePart::TopCenter, 14, true}, Case{TitlePart::TopCenter, 15, false},
                        Case{TitlePart::TopLine, 0, true}, Case{TitlePart::SystemIcon, 20, false},
                        Case{TitlePart::Other, 0, false}}) {
    EXPECT_EQ(DoubleClickToggles(c.part, c.y), c.toggles);
    EXPECT_EQ(PressDragsWindow(c.part, c.y, false), c.toggles);
    EXPECT_FALSE(PressDragsWindow(c.part, c.y, true));
  }
}

}  // namespace
}  // namespace tvr
