#pragma once
// The bounded reader over bytes of an outside picture file: every read is checked against the
// end, and a failure names the format and the byte offset.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/picture.h"
#include "platform/bounded_reader.h"

namespace imaging {

// What a failed read of a picture file throws: an ImageError naming the format and the byte.
struct ImageReadErrors {
  std::string_view format;

  [[noreturn]] void Fail(std::string_view message, std::size_t position) const {
    throw ImageError(std::string(format) + ": " + std::string(message) + " at byte " + std::to_string(position));
  }
  [[noreturn]] void PastEnd(std::size_t position, std::size_t, std::size_t) const {
    Fail("unexpected end of data", position);
  }
  [[noreturn]] void SeekPastEnd(std::uint64_t target, std::size_t position, std::size_t) const {
    Fail("offset " + std::to_string(target) + " lies past the end", position);
  }
};

using ByteReader = platform::BoundedReader<ImageReadErrors>;

}  // namespace imaging
