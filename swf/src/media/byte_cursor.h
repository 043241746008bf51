#pragma once
// Bounded reading for the media readers: a cursor over bytes already read, and a buffered
// sequential reader over a MediaInput. Neither ever reads past its end; a read that would
// raises MediaError with the byte position, so a truncated or lying file gives a clear error.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "swf/media_error.h"
#include "swf/media_input.h"

namespace swf::media {

// Reads numbers from a span. Offsets in errors are file positions: base is the file position
// of the span's first byte.
class ByteCursor {
 public:
  ByteCursor(std::span<const std::uint8_t> bytes, std::uint64_t base, const char* what) noexcept
      : bytes_(bytes), base_(base), what_(what) {}

  std::size_t Remaining() const noexcept { return bytes_.size() - position_; }
  std::size_t Position() const noexcept { return position_; }
  std::uint64_t FileOffset() const noexcept { return base_ + position_; }

  std::uint8_t U8() { Need(1); return bytes_[position_++]; }
  std::uint16_t U16LE() { Need(2); const auto v = static_cast<std::uint16_t>(At(0) | At(1) << 8); position_ += 2; return v; }
  std::uint16_t U16BE() { Need(2); const auto v = static_cast<std::uint16_t>(At(0) << 8 | At(1)); position_ += 2; return v; }
  std::uint32_t U24BE() { Need(3); const std::uint32_t v = At(0) << 16 | At(1) << 8 | At(2); position_ += 3; return v; }
  std::uint32_t U32LE() { Need(4); const std::uint32_t v = At(0) | At(1) << 8 | At(2) << 16 | At(3) << 24; position_ += 4; return v; }
  std::uint32_t U32BE() { Need(4); const std::uint32_t v = At(0) << 24 | At(1) << 16 | At(2) << 8 | At(3); position_ += 4; return v; }
  std::int32_t I32LE() { return static_cast<std::int32_t>(U32LE()); }
  std::span<const std::uint8_t> Bytes(std::size_t n) { Need(n); const auto s = bytes_.subspan(position_, n); position_ += n; return s; }
  void Skip(std::size_t n) { Need(n); position_ += n; }

 private:
  std::uint32_t At(std::size_t i) const noexcept { return bytes_[position_ + i]; }
  void Need(std::size_t n) const {
    if (n > Remaining()) {
      throw MediaError(std::string(what_) + ": " + std::to_string(n) + " bytes needed, " +
                           std::to_string(Remaining()) + " left",
                       FileOffset());
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t base_;
  const char* what_;
  std::size_t position_ = 0;
};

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
