#pragma once
// The row resampler's hot loops in AVX2. The processor is asked at run time, so the library
// still runs on any x86-64 (and builds elsewhere, where Usable() is false). The loops do the
// same integer arithmetic as the resampler's plain loops, so the same bytes come out.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging::detail::avx2 {

// Whether this processor runs the loops below.
bool Usable() noexcept;

// One source row's part in one target row of the vertical pass, over `values` bytes of row:
//   Start:  sums = half + weight * row          (the target row's first source row)
//   Add:    sums += weight * row
//   Finish: column = (sums + weight * row) >> shift  (its last source row)
//   Only:   column = (half + weight * row) >> shift  (its only source row)
enum class DownStep { Start, Add, Finish, Only };
void Down(DownStep step, const std::uint8_t* row, std::int32_t weight, std::int32_t* sums, std::uint16_t* column,
          std::size_t values) noexcept;

// The horizontal pass's weights for Across, laid out for it: `taps` (2, 3 or 4) weights per
// target pixel in fixed, summing to exactly kWeightOne each (Across relies on it). Bytes it takes at most for a row of width pixels:
std::vector<std::int16_t> AcrossWeights(int taps, const std::int32_t* fixed, int width);
std::uint64_t AcrossWeightBytes(int width) noexcept;

// The horizontal pass over the first target pixels of a row, eight at a time: pixel x reads the
// taps column pixels from first[x] on. Loads 14 values from each pixel's first one on, so the
// column row needs 11 values of padding past its end. Returns the number of pixels written (a
// multiple of eight); the caller writes the rest.
int Across(int taps, const std::uint16_t* column, const int* first, const std::int16_t* weights, int width,
           std::uint8_t* out) noexcept;

}  // namespace imaging::detail::avx2
