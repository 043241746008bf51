#pragma once
// Bounded reading for the media readers: the bounded reader over bytes already read, and a
// buffered sequential reader over a MediaInput. Neither ever reads past its end; a read that
// would raises MediaError with the byte position, so a truncated or lying file gives a clear error.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/bounded_reader.h"
#include "swf/media_error.h"
#include "swf/media_input.h"

namespace swf::media {

// What a read past the end of a media record throws: a MediaError naming the record and the file
// position. base is the file position of the span's first byte.
struct MediaReadErrors {
  std::uint64_t base = 0;
  const char* what = "";

  [[noreturn]] void PastEnd(std::size_t position, std::size_t wanted, std::size_t end) const {
    throw MediaError(std::string(what) + ": " + std::to_string(wanted) + " bytes needed, " +
                         std::to_string(end - position) + " left",
                     base + position);
  }
};

// Reads the numbers of a record already in memory.
using ByteCursor = platform::BoundedReader<MediaReadErrors>;

// Reads a MediaInput front to back through a small buffer; skips move the position without
// reading. Next() answers -1 at the end of the input.
class SequentialInput {
 public:
  explicit SequentialInput(const MediaInput& input, std::uint64_t start = 0) noexcept
      : input_(input), position_(start) {}

  int Next() {
    if (bufferPosition_ == bufferEnd_ && !Fill()) return -1;
    ++position_;
    return buffer_[bufferPosition_++];
  }
  // Fills out completely, or answers false at the end of the input.
  bool Read(std::span<std::uint8_t> out) {
    for (auto& byte : out) {
      const int next = Next();
      if (next < 0) return false;
      byte = static_cast<std::uint8_t>(next);
    }
    return true;
  }
  void Skip(std::uint64_t n) noexcept {
    const std::uint64_t buffered = bufferEnd_ - bufferPosition_;
    if (n <= buffered) {
      bufferPosition_ += static_cast<std::size_t>(n);
    } else {
      bufferPosition_ = bufferEnd_ = 0;
    }
    position_ = n > input_.Size() - std::min(position_, input_.Size()) ? input_.Size() : position_ + n;
  }
  std::uint64_t Position() const noexcept { return position_; }

 private:
  bool Fill() {
    bufferPosition_ = 0;
    bufferEnd_ = input_.ReadAt(position_, buffer_);
    return bufferEnd_ > 0;
  }

  const MediaInput& input_;
  std::uint64_t position_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t bufferPosition_ = 0;
  std::size_t bufferEnd_ = 0;
};

}  // namespace swf::media
