// Captions drawn as the movie draws them: a font size is the em of the font in pixels of a
// 320-pixel-wide picture area (the movie sizes its caption fonts in pixels), and a caption's
// position is the top-left corner of its first line. The Text Effect dialog's box (320 wide) draws
// a size-40 "H" with the cap height of a 40-pixel font, not of a 40-point one (53 pixels).
#include <gtest/gtest.h>

#include <QImage>

#include "caption_box.h"
#include "photo_box.h"
#include "qt_test_application.h"

namespace {

using namespace pavenna;

// The bounding box of the dark pixels of a picture.
QRect DarkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(CaptionPaint, DialogBoxDrawsPixelSizesFromTheTopLeftCorner) {
  testing_support::TestApplication();
  struct Case {
    int size;
    int x, y;
  };
  for (const Case c : {Case{40, 20, 30}, Case{20, 150, 100}, Case{72, 10, 10}}) {
    SCOPED_TRACE(c.size);
    CaptionBox captions;
    ASSERT_TRUE(captions.AddText(u"H"));
    captions.ChangeSelected([&](FontInfo& text) {
      text.size = c.size;
      text.x = c.x;
      text.y = c.y;
    });
    FontPhotoBox box;
    box.SetCaptions(&captions);
    const QRect glyph = DarkBox(box.grab().toImage());
    ASSERT_FALSE(glyph.isEmpty());
    // Liberation Sans (Arial's stand-in) has caps 0.69 em high and an ascent of 0.91 em.
    EXPECT_NEAR(glyph.height(), 0.69 * c.size, 0.06 * c.size + 1);
    EXPECT_NEAR(glyph.top(), c.y + (0.91 - 0.69) * c.size, 0.06 * c.size + 1);
    EXPECT_NEAR(glyph.left(), c.x, 0.1 * c.size + 1);
  }
}

}  // namespace
