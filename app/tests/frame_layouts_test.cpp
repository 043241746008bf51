/*
 * Resizes the publish page and the button row to fixed sizes and compares the children's
 * rectangles, which pins down how uneven widths are rounded.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include "frame_layouts.h"
#include "qt_test_application.h"

namespace tvr {
namespace {

// At width 801 the shares 343.29 and 457.71 round to 343 and 458, so the columns are 319 and 434
// wide and the preview starts at 12 + 319 + 24 = 355.
TEST(FrameLayoutsTest, PublishColumnsSplitThePageByThePixelRules) {
  testing_support::TestApplication();
  auto* buttons = new QWidget;
  auto* preview = new QWidget;
  PublishPageColumns page(buttons, preview);
  struct Case {
    int width, height;
    QRect buttons, preview;
  };
  // Buttons: round(3/7 of the width) - 12 - 12 wide; preview: round(4/7) - 12 - 12 wide, 24 to
  // the right of the buttons; 8 from the top and the bottom.
  for (const Case& c : {Case{700, 500, {12, 8, 276, 484}, {312, 8, 376, 484}},
                        Case{1000, 600, {12, 8, 405, 584}, {441, 8, 547, 584}},
                        Case{801, 433, {12, 8, 319, 417}, {355, 8, 434, 417}}}) {
    page.resize(c.width, c.height);
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is read
    // after this.
    page.show();
    EXPECT_EQ(buttons->geometry(), c.buttons) << c.width;
    EXPECT_EQ(preview->geometry(), c.preview) << c.width;
  }
}

TEST(FrameLayoutsTest, ButtonRowCentresTheMiddleButton) {
  testing_support::TestApplication();
  struct Case {
    int gap, width;
    int left, middle, right;
  };
  // The middle button sits at (width - 100) / 2 rounded down: 333 gives 116, with its neighbours
  // 110 pixels to either side at 6 and 226. At 330 the row just fits and starts at 0.
  for (const Case& c : {Case{15, 400, 35, 150, 265}, Case{10, 333, 6, 116, 226}, Case{15, 330, 0, 115, 230}}) {
    std::array<QWidget*, 3> buttons{new QPushButton("Preview"), new QPushButton("Replay"), new QPushButton("Stop")};
    for (QWidget* button : buttons) button->setFixedSize(100, 26);
    CentredButtonRow row(buttons, c.gap);
    EXPECT_EQ(row.minimumSizeHint(), QSize(300 + 2 * c.gap, CentredButtonRow::kHeight));
    row.resize(c.width, CentredButtonRow::kHeight);
    row.show();
    EXPECT_EQ(buttons[0]->geometry(), QRect(c.left, 4, 100, 26)) << c.width;
    EXPECT_EQ(buttons[1]->geometry(), QRect(c.middle, 4, 100, 26)) << c.width;
    EXPECT_EQ(buttons[2]->geometry(), QRect(c.right, 4, 100, 26)) << c.width;
  }
}

}  // namespace
}  // namespace tvr
