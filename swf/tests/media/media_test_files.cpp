/*
 * Builds small MP3, ID3, WAV and BMP files in memory for the media tests, and turns a loaded
 * bitmap back into RGBA bytes for comparison. The Put functions append to the caller's buffer, and
 * the builders use them to write each header in its format's byte order. Sizes are computed from
 * the finished parts, so a body is assembled before the header that states its length. Field
 * values are mostly written as given, which lets a caller describe a malformed file.
 */
#include "media_test_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "swf/bmp_reader.h"
#include "swf/mpeg_audio.h"

namespace media_test {

void Put16LE(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32LE(Bytes& bytes, std::uint32_t value) {
  Put16LE(bytes, value & 0xFFFF);
  Put16LE(bytes, value >> 16);
}

void Put16BE(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value));
}

// Bits above the low 24 are dropped by the cast: 0x01000005 comes out as 00 00 05, so a caller
// with a wider value has to store the top byte itself.
void Put24BE(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 16));
  Put16BE(bytes, value & 0xFFFF);
}

void Put32BE(Bytes& bytes, std::uint32_t value) {
  Put16BE(bytes, value >> 16);
  Put16BE(bytes, value & 0xFFFF);
}

void PutText(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// The arguments are raw field codes and are not masked. A versionId, layerId or sampleRateId above
// 3 would spill into neighbouring bits. The lowest bit of the second byte is set to say that no
// checksum follows the header.
std::array<std::uint8_t, 4> FrameHeader(int versionId, int layerId, int bitRateId, int sampleRateId, bool padding,
                                        int modeId) {
  return {0xFF, static_cast<std::uint8_t>(0xE0 | versionId << 3 | layerId << 1 | 1),
          static_cast<std::uint8_t>(bitRateId << 4 | sampleRateId << 2 | (padding ? 2 : 0)),
          static_cast<std::uint8_t>(modeId << 6)};
}

// The frame length comes from the library's own decoder, so the header must decode to at least 4
// bytes; with less, the resize below would cut into the header just added. A 208-byte frame is 4
// header bytes and 204 zeros. The count must not be negative.
Bytes Frames(const std::array<std::uint8_t, 4>& header, int count) {
  const int length = swf::MpegFrameLength(swf::DecodeFrameHeader(header));
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(length) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.resize(bytes.size() + static_cast<std::size_t>(length) - 4);
  }
  return bytes;
}

Bytes Id3v2Tag(int version, const std::vector<std::pair<std::string, std::string>>& frames, std::size_t padding) {
  Bytes body;
  for (const auto& [id, data] : frames) {
    PutText(body, id);
    Put32BE(body, static_cast<std::uint32_t>(data.size()));
    Put16BE(body, 0);  // flags
    PutText(body, data);
  }
  // Padding is zero bytes after the last frame, and it counts towards the tag size below.
  body.resize(body.size() + padding);
  Bytes tag;
  PutText(tag, "ID3");
  tag.push_back(static_cast<std::uint8_t>(version));
  tag.push_back(0);  // revision
  tag.push_back(0);  // flags
  const std::size_t size = body.size();  // four bytes of 7 bits
  // The top bit of each size byte stays clear, so a body of 300 bytes is written as 00 00 02 2C,
  // which is 2 * 128 + 44. The ten header bytes are not counted.
  for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<std::uint8_t>(size >> shift & 0x7F));
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

Bytes WavFile(const WavLayout& layout) {
  Bytes format;
  Put16LE(format, layout.formatTag);
  Put16LE(format, layout.channels);
  Put32LE(format, layout.sampleRate);
  Put32LE(format, layout.sampleRate * layout.channels * layout.bitsPerSample / 8);  // bytes per second
  Put16LE(format, layout.channels * layout.bitsPerSample / 8);                    // block align
  Put16LE(format, layout.bitsPerSample);
  format.resize(format.size() + layout.extraFormatBytes);
  Bytes file;
  PutText(file, "RIFF");
  // Counts everything after this field: "WAVE", the two 8-byte chunk headers, the format with its
  // pad byte, and the data. A 16-byte format with 100 data bytes gives 136 in a file of 144.
  Put32LE(file, static_cast<std::uint32_t>(4 + 8 + format.size() + (format.size() & 1) + 8 + layout.data.size()));
  PutText(file, "WAVE");
  PutText(file, "fmt ");
  Put32LE(file, static_cast<std::uint32_t>(format.size()));
  file.insert(file.end(), format.begin(), format.end());
  // Chunks start on even offsets. The pad byte is left out of the format chunk's own size but
  // included in the RIFF size above.
  if (format.size() & 1) file.push_back(0);
  PutText(file, "data");
  Put32LE(file, static_cast<std::uint32_t>(layout.data.size()));
  file.insert(file.end(), layout.data.begin(), layout.data.end());
  return file;
}

Bytes BmpFile(const BmpLayout& layout) {
  Bytes info;
  Put32LE(info, layout.headerSize);
  // The 12-byte header has 16-bit dimensions and ends after the bit count, so compression, masks
  // and palette size are not written for it.
  if (layout.headerSize == 12) {
    Put16LE(info, static_cast<std::uint32_t>(layout.width));
    Put16LE(info, static_cast<std::uint32_t>(layout.height));
    Put16LE(info, 1);
    Put16LE(info, layout.bitCount);
  } else {
    Put32LE(info, static_cast<std::uint32_t>(layout.width));
    Put32LE(info, static_cast<std::uint32_t>(layout.height));
    Put16LE(info, 1);
    Put16LE(info, layout.bitCount);
    Put32LE(info, layout.compression);
    Put32LE(info, static_cast<std::uint32_t>(layout.pixels.size()));
    Put32LE(info, 2835);  // pixels per metre
    Put32LE(info, 2835);
    Put32LE(info, static_cast<std::uint32_t>(layout.palette.size()));
    Put32LE(info, 0);
    for (const std::uint32_t mask : layout.masks) Put32LE(info, mask);  // inside a V2+ header, or after a 40-byte one
    // The fields so far take 40 bytes. Three masks make 52, which the maximum keeps whole for a
    // 40-byte header, while a 108-byte header is filled up with zeros. The palette must come after
    // this.
    info.resize(std::max<std::size_t>(info.size(), layout.headerSize));
  }
  for (const auto& entry : layout.palette) {
    info.insert(info.end(), entry.begin(), entry.begin() + (layout.headerSize == 12 ? 3 : 4));
  }
  Bytes file;
  PutText(file, "BM");
  Put32LE(file, static_cast<std::uint32_t>(14 + info.size() + layout.pixels.size()));
  Put32LE(file, 0);
  // Offset of the pixels: the 14-byte file header plus info, which by now includes masks and
  // palette. A 40-byte header with two 4-byte palette entries gives 62. The pixels are copied as
  // given, so row padding is up to the caller.
  Put32LE(file, static_cast<std::uint32_t>(14 + info.size()));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), layout.pixels.begin(), layout.pixels.end());
  return file;
}

namespace {

// A field of bits widened to 8 bits by repeating its high bits below it.
std::uint8_t Scaled(std::uint32_t value, int bits) {
  // A channel with no bits gives 0. Otherwise the full range is reached: 5 bits of 31 become 248 |
  // 7 = 255, and 16 becomes 128 | 4 = 132.
  if (bits <= 0 || bits > 8) return 0;
  std::uint32_t wide = value << (8 - bits);
  for (int filled = bits; filled < 8; filled += bits) wide |= wide >> filled;
  return static_cast<std::uint8_t>(wide);
}

}  // namespace

// Output begins with Row(Height() - 1) and ends with Row(0). Alpha is 255 except at 32 bits, where
// the fourth byte is copied. A bit count outside the switch adds no pixels.
Bytes ToRgba(const swf::TBMPReader& bitmap) {
  Bytes rgba;
  const int width = bitmap.Width();
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    const auto row = bitmap.Row(y);
    for (int x = 0; x < width; ++x) {
      const auto put = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        rgba.insert(rgba.end(), {r, g, b, a});
      };
      const auto xs = static_cast<std::size_t>(x);
      switch (bitmap.BitCount()) {
        case 1:
        case 4:
        case 8: {
          int index = 0;
          // The leftmost pixel sits in the highest bits: at 1 bit, x = 9 reads bit 6 of the second
          // byte; at 4 bits, an even x takes the upper half.
          if (bitmap.BitCount() == 1) index = row[xs / 8] >> (7 - x % 8) & 1;
          else if (bitmap.BitCount() == 4) index = x % 2 == 0 ? row[xs / 2] >> 4 : row[xs / 2] & 15;
          else index = row[xs];
          const auto& entry = bitmap.Colors()[static_cast<std::size_t>(index)];
          put(entry.red, entry.green, entry.blue, 255);
          break;
        }
        case 16: {
          const std::uint32_t value = row[xs * 2] | std::uint32_t{row[xs * 2 + 1]} << 8;
          const int b = bitmap.BlueBits(), g = bitmap.GreenBits(), r = bitmap.RedBits();
          // Blue is lowest, then green, then red. With 5-6-5 bits, red is shifted down by 11, so
          // 0xF800 gives 31, widened to 255.
          put(Scaled(value >> (b + g) & ((1u << r) - 1), r), Scaled(value >> b & ((1u << g) - 1), g),
              Scaled(value & ((1u << b) - 1), b), 255);
          break;
        }
        case 24:
          put(row[xs * 3 + 2], row[xs * 3 + 1], row[xs * 3], 255);
          break;
        case 32:
          put(row[xs * 4 + 2], row[xs * 4 + 1], row[xs * 4], row[xs * 4 + 3]);
          break;
        default:
          break;
      }
    }
  }
  return rgba;
}

}  // namespace media_test
