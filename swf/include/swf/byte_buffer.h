#pragma once
// The byte containers under the bit engine: ByteBuffer, a growable memory stream that tags and
// movie bodies are written into, and ByteCursor, a bounded read cursor over bytes the caller
// keeps alive. Both work on plain memory without virtual calls, so the engine's per-byte work
// stays inline.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "swf/swf_error.h"

namespace swf {

// Growable bytes with a position, like a memory stream: writes overwrite at the position and
// extend the buffer past its end. Owns its memory; movable, not copyable (bodies can be large).
// Allocation failure throws std::bad_alloc.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  std::size_t Size() const noexcept { return size_; }
  std::size_t Position() const noexcept { return position_; }
  // Moves the position; seeking past the end is a bug of the caller (std::out_of_range).
  void Seek(std::size_t position);

  const std::uint8_t* Data() const noexcept { return data_.get(); }
  std::uint8_t* Data() noexcept { return data_.get(); }
  std::span<const std::uint8_t> Bytes() const noexcept { return {data_.get(), size_}; }

  void WriteByte(std::uint8_t value) {
    if (position_ == size_ && size_ < capacity_) {
      data_.get()[size_++] = value;
      ++position_;
    } else {
      Write(&value, 1);
    }
  }
  void Write(const void* bytes, std::size_t count);
  void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  void WriteZeros(std::size_t count);
  // Appends count bytes left uninitialised at the end, moves the position behind them and returns
  // where they start, for a producer that fills them in place (inflate, file reads).
  std::uint8_t* Append(std::size_t count);

  void Reserve(std::size_t capacity);
  // Shrinks (or with a larger size, zero-extends) to size bytes; the position is clamped.
  void Resize(std::size_t size);
  // Removes the first count bytes, moving the rest to the front.
  void EraseFront(std::size_t count);
  void Clear() noexcept { size_ = position_ = 0; }

  std::vector<std::uint8_t> ToVector() const { return {data_.get(), data_.get() + size_}; }

 private:
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
  };
  void Grow(std::size_t minimum);

  std::unique_ptr<std::uint8_t, FreeDeleter> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t position_ = 0;
};

// Reads from bytes owned by someone else, never past its end: every read past the end throws an
// SwfError naming the offset. Limit() narrows the end for a part of the data (a tag body, an
// action record), so a reader of that part cannot run into the next one.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> bytes) noexcept
      : data_(bytes.data()), end_(bytes.size()) {}

  std::size_t Position() const noexcept { return position_; }
  std::size_t End() const noexcept { return end_; }
  std::size_t Remaining() const noexcept { return end_ - position_; }
  // Moves to an offset at or before the current end.
  void Seek(std::size_t position);

  std::uint8_t ReadByte() {
    if (position_ >= end_) ThrowPastEnd(1);
    return data_[position_++];
  }
  std::uint16_t ReadU16();
  std::uint32_t ReadU32();
  // A view of the next count bytes (valid as long as the underlying bytes are).
  std::span<const std::uint8_t> ReadBytes(std::size_t count);
  void Skip(std::size_t count) { ReadBytes(count); }
  // The bytes from the position up to the end, without moving.
  std::span<const std::uint8_t> Rest() const noexcept { return {data_ + position_, end_ - position_}; }

  // Narrows the end to Position() + count and answers the previous end for RestoreLimit; count
  // beyond the current end throws.
  std::size_t Limit(std::size_t count);
  void RestoreLimit(std::size_t end) noexcept { end_ = end; }

 private:
  [[noreturn]] void ThrowPastEnd(std::size_t wanted) const;

  const std::uint8_t* data_;
  std::size_t end_;
  std::size_t position_ = 0;
};

// Limits a cursor to count bytes for the life of the scope and restores its end afterwards.
class CursorLimit {
 public:
  CursorLimit(ByteCursor& cursor, std::size_t count) : cursor_(cursor), savedEnd_(cursor.Limit(count)) {}
  CursorLimit(const CursorLimit&) = delete;
  CursorLimit& operator=(const CursorLimit&) = delete;
  ~CursorLimit() { cursor_.RestoreLimit(savedEnd_); }

 private:
  ByteCursor& cursor_;
  std::size_t savedEnd_;
};

// Where a whole movie is written: one call per block of bytes, never per byte. Write throws on
// failure (SwfError or the sink's own exception).
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

// An OutputSink that appends to a ByteBuffer it does not own.
class BufferSink final : public OutputSink {
 public:
  explicit BufferSink(ByteBuffer& buffer) noexcept : buffer_(buffer) {}
  void Write(std::span<const std::uint8_t> bytes) override { buffer_.Write(bytes); }

 private:
  ByteBuffer& buffer_;
};

// Little-endian helpers for patching bytes already written.
inline void StoreU16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t LoadU16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) noexcept {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace swf
