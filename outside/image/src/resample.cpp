// Separable resampling in fixed point: area averaging (each output pixel is the mean of the
// source area it covers, with fractional edges) where a direction shrinks, linear
// interpolation where it grows. The vertical pass keeps 8 extra bits for the horizontal one.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/picture.h"
#include "decoders.h"

namespace imaging {
namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kExtraBits = 8;  // precision kept between the passes

// For each output index: the source indices it reads and their weights (summing to kWeightOne).
struct Contributions {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int> offset;
  std::vector<std::int32_t> weights;
};

Contributions Plan(int source, int target) {
  Contributions plan;
  plan.first.resize(static_cast<std::size_t>(target));
  plan.count.resize(static_cast<std::size_t>(target));
  plan.offset.resize(static_cast<std::size_t>(target));
  const double ratio = static_cast<double>(source) / target;
  std::vector<double> raw;
  for (int i = 0; i < target; ++i) {
    raw.clear();
    int first;
    if (ratio > 1.0) {
      const double begin = i * ratio;
      const double end = (i + 1) * ratio;
      first = static_cast<int>(std::floor(begin));
      const int last = std::min(source - 1, static_cast<int>(std::ceil(end)) - 1);
      for (int j = first; j <= last; ++j) raw.push_back(std::min<double>(end, j + 1) - std::max<double>(begin, j));
    } else {
      const double centre = (i + 0.5) * ratio - 0.5;
      const int below = static_cast<int>(std::floor(centre));
      const double fraction = centre - below;
      first = std::clamp(below, 0, source - 1);
      const int next = std::clamp(below + 1, 0, source - 1);
      if (next == first) {
        raw.push_back(1.0);
      } else {
        raw.push_back(1.0 - fraction);
        raw.push_back(fraction);
      }
    }
    double total = 0;
    for (const double w : raw) total += w;
    plan.first[static_cast<std::size_t>(i)] = first;
    plan.count[static_cast<std::size_t>(i)] = static_cast<int>(raw.size());
    plan.offset[static_cast<std::size_t>(i)] = static_cast<int>(plan.weights.size());
    const auto start = static_cast<std::ptrdiff_t>(plan.weights.size());
    int sum = 0;
    for (const double w : raw) {
      plan.weights.push_back(static_cast<std::int32_t>(std::lround(w / total * kWeightOne)));
      sum += plan.weights.back();
    }
    // The rounding rest goes onto the heaviest weight, so that flat areas stay exact.
    *std::max_element(plan.weights.begin() + start, plan.weights.end()) += kWeightOne - sum;
  }
  return plan;
}

}  // namespace

Picture Resample(const Picture& source, Size size, const DecodeLimits& limits) {
  if (source.Empty()) throw ImageError("resize: no picture");
  Picture target(size.width, size.height, limits);
  const int sourceWidth = source.Width();
  const int sourceHeight = source.Height();
  if (size == source.Dimensions()) {
    for (int y = 0; y < size.height; ++y) std::memcpy(target.Row(y), source.Row(y), static_cast<std::size_t>(size.width) * 3);
    return target;
  }
  const Contributions across = Plan(sourceWidth, size.width);
  const Contributions down = Plan(sourceHeight, size.height);

  // Row by row, vertical pass first: no intermediate picture, each source row read while hot.
  const std::size_t sourceValues = static_cast<std::size_t>(sourceWidth) * 3;
  std::vector<std::int32_t> sums(sourceValues);
  std::vector<std::uint16_t> column(sourceValues);  // the vertical result, 8 extra bits
  constexpr int kDownShift = kWeightBits - kExtraBits;
  constexpr int kAcrossShift = kWeightBits + kExtraBits;
  for (int y = 0; y < size.height; ++y) {
    const std::int32_t* weight = down.weights.data() + down.offset[static_cast<std::size_t>(y)];
    const int first = down.first[static_cast<std::size_t>(y)];
    const int count = down.count[static_cast<std::size_t>(y)];
    std::fill(sums.begin(), sums.end(), 1 << (kDownShift - 1));
    for (int k = 0; k < count; ++k) {
      const std::uint8_t* in = source.Row(first + k);
      const std::int32_t w = weight[k];
      for (std::size_t i = 0; i < sourceValues; ++i) sums[i] += w * in[i];
    }
    for (std::size_t i = 0; i < sourceValues; ++i) column[i] = static_cast<std::uint16_t>(sums[i] >> kDownShift);

    std::uint8_t* out = target.Row(y);
    for (int x = 0; x < size.width; ++x) {
      const std::int32_t* w = across.weights.data() + across.offset[static_cast<std::size_t>(x)];
      const std::uint16_t* pixel = column.data() + 3 * across.first[static_cast<std::size_t>(x)];
      constexpr std::int32_t kHalf = 1 << (kAcrossShift - 1);
      std::int32_t b = kHalf, g = kHalf, r = kHalf;
      for (int k = 0; k < across.count[static_cast<std::size_t>(x)]; ++k, pixel += 3) {
        b += w[k] * pixel[0];
        g += w[k] * pixel[1];
        r += w[k] * pixel[2];
      }
      out[3 * x] = static_cast<std::uint8_t>(std::min(255, b >> kAcrossShift));
      out[3 * x + 1] = static_cast<std::uint8_t>(std::min(255, g >> kAcrossShift));
      out[3 * x + 2] = static_cast<std::uint8_t>(std::min(255, r >> kAcrossShift));
    }
  }
  return target;
}

}  // namespace imaging
