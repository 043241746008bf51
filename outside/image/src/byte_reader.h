#pragma once
// A bounded little-endian cursor over bytes of an outside file: every read is checked against
// the end, and a failure names the format and the byte offset.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/picture.h"

namespace imaging {

class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> bytes, std::string_view format) noexcept
      : bytes_(bytes), format_(format) {}

  std::size_t Offset() const noexcept { return offset_; }
  std::size_t Size() const noexcept { return bytes_.size(); }
  std::size_t Remaining() const noexcept { return bytes_.size() - offset_; }

  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() {
    const auto b = Take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t U32() {
    const auto b = Take(4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }

  // The next count bytes, which must all be there.
  std::span<const std::uint8_t> Take(std::size_t count) {
    if (count > Remaining()) Fail("unexpected end of data");
    const auto part = bytes_.subspan(offset_, count);
    offset_ += count;
    return part;
  }
  void Skip(std::size_t count) { Take(count); }
  void Seek(std::uint64_t offset) {
    if (offset > bytes_.size()) Fail("offset " + std::to_string(offset) + " lies past the end");
    offset_ = static_cast<std::size_t>(offset);
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw ImageError(std::string(format_) + ": " + message + " at byte " + std::to_string(offset_));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string_view format_;
  std::size_t offset_ = 0;
};

}  // namespace imaging
