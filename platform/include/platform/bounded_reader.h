#pragma once
// BoundedReader: the one cursor over bytes that came from outside (files, tag bodies, records,
// server answers). Every read is checked against the end, and a part of the data (a tag, a chunk,
// a record) can be given a narrower end with Limit() so that its reader cannot run into the next
// part. What a failed read throws is chosen by the user through an error policy, so each format
// keeps its own exception type and wording. Beside it: the little- and big-endian loads and
// stores for bytes already checked and for fields patched in place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace platform {

// --- Loads and stores on raw memory; the caller guarantees the bytes are there.

inline void StoreU16LE(std::uint8_t* at, std::uint16_t value) noexcept {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void StoreU32LE(std::uint8_t* at, std::uint32_t value) noexcept {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void StoreU16BE(std::uint8_t* at, std::uint16_t value) noexcept {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}
inline void StoreU32BE(std::uint8_t* at, std::uint32_t value) noexcept {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}
inline std::uint16_t LoadU16LE(const std::uint8_t* at) noexcept {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
inline std::uint32_t LoadU32LE(const std::uint8_t* at) noexcept {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
inline std::uint16_t LoadU16BE(const std::uint8_t* at) noexcept {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}
inline std::uint32_t LoadU24BE(const std::uint8_t* at) noexcept {
  return static_cast<std::uint32_t>(at[0]) << 16 | at[1] << 8 | at[2];
}
inline std::uint32_t LoadU32BE(const std::uint8_t* at) noexcept {
  return static_cast<std::uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

// --- The reader.
//
// Errors is the policy that decides what a failure throws. It provides
//   [[noreturn]] void PastEnd(std::size_t position, std::size_t wanted, std::size_t end) const;
// and, where the user calls Seek or Fail,
//   [[noreturn]] void SeekPastEnd(std::uint64_t target, std::size_t position, std::size_t end) const;
//   [[noreturn]] void Fail(std::string_view message, std::size_t position) const;
// Positions are offsets from the first byte of the span the reader was made over.
template <class Errors>
class BoundedReader {
 public:
  // Reads bytes owned by the caller, which must outlive the reader and every span it hands out.
  explicit BoundedReader(std::span<const std::uint8_t> bytes, Errors errors = Errors{}) noexcept
      : data_(bytes.data()), end_(bytes.size()), errors_(std::move(errors)) {}

  std::size_t Position() const noexcept { return position_; }
  // The current end: the span's size, or the end of the part set by Limit().
  std::size_t End() const noexcept { return end_; }
  std::size_t Remaining() const noexcept { return end_ - position_; }
  const Errors& ErrorPolicy() const noexcept { return errors_; }

  std::uint8_t U8() {
    Need(1);
    return data_[position_++];
  }
  std::uint16_t U16LE() { return Take<2>(LoadU16LE); }
  std::uint32_t U32LE() { return Take<4>(LoadU32LE); }
  std::int16_t I16LE() { return static_cast<std::int16_t>(U16LE()); }
  std::int32_t I32LE() { return static_cast<std::int32_t>(U32LE()); }
  std::uint16_t U16BE() { return Take<2>(LoadU16BE); }
  std::uint32_t U24BE() { return Take<3>(LoadU24BE); }
  std::uint32_t U32BE() { return Take<4>(LoadU32BE); }

  // A view of the next count bytes, which must all be there.
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    Need(count);
    const std::span<const std::uint8_t> bytes(data_ + position_, count);
    position_ += count;
    return bytes;
  }
  void Skip(std::size_t count) {
    Need(count);
    position_ += count;
  }
  // The bytes from the position up to the end, without moving.
  std::span<const std::uint8_t> Rest() const noexcept { return {data_ + position_, end_ - position_}; }
  // Moves to an offset at or before the current end.
  void Seek(std::uint64_t target) {
    if (target > end_) errors_.SeekPastEnd(target, position_, end_);
    position_ = static_cast<std::size_t>(target);
  }

  // Narrows the end to Position() + count and answers the previous end for RestoreLimit; a count
  // beyond the current end fails like a read of that many bytes.
  std::size_t Limit(std::size_t count) {
    Need(count);
    const std::size_t saved = end_;
    end_ = position_ + count;
    return saved;
  }
  void RestoreLimit(std::size_t end) noexcept { end_ = end; }

  // A fault the user found in what it read, reported at the current position.
  [[noreturn]] void Fail(std::string_view message) const { errors_.Fail(message, position_); }

 private:
  void Need(std::size_t count) const {
    if (count > end_ - position_) errors_.PastEnd(position_, count, end_);
  }
  template <std::size_t N, class Load>
  auto Take(Load load) {
    Need(N);
    const auto value = load(data_ + position_);
    position_ += N;
    return value;
  }

  const std::uint8_t* data_;
  std::size_t end_;
  std::size_t position_ = 0;
  [[no_unique_address]] Errors errors_;
};

// Limits a reader to count bytes for the life of the scope and restores its end afterwards.
template <class Reader>
class ReaderLimit {
 public:
  ReaderLimit(Reader& reader, std::size_t count) : reader_(reader), savedEnd_(reader.Limit(count)) {}
  ReaderLimit(const ReaderLimit&) = delete;
  ReaderLimit& operator=(const ReaderLimit&) = delete;
  ~ReaderLimit() { reader_.RestoreLimit(savedEnd_); }

 private:
  Reader& reader_;
  std::size_t savedEnd_;
};

}  // namespace platform
