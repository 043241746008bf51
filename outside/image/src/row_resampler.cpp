/*
 * Resizes a picture as a stream: source rows go in from top to bottom, and finished target rows go
 * to the sink as soon as their last source row has arrived. Plan works out fixed-point weights for
 * each direction once, in the constructor. Each incoming row is first added, weighted, to the sums
 * of the target rows it touches. A completed sum becomes one column row, still at source width,
 * which Across then narrows or widens to the target width. Only the sums of open target rows are
 * kept, in a ring of slots_ rows, so memory does not depend on holding the whole picture.
 */
#include "row_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decoders.h"
#include "row_resampler_avx2.h"

namespace imaging::detail {
namespace {

// The most source pixels a target pixel reads on the horizontal pass's fixed-weight path.
constexpr int kMostFixedTaps = 4;
// Column values past the right edge: the plain fixed-weight loop reads up to 3 * (kMostFixedTaps
// - 1) of them, the AVX2 one 11 (it loads 14 values from a pixel's first one on).
constexpr int kColumnPad = 16;

// Target rows open at once: two where a direction shrinks (a source row on the border of two
// target rows), a few more where it grows.
int MostOpenRows(int source, int target) noexcept { return 2 + (target + source - 1) / std::max(source, 1); }

}  // namespace

// For each target position, finds a contiguous source range (first, count) and its weights, stored
// from offset on in one shared array. Shrinking averages by covered area; otherwise two neighbours
// are interpolated. The weights of a position add up to exactly kWeightOne.
RowResampler::Contributions RowResampler::Plan(int source, int target) {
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
      // Going from 5 to 2, the ratio is 2.5: target 0 covers 0 to 2.5 with weights 1, 1, 0.5 and
      // target 1 covers 2.5 to 5 with 0.5, 1, 1. Source 2 is shared by both.
      const double begin = i * ratio;
      const double end = (i + 1) * ratio;
      first = static_cast<int>(std::floor(begin));
      // The clamp keeps a rounding error in end from adding a source position past the last one.
      const int last = std::min(source - 1, static_cast<int>(std::ceil(end)) - 1);
      for (int j = first; j <= last; ++j) raw.push_back(std::min<double>(end, j + 1) - std::max<double>(begin, j));
    } else {
      // Maps pixel centres onto each other. Going from 2 to 4, target 1 has its centre at 0.25, so
      // it takes 0.75 of source 0 and 0.25 of source 1.
      const double centre = (i + 0.5) * ratio - 0.5;
      const int below = static_cast<int>(std::floor(centre));
      const double fraction = centre - below;
      first = std::clamp(below, 0, source - 1);
      const int next = std::clamp(below + 1, 0, source - 1);
      // Beyond the outermost centres both neighbours clamp to the same pixel, which then gets the
      // full weight: target 0 of the 2 to 4 case has its centre at -0.25 and copies source 0.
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
    // Kept as an index, not an iterator, because the push_back calls below may reallocate the
    // array.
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

RowResampler::RowResampler(Size source, Size target, RowSink& sink, StreamScratch& scratch, ResampleLoops loops)
    : source_(source),
      target_(target),
      sink_(sink),
      copy_(source == target),
      sums_(scratch.sums),
      column_(scratch.column),
      out_(scratch.resampled) {
  if (source.width < 1 || source.height < 1 || target.width < 1 || target.height < 1) {
    throw ImageError("resize: empty picture size");
  }
  // Equal sizes need no plans or buffers; Row passes such rows straight to the sink.
  if (copy_) return;
  across_ = Plan(source.width, target.width);
  down_ = Plan(source.height, target.height);
  // The rows open at once: those whose source range holds a given source row.
  int open = 0;
  // Sweeps over the source rows with low and high bounding the target rows in use. Going from 2 to
  // 4 rows, source row 0 feeds target rows 0 to 2 and source row 1 feeds 1 to 3, so three slots
  // are needed. Since open rows are consecutive, y % slots_ never gives two of them the same slot.
  for (int row = 0, low = 0, high = 0; row < source.height; ++row) {
    while (high < target.height && down_.first[static_cast<std::size_t>(high)] <= row) ++high;
    while (low < high && LastSourceRow(low) < row) ++low;
    open = std::max(open, high - low);
  }
  slots_ = std::max(open, 1);
  const std::size_t values = static_cast<std::size_t>(source.width) * 3;
  sums_.resize(values * static_cast<std::size_t>(slots_));
  const int mostRead = *std::max_element(across_.count.begin(), across_.count.end());
  if (mostRead <= kMostFixedTaps) {
    // At least 2, because Across has fixed loops only for 2, 3 and 4 taps. When a target pixel
    // reads more than kMostFixedTaps pixels, this block is skipped and AcrossAny does the work.
    taps_ = std::max(mostRead, 2);
    const auto taps = static_cast<std::size_t>(taps_);
    fixedWeights_.assign(static_cast<std::size_t>(target.width) * taps, 0);
    for (std::size_t x = 0; x < static_cast<std::size_t>(target.width); ++x) {
      for (int k = 0; k < across_.count[x]; ++k) {
        // Pixels with fewer sources than taps_ keep 0 in their remaining places, so the extra
        // reads add nothing.
        fixedWeights_[taps * x + static_cast<std::size_t>(k)] = across_.weights[static_cast<std::size_t>(across_.offset[x] + k)];
      }
    }
  }
  avx2_ = loops == ResampleLoops::Fastest && avx2::Usable();
  if (avx2_ && taps_ != 0) avx2Weights_ = avx2::AcrossWeights(taps_, fixedWeights_.data(), target.width);
  // Pixels past the right edge, always 0, for the unused weights of the last target pixels.
  column_.assign(values + kColumnPad, 0);
  out_.resize(static_cast<std::size_t>(target.width) * 3);
}

// Estimates the buffers without building a plan, so it can be asked before anything is allocated.
// Each source value costs 4 bytes per open row for the sums and 2 for the column row. For 5 x 5 to
// 2 x 2 it allows three open rows, 15 * 14 = 210 bytes, although two would do.
std::uint64_t RowResampler::MemoryNeeded(Size source, Size target) noexcept {
  if (source == target) return 0;
  const std::uint64_t values = static_cast<std::uint64_t>(std::max(source.width, 0)) * 3;
  const std::uint64_t plans = (static_cast<std::uint64_t>(target.width) + target.height) * 64;
  return values * (4 * static_cast<std::uint64_t>(MostOpenRows(source.height, target.height)) + 2) + 2 * kColumnPad +
         static_cast<std::uint64_t>(std::max(target.width, 0)) * 3 + plans + avx2::AcrossWeightBytes(target.width);
}

// Rows must come in order, each once. There is no closing call: the last source row also completes
// the last target row.
void RowResampler::Row(const std::uint8_t* row) {
  if (rowsIn_ >= source_.height) throw ImageError("resize: more rows than the picture has");
  const int current = rowsIn_++;
  if (copy_) {
    sink_.Row(row);
    return;
  }
  if (avx2_) {
    RowAvx2(current, row);
  } else {
    RowPlain(current, row);
  }
}

void RowResampler::RowPlain(int current, const std::uint8_t* row) {
  const std::size_t values = static_cast<std::size_t>(source_.width) * 3;
  // Target rows whose range starts here get their sums started.
  while (nextOpen_ < target_.height && down_.first[static_cast<std::size_t>(nextOpen_)] <= current) {
    std::int32_t* sums = sums_.data() + static_cast<std::size_t>(nextOpen_ % slots_) * values;
    // Starting at half of the divisor makes the later right shift round to nearest instead of
    // down.
    std::fill(sums, sums + values, 1 << (kDownShift - 1));
    ++nextOpen_;
  }
  for (int y = nextOut_; y < nextOpen_; ++y) {
    // Position of this source row within the target row's range, which selects its weight.
    const int k = current - down_.first[static_cast<std::size_t>(y)];
    if (k < 0 || k >= down_.count[static_cast<std::size_t>(y)]) continue;
    const std::int32_t w = down_.weights[static_cast<std::size_t>(down_.offset[static_cast<std::size_t>(y)] + k)];
    std::int32_t* sums = sums_.data() + static_cast<std::size_t>(y % slots_) * values;
    // When enlarging, the same source row is added to several target rows with different weights.
    for (std::size_t i = 0; i < values; ++i) sums[i] += w * row[i];
  }
  while (nextOut_ < nextOpen_ && LastSourceRow(nextOut_) <= current) Emit(nextOut_++);
}

void RowResampler::Emit(int row) {
  const std::size_t values = static_cast<std::size_t>(source_.width) * 3;
  const std::int32_t* sums = sums_.data() + static_cast<std::size_t>(row % slots_) * values;
  std::uint16_t* column = column_.data();
  // Writes only the real values, so the zeros past the right edge that AcrossFixed reads stay
  // intact.
  for (std::size_t i = 0; i < values; ++i) column[i] = static_cast<std::uint16_t>(sums[i] >> kDownShift);
  Across(column);
}

void RowResampler::RowAvx2(int current, const std::uint8_t* row) {
  // A target row's first source row starts its sums (in place of a pass that clears them) and
  // its last one shifts them straight into the column row, which is handed on at once. Rows end
  // in order, since the last source row of each target row grows with the target row.
  const std::size_t values = static_cast<std::size_t>(source_.width) * 3;
  while (nextOpen_ < target_.height && down_.first[static_cast<std::size_t>(nextOpen_)] <= current) ++nextOpen_;
  for (int y = nextOut_; y < nextOpen_; ++y) {
    const auto index = static_cast<std::size_t>(y);
    const int k = current - down_.first[index];
    if (k < 0 || k >= down_.count[index]) continue;
    const std::int32_t w = down_.weights[static_cast<std::size_t>(down_.offset[index] + k)];
    // A range of one row is start and finish at once. Going from 2 to 4 rows, source row 0 is Only
    // for target row 0 and Start for rows 1 and 2; source row 1 is Finish for those two and Only
    // for row 3.
    const bool start = k == 0;
    const bool finish = k == down_.count[index] - 1;
    const avx2::DownStep step = finish ? (start ? avx2::DownStep::Only : avx2::DownStep::Finish)
                                       : (start ? avx2::DownStep::Start : avx2::DownStep::Add);
    avx2::Down(step, row, w, sums_.data() + static_cast<std::size_t>(y % slots_) * values, column_.data(), values);
    if (finish) {
      // All target rows share column_, so this one must be passed on before the loop finishes the
      // next.
      Across(column_.data());
      nextOut_ = y + 1;
    }
  }
}

// The sink gets a pointer to out_, which the next target row overwrites, so it has to use or copy
// the row before returning.
void RowResampler::Across(const std::uint16_t* column) {
  std::uint8_t* out = out_.data();
  // The AVX2 loop returns how many pixels it has written, and the plain loop continues from there.
  // Without fixed taps it is 0 and AcrossAny writes the whole row.
  const int done = avx2_ && taps_ != 0 ? avx2::Across(taps_, column, across_.first.data(), avx2Weights_.data(), target_.width, out) : 0;
  switch (taps_) {
    case 2:
      AcrossFixed<2>(column, out, done);
      break;
    case 3:
      AcrossFixed<3>(column, out, done);
      break;
    case 4:
      AcrossFixed<4>(column, out, done);
      break;
    default:
      AcrossAny(column, out);
      break;
  }
  sink_.Row(out);
}

// Handles strong shrinking, where the number of source pixels varies per target pixel and is read
// from the plan.
void RowResampler::AcrossAny(const std::uint16_t* column, std::uint8_t* out) const noexcept {
  constexpr std::int32_t kHalf = 1 << (kAcrossShift - 1);
  for (int x = 0; x < target_.width; ++x) {
    const auto index = static_cast<std::size_t>(x);
    const std::int32_t* w = across_.weights.data() + across_.offset[index];
    const std::uint16_t* pixel = column + 3 * static_cast<std::size_t>(across_.first[index]);
    std::int32_t b = kHalf, g = kHalf, r = kHalf;
    for (int k = 0; k < across_.count[index]; ++k, pixel += 3) {
      b += w[k] * pixel[0];
      g += w[k] * pixel[1];
      r += w[k] * pixel[2];
    }
    // The limit matters because a sum rounded up to 256 would turn into 0 in the cast to 8 bits.
    out[3 * x] = static_cast<std::uint8_t>(std::min(255, b >> kAcrossShift));
    out[3 * x + 1] = static_cast<std::uint8_t>(std::min(255, g >> kAcrossShift));
    out[3 * x + 2] = static_cast<std::uint8_t>(std::min(255, r >> kAcrossShift));
  }
}

// Always reads Taps pixels, even where fewer count. With 4 taps and a range starting at the last
// source pixel, three pixels past the edge are read, which the zero padding of column_ covers.
template <int Taps>
void RowResampler::AcrossFixed(const std::uint16_t* column, std::uint8_t* out, int begin) const noexcept {
  constexpr std::int32_t kHalf = 1 << (kAcrossShift - 1);
  // Weights and output both skip the pixels already done: for begin 8 and 3 taps, each starts at
  // element 24.
  const std::int32_t* w = fixedWeights_.data() + static_cast<std::ptrdiff_t>(begin) * Taps;
  const int* first = across_.first.data();
  out += 3 * static_cast<std::ptrdiff_t>(begin);
  for (int x = begin; x < target_.width; ++x, w += Taps, out += 3) {
    const std::uint16_t* pixel = column + 3 * static_cast<std::size_t>(first[x]);
    std::int32_t b = kHalf, g = kHalf, r = kHalf;
    for (int k = 0; k < Taps; ++k) {
      b += w[k] * pixel[3 * k];
      g += w[k] * pixel[3 * k + 1];
      r += w[k] * pixel[3 * k + 2];
    }
    out[0] = static_cast<std::uint8_t>(std::min(255, b >> kAcrossShift));
    out[1] = static_cast<std::uint8_t>(std::min(255, g >> kAcrossShift));
    out[2] = static_cast<std::uint8_t>(std::min(255, r >> kAcrossShift));
  }
}

}  // namespace imaging::detail
