#include "frame_geometry.h"

#include <gtest/gtest.h>

namespace tvr {
namespace {

TEST(FrameGeometryTest, PlayerFitsFourToThree) {
  struct Case {
    int width, height;
    Rect player;
  };
  for (const Case& c : {
           Case{393, 219, {61, 8, 271, 203}},  // too wide: height-bound
           Case{325, 231, {19, 8, 287, 215}},
           Case{200, 300, {8, 81, 184, 138}},  // too tall: width-bound
           Case{206, 300, {8, 79, 190, 142}},  // (3 * 206 - 48) / 4 = 142.5 goes to 142
           Case{202, 300, {8, 80, 186, 140}},  // 139.5 goes to 140
           Case{16, 16, {8, 8, 0, 0}},         // an empty panel gives an empty player
       }) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(FitPlayer(c.width, c.height), c.player);
  }
}

TEST(FrameGeometryTest, PublishPageColumnsAndRows) {
  // 3/7 of 700 is 300 and 4/7 is 400; 8 + 280 + 24 = 312.
  EXPECT_EQ(LayOutPublishPage(700, 8), (PublishColumns{280, 380, 312}));
  // 3/7 of 796 = 341.14 and 4/7 = 454.86 round to 341 and 455.
  EXPECT_EQ(LayOutPublishPage(796, 8), (PublishColumns{321, 435, 353}));
  EXPECT_EQ(CentreButtonRow(300, 80, 60, 10), (ButtonRow{30, 120, 190}));
  EXPECT_EQ(MaximisedGeometry({0, 0, 1280, 994}), (Rect{0, 0, 1280, 994}));
}

}  // namespace
}  // namespace tvr
