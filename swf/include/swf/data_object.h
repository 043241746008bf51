#pragma once
// The base of the tags that carry a block of raw data (bitmaps, sounds, video frames): the bytes
// are written as they stand, from the tag's own buffer, from a view of the caller's bytes, or by a
// data-writing event that puts them straight into the stream (so large pictures and sounds never
// pass through a buffer of the tag).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "swf/swf_object.h"

namespace swf {

// Bytes a tag writes unchanged: held by the tag (read from a file, or handed over) or a view of
// bytes the caller keeps alive until the tag is written. A copy always holds its own bytes.
class TSWFDataBlock {
 public:
  TSWFDataBlock() = default;
  TSWFDataBlock(const TSWFDataBlock& other) { *this = other; }
  TSWFDataBlock& operator=(const TSWFDataBlock& other);
  TSWFDataBlock(TSWFDataBlock&& other) noexcept;
  TSWFDataBlock& operator=(TSWFDataBlock&& other) noexcept;

  std::span<const std::uint8_t> Bytes() const noexcept { return view_; }
  std::size_t Size() const noexcept { return view_.size(); }
  // The block holds its bytes (freed with it).
  bool Owned() const noexcept { return owned_; }

  void SetOwned(std::vector<std::uint8_t> bytes) noexcept;
  void SetView(std::span<const std::uint8_t> bytes) noexcept;
  void Clear() noexcept;

 private:
  std::vector<std::uint8_t> bytes_;
  std::span<const std::uint8_t> view_;
  bool owned_ = false;
};

class TSWFDataObject;
// Writes a tag's data into the engine in place of the stored bytes.
using TSWFDataWriteEvent = std::function<void(TSWFDataObject& tag, TBitsEngine& engine)>;

class TSWFDataObject : public TSWFObject {
 public:
  std::span<const std::uint8_t> Data() const noexcept { return data_.Bytes(); }
  std::size_t DataSize() const noexcept { return data_.Size(); }
  // Set when the tag holds its data (read from a file, handed over, or copied).
  bool OwnsData() const noexcept { return data_.Owned(); }
  // The tag takes the bytes.
  void SetData(std::vector<std::uint8_t> data) noexcept { data_.SetOwned(std::move(data)); }
  // The tag writes the caller's bytes, which must stay alive until it is written or dropped.
  void SetDataView(std::span<const std::uint8_t> data) noexcept { data_.SetView(data); }

  // When set, the writer calls it to put the data into the stream instead of writing the bytes.
  TSWFDataWriteEvent OnDataWrite;

  // Copies the source's OnDataWrite when it has one (and then no data), otherwise its bytes.
  void Assign(const TBasedSWFObject& source) override;

  // The data as the tag writes it: through OnDataWrite when set, else the bytes.
  void WriteData(TBitsEngine& engine);
  // Takes count bytes from the engine as the tag's own data (past the end: SwfError).
  void ReadData(TBitsEngine& engine, std::size_t count);

 protected:
  explicit TSWFDataObject(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
  // Copies the data the way Assign does, so that the copy assignment of every data tag does.
  TSWFDataObject& operator=(const TSWFDataObject& source);

  // Copies a data block the way Assign copies the data: the event when set, else the bytes.
  static void CopyData(const TSWFDataBlock& sourceBlock, const TSWFDataWriteEvent& sourceEvent,
                       TSWFDataBlock& block, TSWFDataWriteEvent& event);
  // Writes a block through its event when set, else its bytes.
  void WriteBlock(TBitsEngine& engine, const TSWFDataBlock& block, const TSWFDataWriteEvent& event);
  // Reads count bytes into a block it owns.
  static void ReadBlock(TBitsEngine& engine, std::size_t count, TSWFDataBlock& block);

 private:
  TSWFDataBlock data_;
};

}  // namespace swf
