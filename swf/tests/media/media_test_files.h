#pragma once
// Builders for small media files the tests write byte by byte, so each fixture shows exactly
// the fields a test is about.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace swf {
class TBMPReader;
}

namespace media_test {

using Bytes = std::vector<std::uint8_t>;

void Put16LE(Bytes& bytes, std::uint32_t value);
void Put32LE(Bytes& bytes, std::uint32_t value);
void Put16BE(Bytes& bytes, std::uint32_t value);
void Put24BE(Bytes& bytes, std::uint32_t value);
void Put32BE(Bytes& bytes, std::uint32_t value);
void PutText(Bytes& bytes, std::string_view text);

// An MPEG audio frame header from its fields (ids as in the header: version 3 = MPEG-1,
// layer 1 = layer III, mode 3 = mono); no CRC, no emphasis.
std::array<std::uint8_t, 4> FrameHeader(int versionId, int layerId, int bitRateId, int sampleRateId, bool padding,
                                        int modeId = 0);
// count frames of the header, each the header followed by zero bytes up to the frame length.
Bytes Frames(const std::array<std::uint8_t, 4>& header, int count);

// An ID3v2 tag of the given major version with text frames (id, data), then padding bytes.
Bytes Id3v2Tag(int version, const std::vector<std::pair<std::string, std::string>>& frames, std::size_t padding = 0);

// A RIFF WAVE file: a "fmt " chunk with the record fields (and extra bytes after them), then a
// "data" chunk.
struct WavLayout {
  std::uint16_t formatTag = 1;
  std::uint16_t channels = 2;
  std::uint32_t sampleRate = 22050;
  std::uint16_t bitsPerSample = 16;
  std::size_t extraFormatBytes = 0;
  Bytes data{};
};
Bytes WavFile(const WavLayout& layout);

// A BMP file with a 40-byte information header (or a 12-byte core header), the colour entries
// (4 bytes each, or 3 for a core header), masks for bit fields, and the pixel bytes.
struct BmpLayout {
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t headerSize = 40;
  std::vector<std::array<std::uint8_t, 4>> palette{};  // blue, green, red, reserved
  std::vector<std::uint32_t> masks{};                  // red, green, blue (bit fields)
  Bytes pixels{};
};
Bytes BmpFile(const BmpLayout& layout);

// The bitmap's pixels as red, green, blue, alpha bytes, top row first: palette entries for 1, 4
// and 8 bits, the masks' fields scaled to 8 bits for 16 bits, the fourth byte as alpha for 32
// bits (255 otherwise).
Bytes ToRgba(const swf::TBMPReader& bitmap);

}  // namespace media_test
