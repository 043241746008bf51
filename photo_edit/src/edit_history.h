#pragma once
// The two histories of the photo being edited: the pictures (TImageFilter: the unfiltered photo
// and a ring of six snapshots that Undo and Redo step through) and the filter records each edit
// step added to the project (TParamRemember), so that Undo can take them out of the photo again
// and Redo can put them back. TImageFilter is also the one place where a filter is run, through
// the photo filters' TavConvertBitmap, exactly as the export copy runs them.

#include <array>
#include <cstdint>
#include <span>

#include "chromira/chromira.h"
#include "common/filter_param.h"
#include "image/picture.h"

namespace pavenna {

using imaging::Picture;

// A picture read from a BMP file image in memory (as the photo filters and the picture library
// hand them out). Throws imaging::ImageError when the bytes are no readable BMP.
Picture PictureFromBmp(std::span<const std::uint8_t> bmp);

class TImageFilter {
 public:
  static constexpr int kSlots = 6;

  // convert: the filter entry point; null runs no filter (every ApplyFilter fails).
  explicit TImageFilter(TavConvertBitmapProc convert = &TavConvertBitmap) : convert_(convert) {}
  TImageFilter(const TImageFilter&) = delete;
  TImageFilter& operator=(const TImageFilter&) = delete;

  // The photo before any filter (a copy is kept).
  void SetOriginal(const Picture& picture) { original_ = picture.Clone(); }
  const Picture& GetOriginal() const { return original_; }

  // Slot 0 := a copy of the picture; index 0; no pushes.
  void SetHistoryBase(const Picture& picture);
  // Every slot emptied, slot 0 := a copy of the unfiltered picture; index 0; no pushes.
  void ResetHistory();
  // Stores the picture an edit step made as the next snapshot: past the last slot the oldest
  // snapshot is dropped; otherwise the snapshots after the new one (the redo ones) are dropped.
  void PushHistory(const Picture& picture);
  void StepBack();
  void StepForward();
  bool CanUndo() const { return index_ > 0 && pushes_ > 0; }
  bool CanRedo() const { return index_ < kSlots - 1 && !slots_[static_cast<std::size_t>(index_ + 1)].Empty(); }
  // The snapshot at the index (slot 0 before any base, the last slot past it); owned here.
  const Picture& CurrentBitmap() const;
  int Index() const { return index_; }

  // Runs one filter on the picture through TavConvertBitmap (BMP file image in, BMP file image
  // out). On success the picture is replaced by the result and true returned; when the filter
  // fails (no size from the query, a failed run, an unreadable result) the picture stays as it
  // was, a line goes to the global log and the answer is false. Uses no state of the history,
  // so any caller may run filters on its own pictures.
  bool ApplyFilter(Picture& picture, const FilterParam& filter) const;

 private:
  TavConvertBitmapProc convert_;
  std::array<Picture, kSlots> slots_;
  int index_ = -1;
  Picture original_;
  int pushes_ = 0;
};

class TParamRemember {
 public:
  static constexpr int kRecords = 20;
  static constexpr int kSteps = 5;

  void BeginStep();
  void AddRecord(const FilterParam& record);
  void EndStep();
  // BeginUndo needs a recorded step and BeginRedo a step undone before; the panel asks the
  // picture history (which holds a snapshot for each step) before it calls them.
  void BeginUndo();
  void EndUndo();
  void BeginRedo();
  void EndRedo();
  // Delivers the records of the step being undone or redone in the order they were added;
  // false (record untouched) when none is left.
  bool PopRecord(FilterParam& record);
  void ResetLog();

  int RecordCount() const { return recordCount_; }
  int StepCount() const { return stepCount_; }

 private:
  void DropOldestRecord();

  struct Entry {
    FilterParam record{};
    bool valid = false;
  };
  std::array<Entry, kRecords> records_{};
  int recordCount_ = 0;
  std::array<int, kSteps> stepSizes_{};
  int stepCount_ = 0;
  int pending_ = 0;
};

}  // namespace pavenna
