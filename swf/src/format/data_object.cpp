/*
 * Holds tag data either as an owned copy or as a view of memory that belongs to someone else, with
 * a callback that can produce the bytes at write time instead. view_ describes the bytes in both
 * cases.
 */
#include "swf/data_object.h"

#include <utility>

namespace swf {

TSWFDataBlock& TSWFDataBlock::operator=(const TSWFDataBlock& other) {
  // A copy always owns its bytes, even when the source is only a view, so it does not depend on
  // the source's memory.
  if (this != &other) SetOwned({other.view_.begin(), other.view_.end()});
  return *this;
}

TSWFDataBlock::TSWFDataBlock(TSWFDataBlock&& other) noexcept { *this = std::move(other); }

TSWFDataBlock& TSWFDataBlock::operator=(TSWFDataBlock&& other) noexcept {
  if (this != &other) {
    // A moved vector keeps its buffer, so a view of owned bytes stays valid.
    bytes_ = std::move(other.bytes_);
    view_ = other.view_;
    owned_ = other.owned_;
    other.Clear();
  }
  return *this;
}

void TSWFDataBlock::SetOwned(std::vector<std::uint8_t> bytes) noexcept {
  bytes_ = std::move(bytes);
  // The view has to be set after the move, when bytes_ has its final buffer.
  view_ = bytes_;
  owned_ = true;
}

void TSWFDataBlock::SetView(std::span<const std::uint8_t> bytes) noexcept {
  bytes_.clear();
  // clear alone would keep the old buffer allocated.
  bytes_.shrink_to_fit();
  view_ = bytes;
  owned_ = false;
}

void TSWFDataBlock::Clear() noexcept { SetView({}); }

TSWFDataObject& TSWFDataObject::operator=(const TSWFDataObject& source) {
  TSWFObject::operator=(source);
  CopyData(source.data_, source.OnDataWrite, data_, OnDataWrite);
  return *this;
}

void TSWFDataObject::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFDataObject::WriteData(TBitsEngine& engine) { WriteBlock(engine, data_, OnDataWrite); }

void TSWFDataObject::ReadData(TBitsEngine& engine, std::size_t count) { ReadBlock(engine, count, data_); }

void TSWFDataObject::CopyData(const TSWFDataBlock& sourceBlock, const TSWFDataWriteEvent& sourceEvent,
                              TSWFDataBlock& block, TSWFDataWriteEvent& event) {
  event = sourceEvent;
  // The callback takes the place of the data when writing, so the bytes are not copied along.
  if (sourceEvent) {
    block.Clear();
  } else {
    block = sourceBlock;
  }
}

void TSWFDataObject::WriteBlock(TBitsEngine& engine, const TSWFDataBlock& block, const TSWFDataWriteEvent& event) {
  if (event) {
    event(*this, engine);
  } else {
    engine.WriteBytes(block.Bytes());
  }
}

void TSWFDataObject::ReadBlock(TBitsEngine& engine, std::size_t count, TSWFDataBlock& block) {
  const auto bytes = engine.ReadBytes(count);
  if (engine.Context().DataViews) {
    // Saves the copy, but the input must then outlive this block.
    block.SetView(bytes);
  } else {
    block.SetOwned({bytes.begin(), bytes.end()});
  }
}

}  // namespace swf
