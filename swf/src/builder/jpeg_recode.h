#pragma once
// Re-encodes a progressive JPEG as a baseline one with libjpeg-turbo (decoded row by row and
// encoded again with the library's default settings), for players that show only baseline JPEGs.

#include <cstdint>
#include <span>
#include <vector>

namespace swf::builder {

struct JpegRecodeResult {
  bool progressive = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The baseline JPEG; empty when the source was not progressive.
  std::vector<std::uint8_t> baseline;
};

// Pictures with more pixels than this are refused (the decoder buffers a progressive picture
// whole).
inline constexpr std::uint64_t kMaxRecodePixels = 100'000'000;

// Reads the header and, for a progressive picture, decodes and re-encodes it. Throws SwfError
// with libjpeg's message for bytes it cannot read, for damaged picture data and for a picture
// over kMaxRecodePixels.
JpegRecodeResult RecodeProgressiveJpeg(std::span<const std::uint8_t> jpeg);

}  // namespace swf::builder
