#pragma once
// The byte containers under the bit engine: ByteBuffer, a growable memory stream that tags and
// movie bodies are written into, and ByteCursor, the bounded reader over bytes the caller keeps
// alive. Both work on plain memory without virtual calls, so the engine's per-byte work stays
// inline.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "platform/bounded_reader.h"
#include "swf/swf_error.h"

namespace swf {

// Growable bytes with a position, like a memory stream: writes overwrite at the position and
// extend the buffer past its end. Owns its memory; movable, not copyable (bodies can be large).
// Bytes erased from the front leave room there, which Prepend fills again, so a movie's header
// can be put in front of or taken off its body without moving the body; growing keeps that
// room. Allocation failure throws std::bad_alloc.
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

  const std::uint8_t* Data() const noexcept { return data_.get() + front_; }
  std::uint8_t* Data() noexcept { return data_.get() + front_; }
  std::span<const std::uint8_t> Bytes() const noexcept { return {Data(), size_}; }

  void WriteByte(std::uint8_t value) {
    if (position_ == size_ && size_ < capacity_) {
      Data()[size_++] = value;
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
  // On an empty buffer, also keeps frontRoom bytes free before the start for Prepend.
  void Reserve(std::size_t capacity, std::size_t frontRoom);
  // Reserve, then touches all the room after the bytes, so that the page faults of filling it are
  // taken now, on the caller's thread, and not later while the bytes are written.
  void ReserveTouched(std::size_t capacity, std::size_t frontRoom);
  // Shrinks (or with a larger size, zero-extends) to size bytes; the position is clamped.
  void Resize(std::size_t size);
  // Removes the first count bytes; the rest stays where it is.
  void EraseFront(std::size_t count);
  // Puts bytes in front of the start; the position stays on the byte it was on. Moves nothing
  // when the front has room for them.
  void Prepend(std::span<const std::uint8_t> bytes);
  void Clear() noexcept {
    capacity_ += front_;
    front_ = size_ = position_ = 0;
  }

  std::vector<std::uint8_t> ToVector() const { return {Data(), Data() + size_}; }

 private:
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
  };
  void Grow(std::size_t minimum);

  std::unique_ptr<std::uint8_t, FreeDeleter> data_;  // the block; the bytes start front_ into it
  std::size_t front_ = 0;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // from the start of the bytes
  std::size_t position_ = 0;
};

// What a read past the end of SWF data throws: an SwfError naming the offset.
struct SwfReadErrors {
  [[noreturn]] void PastEnd(std::size_t position, std::size_t wanted, std::size_t end) const;
  [[noreturn]] void SeekPastEnd(std::uint64_t target, std::size_t position, std::size_t end) const;
};

// Reads from bytes owned by someone else, never past its end (see platform::BoundedReader); a
// part of the data (a tag body, an action record) is read under a platform::ReaderLimit.
using ByteCursor = platform::BoundedReader<SwfReadErrors>;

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

}  // namespace swf
