// Captions played by a real Flash-compatible player (swf-render, strict): one movie holds a caption
// of each effect and a still one, placed as the export job places them, and a faded description.
// After the animations the red pixels of each caption must lie where its top-left corner was put,
// and the description's blue lines centred where they were laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "glyphra/glyphra.h"
#include "image_test_support.h"
#include "platform/text.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_text.h"
#include "swf_checkers.h"
#include "test_support.h"

namespace {

constexpr std::int32_t kWidth = 320, kHeight = 240, kFrames = 40;
constexpr std::int32_t kCaptionX = 30, kFontSize = 24;

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The box around the pixels in rows [top, bottom) that match the colour test.
template <class Match>
Box BoxOf(const image_testing::Rgb& picture, int top, int bottom, Match match) {
  Box box;
  for (int y = std::max(top, 0); y < std::min(bottom, picture.height); ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
      if (!match(p[0], p[1], p[2])) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(CaptionEffectsPlayer, CaptionsAndDescriptionShowWhereTheyWerePut) {
  testing_support::TempDir dir;
  swf::TFlashMovie movie(0, 0, kWidth, kHeight, 15, true);
  movie.GetBackgroundColor().SetRGB({255, 255, 255});
  movie.SetVersion(6);

  const std::vector<std::u16string> names = {u"Fade", u"Fly In", u"Zoom In", u"Typewriter", u""};
  std::vector<int> rowTops;
  for (std::size_t k = 0; k < names.size(); ++k) {
    tagFTxtEffect record{};
    record.Movie = &movie;
    record.AreaWidth = kWidth;
    record.AreaHeight = kHeight;
    record.Number = static_cast<std::int32_t>(k + 1);
    record.FrameCount = kFrames;
    const std::u16string text = names[k].empty() ? u"Still" : names[k];
    record.Text = text.c_str();
    record.X = kCaptionX;
    record.Y = 8 + 36 * static_cast<std::int32_t>(k);
    record.FontName = u"Arial";
    record.FontColor = 0x0000FF;  // red
    record.FontSize = kFontSize;
    swf::TFlashSprite* sprite = nullptr;
    ASSERT_EQ(DoFTxtEffect(names[k].c_str(), record, &sprite), GLYPHRA_DONE);
    swf::TFlashPlaceObject& placement = movie.PlaceObject(sprite, static_cast<std::uint16_t>(20 + k));
    placement.SetTranslate(record.X, record.Y);
    placement.SetName("FunnyText" + std::to_string(k + 1));
    rowTops.push_back(record.Y);
  }
  // Two description lines in blue, centred on x = 160 from y = 195, faded over all frames.
  swf::TFlashFont& font = movie.AddFont();
  font.Name = "Arial";
  font.AsDevice = false;
  font.SetSize(13);
  tagTxtEffect description{};
  description.Movie = &movie;
  description.Lines[0] = &movie.AddTextW(u"A quiet morning ", {0, 0, 255, 255}, &font, 160, 195, swf::kTextAlignCenter);
  description.Lines[1] = &movie.AddTextW(u"by the lake ", {0, 0, 255, 255}, &font, 160, 212, swf::kTextAlignCenter);
  description.LastLine = 1;
  description.Depth = 40;
  description.FrameCount = kFrames;
  ASSERT_EQ(DoGlyphra(u"Fade", description), GLYPHRA_DONE);
  movie.GetFrameActions().Stop();
  movie.ShowFrame(1);
  movie.BuildBody();
  const auto file = swf_test::WriteCheckedMovie(testing_support::OutputDir(dir) / "captions.swf", movie.SaveToBytes());

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movie not played";
  // Frame 20: every animation (at most a second, 15 frames) is over, the description opaque.
  const auto results = swf_test::PlayMovies(*swfRender, {{file, 20, {}}});
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].exitCode, 0) << results[0].text;
  const image_testing::Rgb picture =
      image_testing::ImageMagickPixels(std::filesystem::path(file).replace_extension(".png"));
  ASSERT_EQ(picture.width, kWidth);

  const auto red = [](int r, int g, int b) { return r > 180 && g < 110 && b < 110; };
  const auto blue = [](int r, int g, int b) { return b > 180 && r < 110 && g < 110; };
  for (std::size_t k = 0; k < rowTops.size(); ++k) {
    SCOPED_TRACE(names[k].empty() ? std::string("still") : platform::ToUtf8(names[k]));
    const Box box = BoxOf(picture, rowTops[k] - 6, rowTops[k] + 34, red);
    ASSERT_FALSE(box.Empty()) << "no caption in its row";
    // The glyphs start just right of and below the caption's corner, within one line.
    EXPECT_GE(box.left, kCaptionX);
    EXPECT_LE(box.left, kCaptionX + 4);
    EXPECT_GE(box.top, rowTops[k]);
    EXPECT_LE(box.top, rowTops[k] + 10);
    EXPECT_LE(box.bottom, rowTops[k] + 30);
    EXPECT_GE(box.right - box.left, 30) << "the whole word";
  }
  const Box lines = BoxOf(picture, 190, 240, blue);
  ASSERT_FALSE(lines.Empty()) << "no description";
  EXPECT_NEAR((lines.left + lines.right) / 2.0, 160, 4);
  EXPECT_GE(lines.top, 195);
  EXPECT_LE(lines.bottom, 212 + 18);
}

}  // namespace
