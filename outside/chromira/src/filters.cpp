/*
 * Runs one named photo filter on a picture whose pixels are three bytes in B, G, R order.
 * ParseFilter turns the record's name into a kind, ResultSize predicts the dimensions for that
 * kind and ApplyFilter does the work. The last two share QuarterTurnsLeft and CropRectangle, so
 * that a buffer sized from the prediction fits the result; a change to the geometry belongs in
 * those helpers. Parameters stay raw in the parsed filter and are clamped where they are used.
 */
#include "filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/numbers.h"

namespace chromira {
namespace {

using imaging::Picture;
using imaging::Size;

// The picture size the blur and sharpen strengths are given for: the photo editor's working
// size is at most 720 x 540.
constexpr double kReferenceSide = 720.0;
constexpr int kMostBlur = 10;

// The search is bounded by the array, so a name that fills it without a terminator is still read
// correctly.
std::u16string_view NameOf(const FilterParam& param) {
  const auto* end = std::find(std::begin(param.name), std::end(param.name), u'\0');
  return {param.name, static_cast<std::size_t>(end - param.name)};
}

// Clamps before narrowing: 300 becomes 255, where a bare cast would wrap it to 44.
std::uint8_t Clip(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Applies the same table to every sample.
void MapSamples(Picture& picture, const std::array<std::uint8_t, 256>& table) {
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int i = 0; i < picture.Width() * 3; ++i) row[i] = table[row[i]];
  }
}

// Evaluates the function once per possible sample value, so the floating-point work is done 256
// times whatever the picture's size. Results are rounded first and then clipped, so the function
// may leave 0..255.
template <typename Function>
std::array<std::uint8_t, 256> Table(Function function) {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = Clip(platform::RoundToInt(function(v)));
  return table;
}

// Luma of a B, G, R pixel (BT.601 weights in 8-bit fixed point).
int Luma(const std::uint8_t* pixel) { return (29 * pixel[0] + 150 * pixel[1] + 77 * pixel[2] + 128) >> 8; }

template <typename Function>
void MapPixels(Picture& picture, Function function) {
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x) function(row + 3 * x);
  }
}

// A picture of 1440 x 1080 gives 2, so the same strength spreads over twice as many pixels as at
// 720.
double StrengthScale(const Picture& picture) {
  return std::max(picture.Width(), picture.Height()) / kReferenceSide;
}

// Separable Gaussian blur with edges repeated; weights in 16-bit fixed point.
Picture GaussianBlur(const Picture& source, double sigma) {
  // Three sigmas each way hold nearly all of the curve. Sigma 0.6 gives radius 2 and five weights.
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  // Only a sigma of zero or less ends here; the weights below divide by its square.
  if (radius < 1) return source.Clone();
  std::vector<int> kernel(static_cast<std::size_t>(2 * radius + 1));
  double total = 0;
  for (int k = -radius; k <= radius; ++k) total += std::exp(-(k * k) / (2 * sigma * sigma));
  int sum = 0;
  for (int k = -radius; k <= radius; ++k) {
    kernel[static_cast<std::size_t>(k + radius)] =
        static_cast<int>(std::lround(std::exp(-(k * k) / (2 * sigma * sigma)) / total * 65536));
    sum += kernel[static_cast<std::size_t>(k + radius)];
  }
  // The centre weight takes up the rounding error so that the weights add up to exactly 65536.
  // Flat areas thus keep their value, and a sum cannot exceed 255 * 65536 + 32768, which fits an
  // int and shifts down to 255.
  kernel[static_cast<std::size_t>(radius)] += 65536 - sum;

  const int width = source.Width();
  const int height = source.Height();
  Picture across(width, height);
  // One row with its edge pixels repeated radius times on both sides, so the inner loop needs no
  // bounds checks.
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(width + 2 * radius) * 3);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source.Row(y);
    for (int x = -radius; x < width + radius; ++x) {
      std::memcpy(&padded[static_cast<std::size_t>(x + radius) * 3], in + 3 * std::clamp(x, 0, width - 1), 3);
    }
    std::uint8_t* out = across.Row(y);
    // The index i counts samples, not pixels; stepping by 3 * k keeps each channel blended with
    // itself alone.
    for (int i = 0; i < width * 3; ++i) {
      int value = 1 << 15;
      for (int k = 0; k <= 2 * radius; ++k) value += kernel[static_cast<std::size_t>(k)] * padded[static_cast<std::size_t>(i + 3 * k)];
      out[i] = static_cast<std::uint8_t>(value >> 16);
    }
  }
  Picture result(width, height);
  std::vector<int> sums(static_cast<std::size_t>(width) * 3);
  // The vertical pass adds whole weighted rows into sums instead of walking down columns, which
  // keeps memory access sequential. Each sum starts at half of 65536 so that the final shift
  // rounds to nearest.
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 1 << 15);
    for (int k = -radius; k <= radius; ++k) {
      const std::uint8_t* in = across.Row(std::clamp(y + k, 0, height - 1));
      const int weight = kernel[static_cast<std::size_t>(k + radius)];
      for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += weight * in[i];
    }
    std::uint8_t* out = result.Row(y);
    for (std::size_t i = 0; i < sums.size(); ++i) out[i] = static_cast<std::uint8_t>(sums[i] >> 16);
  }
  return result;
}

Picture Sharpen(Picture picture, int strength) {
  // The blurred copy is complete before any row is overwritten. The floor of 0.5 matters for small
  // pictures: a larger side of 180 would give only 0.25.
  const Picture blurred = GaussianBlur(picture, std::max(0.5, StrengthScale(picture)));
  // Strength 50 gives 256, a factor of 1: a sample of 120 over a blurred 100 gains 20 and becomes
  // 140.
  const int amount = platform::RoundToInt(strength / 50.0 * 256);  // 8-bit fixed point
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.Row(y);
    const std::uint8_t* soft = blurred.Row(y);
    for (int i = 0; i < picture.Width() * 3; ++i) row[i] = Clip(row[i] + ((amount * (row[i] - soft[i]) + 128) >> 8));
  }
  return picture;
}

// Quarter turns to the left: 1, 2 or 3.
Picture Rotate(const Picture& source, int turns) {
  const int width = source.Width();
  const int height = source.Height();
  Picture result = turns == 2 ? Picture(width, height) : Picture(height, width);
  for (int y = 0; y < result.Height(); ++y) {
    std::uint8_t* out = result.Row(y);
    for (int x = 0; x < result.Width(); ++x) {
      // Walks the target and looks up each source pixel. For one turn, target row 0 is the
      // source's last column read from row 0 down; for three, it is column 0 read from the last
      // row up.
      const std::uint8_t* in = turns == 1   ? source.Row(x) + 3 * (width - 1 - y)
                               : turns == 3 ? source.Row(height - 1 - x) + 3 * y
                                            : source.Row(height - 1 - y) + 3 * (width - 1 - x);
      std::memcpy(out + 3 * x, in, 3);
    }
  }
  return result;
}

// The remainder keeps the sign of the angle, hence the added 360: -90 becomes 270, three left
// turns, and 450 becomes 90.
int QuarterTurnsLeft(int angle) {
  switch (((angle % 360) + 360) % 360) {
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 0;
  }
}

struct Rectangle {
  int left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
};

// The crop rectangle in pixels; edges clamped to the picture.
Rectangle CropRectangle(const FilterParam& param, Size size) {
  // The product is formed in double because a large parameter times the side could overflow an
  // int. For example, 3333 of 720 pixels is 239.976, so the edge is 240.
  const auto edge = [](std::int32_t tenThousandths, int side) {
    return std::clamp(platform::RoundToInt(static_cast<double>(tenThousandths) * side / 10000.0), 0, side);
  };
  // Taking the smaller and larger value of each pair lets the corners come in either order. The
  // rectangle is then empty only when two opposite edges land on the same pixel.
  return {edge(std::min(param.p1, param.p3), size.width), edge(std::min(param.p2, param.p4), size.height),
          edge(std::max(param.p1, param.p3), size.width), edge(std::max(param.p2, param.p4), size.height)};
}

// Needs a non-empty rectangle inside the source, as the rows are copied unchecked.
Picture Crop(const Picture& source, const Rectangle& rectangle) {
  Picture result(rectangle.right - rectangle.left, rectangle.bottom - rectangle.top);
  for (int y = 0; y < result.Height(); ++y) {
    std::memcpy(result.Row(y), source.Row(rectangle.top + y) + 3 * rectangle.left, static_cast<std::size_t>(result.Width()) * 3);
  }
  return result;
}

}  // namespace

Filter ParseFilter(const FilterParam& param) {
  static constexpr std::pair<std::u16string_view, FilterKind> kNames[] = {
      {u"bright", FilterKind::Bright},   {u"contrast", FilterKind::Contrast}, {u"blur", FilterKind::Blur},
      {u"sharpen", FilterKind::Sharpen}, {u"rotate", FilterKind::Rotate},     {u"cutrect", FilterKind::CutRect},
      {u"oldfilm", FilterKind::OldFilm}, {u"negative", FilterKind::Negative}, {u"gray", FilterKind::Gray},
      {u"blackwhite", FilterKind::BlackWhite},
  };
  const std::u16string_view name = NameOf(param);
  for (const auto& [known, kind] : kNames) {
    if (name == known) return {kind, param};
  }
  return {FilterKind::None, param};
}

// Must follow the same conditions as ApplyFilter: a 720 x 540 picture turned by 90 gives 540 x
// 720, while an empty crop keeps its size.
Size ResultSize(const Filter& filter, Size size) {
  if (filter.kind == FilterKind::Rotate && QuarterTurnsLeft(filter.param.p1) % 2 == 1) return {size.height, size.width};
  if (filter.kind == FilterKind::CutRect) {
    const Rectangle rectangle = CropRectangle(filter.param, size);
    if (!rectangle.Empty()) return {rectangle.right - rectangle.left, rectangle.bottom - rectangle.top};
  }
  return size;
}

Picture ApplyFilter(const Filter& filter, Picture picture) {
  const FilterParam& p = filter.param;
  switch (filter.kind) {
    case FilterKind::Bright: {
      // Dividing by 100.0 keeps the fraction: 50 gives 127.5.
      const double offset = std::clamp(p.p1, -100, 100) * 255 / 100.0;
      MapSamples(picture, Table([&](int v) { return v + offset; }));
      break;
    }
    case FilterKind::Contrast: {
      // 0 gives slope 1 and changes nothing; 50 gives about 2.41, which moves a sample of 150 to
      // 182.
      const double slope = std::max(0.0, std::tan(std::numbers::pi * (std::clamp(p.p1, -100, 100) / 100.0 + 1) / 4));
      MapSamples(picture, Table([&](int v) { return (slope * (v / 255.0 - 0.5) + 0.5) * 255; }));
      break;
    }
    case FilterKind::Blur: {
      const int strength = std::clamp(p.p1, 0, kMostBlur);
      // Strength 5 on a picture 1440 pixels wide gives sigma 0.6 * 5 * 2 = 6.
      if (strength > 0) picture = GaussianBlur(picture, 0.6 * strength * StrengthScale(picture));
      break;
    }
    case FilterKind::Sharpen: {
      const int strength = std::clamp(p.p1, 0, 100);
      if (strength > 0) picture = Sharpen(std::move(picture), strength);
      break;
    }
    case FilterKind::Rotate: {
      const int turns = QuarterTurnsLeft(p.p1);
      if (turns != 0) picture = Rotate(picture, turns);
      break;
    }
    case FilterKind::CutRect: {
      const Rectangle rectangle = CropRectangle(p, picture.Dimensions());
      if (!rectangle.Empty()) picture = Crop(picture, rectangle);
      break;
    }
    case FilterKind::OldFilm:
      MapPixels(picture, [](std::uint8_t* pixel) {
        // All three inputs are saved first, since every output depends on each of them. White
        // comes out as B 239, G 255, R 255.
        const int b = pixel[0], g = pixel[1], r = pixel[2];
        // Sepia weights in 10-bit fixed point.
        pixel[2] = Clip((402 * r + 787 * g + 194 * b + 512) >> 10);
        pixel[1] = Clip((357 * r + 702 * g + 172 * b + 512) >> 10);
        pixel[0] = Clip((279 * r + 547 * g + 134 * b + 512) >> 10);
      });
      break;
    case FilterKind::Negative:
      MapSamples(picture, Table([](int v) { return 255 - v; }));
      break;
    case FilterKind::Gray:
      // Luma is computed before the fill overwrites its inputs. Its weights add up to 256, so
      // greys keep their value.
      MapPixels(picture, [](std::uint8_t* pixel) { std::fill_n(pixel, 3, static_cast<std::uint8_t>(Luma(pixel))); });
      break;
    case FilterKind::BlackWhite: {
      const bool whiteOnLight = p.p1 != 0;
      MapPixels(picture, [&](std::uint8_t* pixel) {
        const bool light = Luma(pixel) >= 128;
        // Luma 200 gives 255 when p1 is non-zero and 0 when it is zero.
        std::fill_n(pixel, 3, light == whiteOnLight ? 255 : 0);
      });
      break;
    }
    case FilterKind::None:
      break;
  }
  return picture;
}

}  // namespace chromira
