#pragma once
// TSWFDataObject: the base of tags that carry a block of media bytes (bitmaps, sounds, stream
// blocks, video frames). The bytes are either owned (read from a file, or handed over) or a view
// of bytes the creator keeps alive, so a builder's picture or sound data is never copied; a
// data-writing event can put the data into the stream in place of the bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "swf/swf_object.h"

namespace swf {

class TSWFDataObject;
// Writes a tag's data into the stream in place of its stored bytes.
using TSWFDataWriteEvent = std::function<void(TSWFDataObject& tag, TBitsEngine& engine)>;

class TSWFDataObject : public TSWFObject {
 public:
  // The data: the owned bytes or the view. A view stays valid as long as its creator keeps it.
  std::span<const std::uint8_t> Data() const noexcept { return OwnsData() ? std::span(ownedData_) : dataView_; }
  std::size_t DataSize() const noexcept { return Data().size(); }
  // The tag holds its own copy of the data (set when the tag read it or was given a vector).
  bool OwnsData() const noexcept { return ownsData_; }
  // Takes the bytes over.
  void SetData(std::vector<std::uint8_t> data) noexcept;
  // Refers to bytes the caller keeps alive while the tag is written.
  void SetDataView(std::span<const std::uint8_t> data) noexcept;

  // When set, called to write the data instead of the stored bytes.
  TSWFDataWriteEvent OnDataWrite;

  // Copies the event when the source has one (and then no data), else a copy of its bytes.
  void Assign(const TBasedSWFObject& source) override;

 protected:
  explicit TSWFDataObject(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
  // The data through OnDataWrite when set, else the bytes.
  void WriteData(TBitsEngine& engine);
  // The rest of the body (the engine is limited to it) as owned data.
  void ReadRestAsData(TBitsEngine& engine);

 private:
  std::vector<std::uint8_t> ownedData_;
  std::span<const std::uint8_t> dataView_;
  bool ownsData_ = true;
};

}  // namespace swf
