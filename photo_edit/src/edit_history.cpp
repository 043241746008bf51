/*
 * Keeps the undo history of pictures and of filter records, and runs single filters. Pictures are
 * whole copies in a row of slots with an index that Undo and Redo move. Records lie in one flat
 * array, and a second array holds how many belong to each step. Undo and Redo bracket their
 * PopRecord calls with a Begin and an End call, which move the counts but leave the records in
 * place.
 */
#include "edit_history.h"

#include <algorithm>
#include <vector>

#include "ostrana/ostrana.h"
#include "platform/format.h"
#include "platform/text.h"

namespace pavenna {
namespace {

void LogFilterFailure(const FilterParam& filter, const char* why) {
  // A name that fills the whole array without a zero ends at the array's end.
  const auto* end = std::find(std::begin(filter.name), std::end(filter.name), u'\0');
  const std::u16string name(filter.name, static_cast<std::size_t>(end - filter.name));
  QVLog(platform::Format16(512, u"Pavenna: filter \"%s\" failed (%hs); the picture is kept as it was", name.c_str(), why)
            .c_str());
}

}  // namespace

Picture PictureFromBmp(std::span<const std::uint8_t> bmp) {
  return imaging::Flatten(imaging::DecodeAs(imaging::PictureFormat::Bmp, bmp), imaging::kWhite);
}

void TImageFilter::SetHistoryBase(const Picture& picture) {
  slots_[0] = picture.Clone();
  index_ = 0;
  pushes_ = 0;
}

void TImageFilter::ResetHistory() {
  for (Picture& slot : slots_) slot = Picture();
  slots_[0] = original_.Clone();
  index_ = 0;
  pushes_ = 0;
}

// From index 2 the copy goes to slot 3 and slots 4 and 5 are emptied, which is what makes CanRedo
// false. At index 5 the slots shift down by one and the index stays 5.
void TImageFilter::PushHistory(const Picture& picture) {
  pushes_ = std::min(pushes_ + 1, kSlots);
  if (index_ >= kSlots - 1) {
    std::rotate(slots_.begin(), slots_.begin() + 1, slots_.end());
    slots_[kSlots - 1] = picture.Clone();
    index_ = kSlots - 1;
    return;
  }
  ++index_;
  slots_[static_cast<std::size_t>(index_)] = picture.Clone();
  for (int i = index_ + 1; i < kSlots; ++i) slots_[static_cast<std::size_t>(i)] = Picture();
}

void TImageFilter::StepBack() {
  if (index_ >= 0) --index_;
}

void TImageFilter::StepForward() {
  if (index_ < kSlots - 1) ++index_;
}

// The index starts at -1, and StepBack can return it there; clamping then yields slot 0.
const Picture& TImageFilter::CurrentBitmap() const {
  return slots_[static_cast<std::size_t>(std::clamp(index_, 0, kSlots - 1))];
}

bool TImageFilter::ApplyFilter(Picture& picture, const FilterParam& filter) const {
  if (!convert_) {
    LogFilterFailure(filter, "no photo filters");
    return false;
  }
  if (picture.Empty()) return false;
  try {
    const auto source = picture.FileImage();
    const int sourceSize = static_cast<int>(source.size());
    // The first call passes no output buffer and only asks for the size; the second, with 0 as its
    // last argument, fills the block.
    const int needed = convert_(source.data(), sourceSize, nullptr, 0, &filter, 1);
    if (needed <= 0) {
      LogFilterFailure(filter, "no result size");
      return false;
    }
    std::vector<std::uint8_t> block(static_cast<std::size_t>(needed));
    const int result = convert_(source.data(), sourceSize, block.data(), needed, &filter, 0);
    if (result != kChromiraOk) {
      LogFilterFailure(filter, "the filter did not run");
      return false;
    }
    // Assigned only once decoding has succeeded; an exception leaves the caller's picture
    // untouched.
    picture = PictureFromBmp(block);
    return true;
  } catch (const std::exception& error) {
    LogFilterFailure(filter, error.what());
    return false;
  }
}

void TParamRemember::DropOldestRecord() {
  std::move(records_.begin() + 1, records_.end(), records_.begin());
  records_[kRecords - 1] = Entry{};
  recordCount_ = kRecords - 1;
}

void TParamRemember::BeginStep() {
  if (recordCount_ >= kRecords) DropOldestRecord();
  pending_ = 0;
}

void TParamRemember::AddRecord(const FilterParam& record) {
  if (recordCount_ >= kRecords) DropOldestRecord();
  records_[static_cast<std::size_t>(recordCount_)] = Entry{record, true};
  ++recordCount_;
  ++pending_;
}

void TParamRemember::EndStep() {
  if (stepCount_ >= kSteps) {
    std::move(stepSizes_.begin() + 1, stepSizes_.end(), stepSizes_.begin());
    stepCount_ = kSteps - 1;
  }
  stepSizes_[static_cast<std::size_t>(stepCount_)] = pending_;
  ++stepCount_;
}

// Takes the size of the newest step. After steps of 2 and 3 records, pending_ is 3 and PopRecord
// delivers entries 2, 3 and 4; EndUndo then lowers the record count from 5 to 2.
void TParamRemember::BeginUndo() {
  pending_ = stepCount_ > 0 ? stepSizes_[static_cast<std::size_t>(stepCount_ - 1)] : 0;
}

void TParamRemember::EndUndo() {
  if (stepCount_ <= 0) return;
  --stepCount_;
  recordCount_ = std::max(0, recordCount_ - stepSizes_[static_cast<std::size_t>(stepCount_)]);
}

// The undone step's size still stands at stepCount_. In the example of BeginUndo it is 3, so the
// count returns to 5 and PopRecord delivers entries 2, 3 and 4 again.
void TParamRemember::BeginRedo() {
  pending_ = stepCount_ < kSteps ? stepSizes_[static_cast<std::size_t>(stepCount_)] : 0;
  recordCount_ = std::min(kRecords, recordCount_ + pending_);
}

void TParamRemember::EndRedo() {
  if (stepCount_ < kSteps) ++stepCount_;
}

bool TParamRemember::PopRecord(FilterParam& record) {
  if (pending_ <= 0) return false;
  const int at = recordCount_ - pending_;
  --pending_;
  if (at < 0 || at >= kRecords) return false;
  record = records_[static_cast<std::size_t>(at)].record;
  return true;
}

void TParamRemember::ResetLog() {
  for (Entry& entry : records_) entry.valid = false;
  recordCount_ = 0;
  stepSizes_.fill(0);
  stepCount_ = 0;
  pending_ = 0;
}

}  // namespace pavenna
