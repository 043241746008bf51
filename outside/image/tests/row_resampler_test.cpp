// The row resampler's vector loops give the same bytes as its plain loops, for every way a row
// is resampled: growing, shrinking by fixed numbers of source pixels per target pixel (2, 3 or 4)
// and by more, widths that fill no whole vector, one source row per target row, the same size.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/photo_stream.h"
#include "row_resampler.h"
#include "row_resampler_avx2.h"

namespace {

using imaging::Size;
using imaging::detail::ResampleLoops;
using imaging::detail::RowResampler;

class CollectRows final : public imaging::RowSink {
 public:
  explicit CollectRows(int width) : width_(width) {}
  void Row(const std::uint8_t* bgr) override { bytes.insert(bytes.end(), bgr, bgr + 3 * width_); }
  std::vector<std::uint8_t> bytes;

 private:
  int width_;
};

// Noise with many bytes at 0 and 255, so that sums reach both ends of their range.
std::vector<std::uint8_t> Noise(Size size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) * size.height * 3);
  for (auto& byte : pixels) {
    const auto value = random();
    byte = value % 4 == 0 ? 0 : value % 4 == 1 ? 255 : static_cast<std::uint8_t>(value >> 8);
  }
  return pixels;
}

std::vector<std::uint8_t> Resampled(const std::vector<std::uint8_t>& pixels, Size source, Size target, ResampleLoops loops) {
  CollectRows rows(target.width);
  imaging::StreamScratch scratch;
  RowResampler resampler(source, target, rows, scratch, loops);
  const std::uint64_t held = scratch.sums.size() * sizeof(std::int32_t) + scratch.column.size() * sizeof(std::uint16_t) +
                             scratch.resampled.size();
  EXPECT_LE(held, RowResampler::MemoryNeeded(source, target));
  for (int y = 0; y < source.height; ++y) resampler.Row(pixels.data() + static_cast<std::size_t>(y) * source.width * 3);
  return rows.bytes;
}

TEST(RowResampler, VectorLoopsGiveThePlainLoopsBytes) {
  if (!imaging::detail::avx2::Usable()) GTEST_SKIP() << "this processor has no AVX2: only the plain loops run";
  const struct {
    Size source, target;
  } cases[] = {
      {{1000, 750}, {960, 720}},  // the export's shrink after a JPEG decoded at a quarter
      {{640, 480}, {960, 720}},   // growing: two source pixels per target pixel
      {{1, 1}, {7, 5}},           // from a single pixel
      {{2, 3}, {9, 11}},
      {{100, 40}, {61, 23}},      // shrinking by less than a half: three source pixels
      {{100, 90}, {41, 37}},      // by less than a third: four
      {{99, 70}, {17, 9}},        // by more: any number
      {{37, 29}, {1, 1}},         // to a single pixel
      {{23, 17}, {2, 31}},        // width 2, height growing
      {{1, 9}, {1, 4}},           // width 1, only the height shrinks
      {{64, 5}, {63, 5}},         // only the width changes: one source row per target row
      {{13, 13}, {13, 13}},       // the same size: rows pass unchanged
      {{5, 7}, {33, 3}},
      {{333, 20}, {229, 41}},
  };
  unsigned seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height << " -> " << c.target.width << "x"
                                    << c.target.height);
    const auto pixels = Noise(c.source, seed++);
    const auto plain = Resampled(pixels, c.source, c.target, ResampleLoops::Plain);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(c.target.width) * c.target.height * 3);
    EXPECT_TRUE(Resampled(pixels, c.source, c.target, ResampleLoops::Fastest) == plain);
  }
}

TEST(RowResampler, FlatPicturesStayFlatAtTheEndsOfTheRange) {
  // A white or black picture comes out exactly white or black, whatever the weights.
  for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{255}}) {
    for (const Size target : {Size{960, 720}, Size{31, 7}, Size{3, 2}}) {
      const Size source{97, 13};
      const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(source.width) * source.height * 3, level);
      const auto out = Resampled(pixels, source, target, ResampleLoops::Fastest);
      EXPECT_EQ(std::count(out.begin(), out.end(), level), static_cast<std::ptrdiff_t>(out.size()));
    }
  }
}

}  // namespace
