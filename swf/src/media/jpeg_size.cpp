#include "swf/jpeg_size.h"

#include "byte_cursor.h"

namespace swf {

namespace {

constexpr int kMarkerStart = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kBaselineFrame = 0xC0;        // SOF0
constexpr int kExtendedFrame = 0xC1;        // SOF1
constexpr int kTemporary = 0x01;            // TEM: no length
constexpr int kFirstRestart = 0xD0;         // RST0 to RST7: no length
constexpr int kLastRestart = 0xD7;

// A big-endian 16-bit value; -1 at the end of the input.
int ReadU16(media::SequentialInput& in) {
  const int high = in.Next();
  const int low = in.Next();
  return high < 0 || low < 0 ? -1 : high << 8 | low;
}

}  // namespace

bool GetJPEGSize(const std::filesystem::path& fileName, std::uint16_t& width, std::uint16_t& height) {
  return GetJPEGSize(MediaFileInput(fileName), width, height);
}

bool GetJPEGSize(const MediaInput& input, std::uint16_t& width, std::uint16_t& height) {
  media::SequentialInput in(input);
  if (in.Next() != kMarkerStart || in.Next() != kStartOfImage) return false;
  int byte = in.Next();
  while (byte == kMarkerStart) {
    int marker = in.Next();
    while (marker == kMarkerStart) marker = in.Next();  // fill bytes
    if (marker < 0) return false;
    if (marker == kBaselineFrame || marker == kExtendedFrame) {
      in.Skip(3);  // segment length and sample precision
      const int foundHeight = ReadU16(in);
      const int foundWidth = ReadU16(in);
      if (foundHeight < 0 || foundWidth < 0) return false;
      height = static_cast<std::uint16_t>(foundHeight);
      width = static_cast<std::uint16_t>(foundWidth);
      return true;
    }
    if (marker != kTemporary && (marker < kFirstRestart || marker > kLastRestart)) {
      const int length = ReadU16(in);
      // The length counts its own two bytes; anything shorter is damage, and skipping a
      // negative amount would read the same marker again for ever.
      if (length < 2) return false;
      in.Skip(static_cast<std::uint64_t>(length - 2));
    }
    byte = in.Next();
  }
  return false;
}

}  // namespace swf
