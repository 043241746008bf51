#include "swf/byte_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace swf {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_), position_(other.position_) {
  other.size_ = other.capacity_ = other.position_ = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    data_ = std::move(other.data_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    position_ = other.position_;
    other.size_ = other.capacity_ = other.position_ = 0;
  }
  return *this;
}

void ByteBuffer::Seek(std::size_t position) {
  if (position > size_) throw std::out_of_range("ByteBuffer::Seek past the end");
  position_ = position;
}

namespace {

// Blocks from this size on are aligned to huge pages and marked for them: a movie body of tens of
// megabytes is then filled with a few page faults instead of one per 4 KB page, which costs more
// than copying the bytes.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = 2 * kHugePage;

}  // namespace

void ByteBuffer::Grow(std::size_t minimum) {
  if (minimum <= capacity_) return;
  // Doubling keeps appends amortised linear.
  std::size_t capacity = std::max<std::size_t>({minimum, capacity_ * 2, 256});
  if (capacity < kLargeBlock) {
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_.get(), capacity));
    if (!grown) throw std::bad_alloc();
    data_.release();
    data_.reset(grown);
  } else {
    if (capacity > SIZE_MAX - kHugePage) throw std::bad_alloc();
    capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
    auto* grown = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, capacity));
    if (!grown) throw std::bad_alloc();
    ::madvise(grown, capacity, MADV_HUGEPAGE);  // only a hint: without huge pages nothing changes
    if (size_ > 0) std::memcpy(grown, data_.get(), size_);
    data_.reset(grown);
  }
  capacity_ = capacity;
}

void ByteBuffer::Reserve(std::size_t capacity) { Grow(capacity); }

void ByteBuffer::Write(const void* bytes, std::size_t count) {
  if (count == 0) return;
  const std::size_t end = position_ + count;
  if (end < position_) throw std::bad_alloc();
  Grow(end);
  std::memcpy(data_.get() + position_, bytes, count);
  position_ = end;
  size_ = std::max(size_, end);
}

void ByteBuffer::WriteZeros(std::size_t count) {
  if (count == 0) return;
  const std::size_t end = position_ + count;
  if (end < position_) throw std::bad_alloc();
  Grow(end);
  std::memset(data_.get() + position_, 0, count);
  position_ = end;
  size_ = std::max(size_, end);
}

std::uint8_t* ByteBuffer::Append(std::size_t count) {
  const std::size_t start = size_;
  if (start + count < start) throw std::bad_alloc();
  Grow(start + count);
  size_ = position_ = start + count;
  return data_.get() + start;
}

void ByteBuffer::Resize(std::size_t size) {
  if (size > size_) {
    Grow(size);
    std::memset(data_.get() + size_, 0, size - size_);
  }
  size_ = size;
  position_ = std::min(position_, size_);
}

void ByteBuffer::EraseFront(std::size_t count) {
  count = std::min(count, size_);
  if (count == 0) return;
  std::memmove(data_.get(), data_.get() + count, size_ - count);
  size_ -= count;
  position_ = position_ > count ? position_ - count : 0;
}

void ByteCursor::Seek(std::size_t position) {
  if (position > end_) {
    throw SwfError("seek to offset " + std::to_string(position) + " beyond the end of the data at " +
                   std::to_string(end_));
  }
  position_ = position;
}

std::uint16_t ByteCursor::ReadU16() {
  if (Remaining() < 2) ThrowPastEnd(2);
  const std::uint16_t v = LoadU16(data_ + position_);
  position_ += 2;
  return v;
}

std::uint32_t ByteCursor::ReadU32() {
  if (Remaining() < 4) ThrowPastEnd(4);
  const std::uint32_t v = LoadU32(data_ + position_);
  position_ += 4;
  return v;
}

std::span<const std::uint8_t> ByteCursor::ReadBytes(std::size_t count) {
  if (Remaining() < count) ThrowPastEnd(count);
  const std::span<const std::uint8_t> bytes(data_ + position_, count);
  position_ += count;
  return bytes;
}

std::size_t ByteCursor::Limit(std::size_t count) {
  if (Remaining() < count) ThrowPastEnd(count);
  const std::size_t saved = end_;
  end_ = position_ + count;
  return saved;
}

void ByteCursor::ThrowPastEnd(std::size_t wanted) const {
  throw SwfError("read of " + std::to_string(wanted) + " bytes at offset " + std::to_string(position_) +
                 " runs past the end of the data at " + std::to_string(end_));
}

}  // namespace swf
