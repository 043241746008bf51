#pragma once
// Resampling while the rows stream: source rows go in top to bottom, and every target row is
// handed on as soon as the last source row it covers has arrived. Area averaging where a
// direction shrinks, linear interpolation where it grows, in fixed point: the vertical pass keeps
// 8 extra bits for the horizontal one. Only the few target rows a source row contributes to are
// held, so a picture of any height is resampled in a few rows of memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/photo_stream.h"

namespace imaging::detail {

// The fixed point: weights of 14 bits summing to one; the vertical pass keeps 8 extra bits
// for the horizontal one.
inline constexpr int kWeightBits = 14;
inline constexpr int kWeightOne = 1 << kWeightBits;
inline constexpr int kExtraBits = 8;
inline constexpr int kDownShift = kWeightBits - kExtraBits;
inline constexpr int kAcrossShift = kWeightBits + kExtraBits;

// Which loops do the arithmetic: the fastest this processor runs, or the plain ones (the same
// bytes out; tests compare the two).
enum class ResampleLoops { Fastest, Plain };

class RowResampler final : public RowSink {
 public:
  // Rows of source.width pixels (B, G, R) in, rows of target.width pixels out to sink, which
  // must outlive the resampler. scratch lends the buffers.
  RowResampler(Size source, Size target, RowSink& sink, StreamScratch& scratch,
               ResampleLoops loops = ResampleLoops::Fastest);
  RowResampler(const RowResampler&) = delete;
  RowResampler& operator=(const RowResampler&) = delete;

  // Takes the next source row; hands on every target row it completes.
  void Row(const std::uint8_t* row) override;
  // Source rows taken so far.
  int RowsIn() const noexcept { return rowsIn_; }

  // The most memory a resampler between these sizes holds, in bytes.
  static std::uint64_t MemoryNeeded(Size source, Size target) noexcept;

 private:
  // For each target index: the source indices it reads and their weights (summing to one).
  struct Contributions {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;
    std::vector<std::int32_t> weights;
  };
  static Contributions Plan(int source, int target);
  int LastSourceRow(int targetRow) const noexcept {
    const auto index = static_cast<std::size_t>(targetRow);
    return down_.first[index] + down_.count[index] - 1;
  }
  // The plain vertical pass: each source row added to the sums of the target rows it covers;
  // Emit shifts a finished row's sums into the column row.
  void RowPlain(int current, const std::uint8_t* row);
  void Emit(int row);
  // The AVX2 vertical pass, the same sums in fewer passes over them.
  void RowAvx2(int current, const std::uint8_t* row);
  // The horizontal pass of the column row, handed on to the sink.
  void Across(const std::uint16_t* column);
  // The horizontal pass of one row when no target pixel reads more than Taps source pixels (two
  // for growing, three for shrinking by less than half, four by less than a third): a fixed
  // number of weights per pixel, those it does not read weighted 0. Writes pixels from begin on.
  template <int Taps>
  void AcrossFixed(const std::uint16_t* column, std::uint8_t* out, int begin) const noexcept;
  // The horizontal pass of one row for any number of source pixels per target pixel.
  void AcrossAny(const std::uint16_t* column, std::uint8_t* out) const noexcept;

  Size source_;
  Size target_;
  RowSink& sink_;
  bool copy_;  // same size: rows pass unchanged
  Contributions across_;
  Contributions down_;
  int taps_ = 0;  // weights per target pixel in fixedWeights_, 0 when a pixel reads more than four
  std::vector<std::int32_t> fixedWeights_;
  bool avx2_ = false;                     // the AVX2 loops run
  std::vector<std::int16_t> avx2Weights_;  // fixedWeights_ laid out for them (when taps_ is set)
  int slots_ = 0;  // target rows that may be open at once
  std::vector<std::int32_t>& sums_;  // slots_ rows of source.width * 3 sums
  std::vector<std::uint16_t>& column_;
  std::vector<std::uint8_t>& out_;
  int rowsIn_ = 0;
  int nextOut_ = 0;   // the first target row not yet handed on
  int nextOpen_ = 0;  // the first target row whose sums are not started
};

}  // namespace imaging::detail
