/*
 * Keeps a growable block of bytes with a write position and spare room in front of the data.
 * front_ is the offset of the first data byte and capacity_ counts only from there, so their sum
 * is the allocated size. EraseFront turns data into front room and Prepend uses it up, both
 * without moving bytes when the room suffices. Writes go through Grow, which may move the block,
 * so pointers into it hold only until the next growth.
 */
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
    : data_(std::move(other.data_)),
      front_(other.front_),
      size_(other.size_),
      capacity_(other.capacity_),
      position_(other.position_) {
  // The pointer empties itself when moved but plain numbers do not; left alone, they would
  // describe a block the other buffer no longer owns.
  other.front_ = other.size_ = other.capacity_ = other.position_ = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    data_ = std::move(other.data_);
    front_ = other.front_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    position_ = other.position_;
    other.front_ = other.size_ = other.capacity_ = other.position_ = 0;
  }
  return *this;
}

void ByteBuffer::Seek(std::size_t position) {
  // The end itself is allowed, since that is where appending continues.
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
  // Doubling keeps appends amortised linear; the room in front stays.
  std::size_t block = std::max<std::size_t>({minimum, capacity_ * 2, 256});
  // Leaves headroom for both additions below, the front room and the rounding up to a huge page,
  // so neither can wrap.
  if (block > SIZE_MAX - front_ - kHugePage) throw std::bad_alloc();
  block += front_;
  if (block < kLargeBlock) {
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_.get(), block));
    if (!grown) throw std::bad_alloc();
    // realloc has already dealt with the old block, so the pointer is given up without freeing it.
    // On failure the old block is still owned and intact.
    data_.release();
    data_.reset(grown);
  } else {
    // aligned_alloc wants a multiple of the alignment: 5 MB becomes 6 MB.
    block = (block + kHugePage - 1) / kHugePage * kHugePage;
    auto* grown = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, block));
    if (!grown) throw std::bad_alloc();
    ::madvise(grown, block, MADV_HUGEPAGE);  // only a hint: without huge pages nothing changes
    if (size_ > 0) std::memcpy(grown + front_, Data(), size_);
    data_.reset(grown);
  }
  capacity_ = block - front_;
}

void ByteBuffer::Reserve(std::size_t capacity) { Grow(capacity); }

void ByteBuffer::Reserve(std::size_t capacity, std::size_t frontRoom) {
  // Front room can only be set up while there is no data to shift; otherwise the request for it is
  // ignored.
  if (size_ > 0) {
    Grow(capacity);
    return;
  }
  Clear();
  if (capacity > SIZE_MAX - frontRoom) throw std::bad_alloc();
  Grow(capacity + frontRoom);
  // Part of the plain capacity is handed over to the front. In a new buffer, 100 bytes with 20 in
  // front allocate 256, leaving front_ at 20 and capacity_ at 236.
  front_ = frontRoom;
  capacity_ -= frontRoom;
}

void ByteBuffer::ReserveTouched(std::size_t capacity, std::size_t frontRoom) {
  Reserve(capacity, frontRoom);
  // Writing to the spare bytes makes the system supply their pages now instead of during later
  // writes. The size does not change.
  std::memset(Data() + size_, 0, capacity_ - size_);
}

// Overwrites from the position on and extends the size only past the old end: 4 bytes at position
// 8 of 10 give a size of 12.
void ByteBuffer::Write(const void* bytes, std::size_t count) {
  if (count == 0) return;
  const std::size_t end = position_ + count;
  if (end < position_) throw std::bad_alloc();
  Grow(end);
  std::memcpy(Data() + position_, bytes, count);
  position_ = end;
  size_ = std::max(size_, end);
}

void ByteBuffer::WriteZeros(std::size_t count) {
  if (count == 0) return;
  const std::size_t end = position_ + count;
  if (end < position_) throw std::bad_alloc();
  Grow(end);
  std::memset(Data() + position_, 0, count);
  position_ = end;
  size_ = std::max(size_, end);
}

// Adds at the end wherever the position was, and leaves the new bytes for the caller to fill.
std::uint8_t* ByteBuffer::Append(std::size_t count) {
  const std::size_t start = size_;
  if (start + count < start) throw std::bad_alloc();
  Grow(start + count);
  size_ = position_ = start + count;
  return Data() + start;
}

void ByteBuffer::Resize(std::size_t size) {
  if (size > size_) {
    Grow(size);
    std::memset(Data() + size_, 0, size - size_);
  }
  size_ = size;
  position_ = std::min(position_, size_);
}

void ByteBuffer::EraseFront(std::size_t count) {
  count = std::min(count, size_);
  front_ += count;
  capacity_ -= count;
  size_ -= count;
  position_ = position_ > count ? position_ - count : 0;
}

void ByteBuffer::Prepend(std::span<const std::uint8_t> bytes) {
  const std::size_t count = bytes.size();
  if (count == 0) return;
  if (count > front_) {
    if (size_ > SIZE_MAX - count) throw std::bad_alloc();
    Grow(size_ + count);
    // The front room is too small, so the data moves up; source and target can overlap.
    std::memmove(Data() + count, Data(), size_);
  } else {
    front_ -= count;
    capacity_ += count;
  }
  std::memcpy(Data(), bytes.data(), count);
  size_ += count;
  // Keeps the position on the same data byte as before.
  position_ += count;
}

void SwfReadErrors::PastEnd(std::size_t position, std::size_t wanted, std::size_t end) const {
  throw SwfError("read of " + std::to_string(wanted) + " bytes at offset " + std::to_string(position) +
                 " runs past the end of the data at " + std::to_string(end));
}

void SwfReadErrors::SeekPastEnd(std::uint64_t target, std::size_t, std::size_t end) const {
  throw SwfError("seek to offset " + std::to_string(target) + " beyond the end of the data at " +
                 std::to_string(end));
}

}  // namespace swf
