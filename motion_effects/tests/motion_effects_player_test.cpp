// Motion effects played by a real Flash-compatible player (swf-render): in the frames shown, the
// picture stands where the effect puts it. The picture is a lossless BMP of four coloured
// quadrants; probes just around the point where the quadrants meet tell its position to within
// a few pixels (consecutive frames here lie five pixels apart).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kinemo/kinemo.h"
#include "kinemo_test_support.h"
#include "media_test_files.h"
#include "swf_checkers.h"
#include "test_support.h"

namespace {

using kinemo_test::Params;
using kinemo_test::PixelMovie;
using kinemo_test::Sizes;

// Colours may differ this much per channel (the player's blending at the picture's edges).
constexpr int kTolerance = 12;

constexpr std::array<std::uint8_t, 3> kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kYellow{255, 255, 0};

std::string HexOf(const std::array<std::uint8_t, 3>& rgb) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t c : rgb) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// A 24-bit BMP of width x height: red top-left, blue top-right, green bottom-left, yellow
// bottom-right, the quadrants meeting at the centre.
media_test::Bytes QuadrantBmp(int width, int height) {
  media_test::Bytes pixels;
  for (int row = height - 1; row >= 0; --row) {  // bottom row first
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = row >= height / 2;
      const auto& rgb = bottom ? (right ? kYellow : kGreen) : (right ? kBlue : kRed);
      pixels.insert(pixels.end(), {rgb[2], rgb[1], rgb[0]});
    }
    while (pixels.size() % 4 != 0) pixels.push_back(0);
  }
  return media_test::BmpFile({.width = width, .height = height, .bitCount = 24, .pixels = pixels});
}

struct Shot {
  std::string what;
  std::filesystem::path movie;
  int frame;
  // Where the quadrants meet on the stage in that frame.
  int crossX, crossY;
};

// One movie of the effect on the quadrant picture, written to dir / file.
std::filesystem::path EffectMovie(const std::filesystem::path& dir, const std::string& file, const char16_t* effect,
                                  Sizes sizes, int frames) {
  const auto bmp = dir / (file + ".bmp");
  const auto bytes = QuadrantBmp(sizes.imageWidth, sizes.imageHeight);
  testing_support::WriteString(bmp, std::string(bytes.begin(), bytes.end()));
  auto movie = PixelMovie(sizes.stageWidth, sizes.stageHeight);
  swf::TFlashImage& image = movie->AddImage(bmp);
  swf::TFlashShape& shape = movie->AddShapeImage(image);
  TMotionEffectResult result{};
  EXPECT_EQ(DoKinemo(effect, Params(*movie, shape, sizes, 16, frames), &result), KINEMO_DONE);
  movie->BuildBody();
  return swf_test::WriteCheckedMovie(dir / file, movie->SaveToBytes());
}

TEST(MotionEffectsPlayer, FramesShowThePictureWhereTheEffectPutsIt) {
  testing_support::TempDir dir;
  // "Left to Right", 240 x 150 on 200 x 150, 4 frames: x = -15, -10, -5, 0 and y = 0; the last
  // frame moves the picture to (0, 0).
  const auto left = EffectMovie(dir.Path(), "left.swf", u"Left to Right", {200, 150, 240, 150}, 4);
  // "Bottom to Top", 240 x 180 on 200 x 150, 3 frames: x = -20, y = -20, -25, -30.
  const auto up = EffectMovie(dir.Path(), "up.swf", u"Bottom to Top", {200, 150, 240, 180}, 3);
  const std::vector<Shot> shots = {
      {"left to right, frame 1", left, 1, -15 + 120, 75},
      {"left to right, frame 4 at the origin", left, 4, 0 + 120, 75},
      {"bottom to top, frame 3", up, 3, -20 + 120, -30 + 90},
  };

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";
  // Just inside each quadrant around the cross: three pixels left or above, two right or below.
  const std::array<std::pair<std::pair<int, int>, std::array<std::uint8_t, 3>>, 4> around = {{
      {{-3, -3}, kRed}, {{2, -3}, kBlue}, {{-3, 2}, kGreen}, {{2, 2}, kYellow}}};
  std::vector<swf_test::PlayerRequest> requests;
  for (const Shot& shot : shots) {
    swf_test::PlayerRequest request{shot.movie, shot.frame, {}};
    for (const auto& [offset, colour] : around) {
      request.probes.emplace_back(shot.crossX + offset.first, shot.crossY + offset.second);
    }
    requests.push_back(request);
  }
  const auto results = swf_test::PlayMovies(*swfRender, requests);
  ASSERT_EQ(results.size(), shots.size());
  for (std::size_t k = 0; k < shots.size(); ++k) {
    SCOPED_TRACE(shots[k].what);
    ASSERT_EQ(results[k].exitCode, 0) << results[k].text;
    ASSERT_EQ(results[k].probes.size(), around.size()) << results[k].text;
    for (std::size_t p = 0; p < around.size(); ++p) {
      EXPECT_TRUE(swf_test::CloseColors(results[k].probes[p], HexOf(around[p].second), kTolerance))
          << "probe " << p << " at (" << requests[k].probes[p].first << ", " << requests[k].probes[p].second
          << "): " << results[k].probes[p] << ", expected " << HexOf(around[p].second);
    }
  }
}

}  // namespace
