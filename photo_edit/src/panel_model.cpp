/*
 * Runs the edit page without any widgets: it loads an element's photo, turns input into filter
 * records and keeps the state the panel displays. current_ is the picture with all applied edits,
 * while shown_ is what the view paints, either a copy of current_ or a preview of the track bars.
 * An edit has to change the element's filter list, the step log (log_) and the picture history
 * (history_) together, as Undo and Redo move all three by one step. The cache file is written
 * after that, since its name comes from the filters. Changed() then tells the listener to show the
 * new state.
 */
#include "panel_model.h"

#include "narration_files.h"
#include "work_picture.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "kinemo/kinemo.h"
#include "ostrana/ostrana.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "sonerra/sonerra.h"

namespace pavenna {
namespace fs = std::filesystem;
namespace {

using platform::RoundToInt;

// The colour box's entries by index and the filter each puts first on an element: "No Effect"
// puts none, and White&Black is "blackwhite" with p1 0 (Black&White has p1 1). The step records
// of the history log carry the same name and p1, "No Effect" included.
struct ColourFilter {
  std::u16string_view name;
  int p1;
};
constexpr ColourFilter kColourFilters[kColourCount] = {{u"No Effect", 0}, {u"oldfilm", 0},    {u"negative", 0},
                                                       {u"gray", 0},      {u"blackwhite", 1}, {u"blackwhite", 0}};
constexpr std::u16string_view kNone = u"None";
constexpr std::u16string_view kAudioCaption = u"Audio record";

// The name ends at its first NUL, or at the end of the array if it fills it. The result points
// into the filter, so it must not outlive it.
std::u16string_view NameOf(const FilterParam& filter) {
  const auto* end = std::find(std::begin(filter.name), std::end(filter.name), u'\0');
  return {filter.name, static_cast<std::size_t>(end - filter.name)};
}

FilterParam MakeFilter(std::u16string_view name, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0) {
  FilterParam filter{};
  // One place is held back so that a name cut short still ends in the NUL left by the zeroed
  // record.
  const std::size_t length = std::min(name.size(), std::size(filter.name) - 1);
  std::copy_n(name.begin(), length, filter.name);
  filter.p1 = p1;
  filter.p2 = p2;
  filter.p3 = p3;
  filter.p4 = p4;
  return filter;
}

// The filter (or step record) of a colour box index.
FilterParam ColourFilterOf(int index) {
  const ColourFilter& colour = kColourFilters[std::clamp(index, 0, kColourCount - 1)];
  return MakeFilter(colour.name, colour.p1);
}

// A colour filter as the element holds it: filter 0 of these names.
bool IsColourFilterName(std::u16string_view name) {
  return std::any_of(std::begin(kColourFilters) + 1, std::end(kColourFilters),
                     [&](const ColourFilter& colour) { return colour.name == name; });
}

// A colour step's record in the record log ("No Effect" included).
bool IsColourRecord(const FilterParam& record) {
  return NameOf(record) == kColourFilters[0].name || IsColourFilterName(NameOf(record));
}

// The colour box index a filter or record stands for; 0 for any other name. A name that two
// entries share goes by p1, and to the last of them when p1 matches neither.
int ColourIndexOf(const FilterParam& filter) {
  // "blackwhite" with p1 1 returns 4 at once, with p1 0 it passes 4 and returns 5. The loop starts
  // at 1, so "No Effect" ends as 0 like an unknown name.
  int found = 0;
  for (int index = 1; index < kColourCount; ++index) {
    if (kColourFilters[index].name != NameOf(filter)) continue;
    found = index;
    if (kColourFilters[index].p1 == filter.p1) return index;
  }
  return found;
}

fs::path PathOf(const char16_t* path) { return platform::ToUtf8(platform::View16(path)); }

// A missing project file gives null, so callers need a single check for both file and data.
ProjectData* DataOf(ProjectFile* file) { return file ? PFGetProjectData(file) : nullptr; }

}  // namespace

std::u16string FormatHMS(long long seconds) {
  // Negative lengths show as zero; 3725 seconds become 01:02:05.
  seconds = std::max(0LL, seconds);
  return platform::ToUtf16(platform::FormatC("%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60, seconds % 60));
}

// The dialogs and the player are borrowed and must outlive the model, as its destructor may still
// stop the player. EditPanel ensures this by declaring them before model_, so they are destroyed
// after it.
EditPanelModel::EditPanelModel(PanelDialogs& dialogs, NarrationPlayer* player, fs::path cacheFolder, TavConvertBitmapProc convert)
    : dialogs_(dialogs), player_(player), cache_(std::move(cacheFolder)), history_(convert) {}

EditPanelModel::~EditPanelModel() { StopPlayback(); }

void EditPanelModel::Changed() {
  if (changed_) changed_();
}

// The filters come in the order they are applied to the photo. A negative count is read as an
// empty list.
std::vector<FilterParam> EditPanelModel::Filters(BaseElement* element) const {
  std::vector<FilterParam> filters(static_cast<std::size_t>(std::max(0, IEGetFilterCount(element))));
  for (std::size_t i = 0; i < filters.size(); ++i) IEGetFilterParam(element, static_cast<std::int32_t>(i), &filters[i]);
  return filters;
}

int EditPanelModel::LastFilterIndex() const { return element_ ? IEGetFilterCount(element_) - 1 : -1; }

// Null is refused and the earlier file stays. Nothing is loaded here; LoadFirstWhenIdle does that.
bool EditPanelModel::SetProjectFile(ProjectFile* file) {
  if (!file) return false;
  projectFile_ = file;
  return true;
}

void EditPanelModel::LoadFirstWhenIdle() {
  // An element set in the meantime is kept, not replaced by the first one.
  if (!projectFile_ || element_) return;
  if (BaseElement* first = PDGetElement(DataOf(projectFile_), 0, 0)) SetElement(first);
}

// ---- Loading and unloading.

void EditPanelModel::ShowNothing(BaseElement* element, std::u16string status) {
  // Unloading clears element_ and the status text, so both are set after it. The element is held
  // without a picture: HasPicture() guards the edits, and setting the same element again returns
  // false without another load.
  UnloadElement(element_, true);
  element_ = element;
  state_.status = std::move(status);
  Changed();
}

// Setting the element already held does not reload it; the answer then tells whether its picture
// could be shown. The new photo is read in full before the old element is let go, and a failure
// leads to ShowNothing with the reason.
bool EditPanelModel::SetElement(BaseElement* element) {
  if (!element || element == element_) return element && HasPicture();
  StopPlayback();
  const fs::path photo = PathOf(IEGetFileName(element));
  std::error_code error;
  if (photo.empty() || !fs::is_regular_file(photo, error)) {
    ShowNothing(element, u"The photo file is missing.");
    QVLog(u"find no file from the element!");
    return false;
  }
  std::string why;
  Picture unfiltered = LoadWorkPicture(photo, kWorkWidth, kWorkHeight, &why);
  if (unfiltered.Empty()) {
    ShowNothing(element, u"The photo cannot be shown: " + platform::ToUtf16(why));
    return false;
  }

  // The old element's cache file stays on disk, so coming back to it can skip the filters.
  UnloadElement(element_, false);
  element_ = element;
  state_.status.clear();
  // The unfiltered picture is what colour changes and Restore start from, so it is stored before
  // any filter is applied to it.
  history_.SetOriginal(unfiltered);

  const std::vector<FilterParam> filters = Filters(element);
  cachePath_ = cache_.PathFor(photo, filters);
  Picture picture;
  bool fromCache = false;
  // Without filters the work picture is already the result, so the cache is not read.
  if (!filters.empty()) {
    if (auto cached = cache_.Read(cachePath_)) {
      picture = std::move(*cached);
      fromCache = true;
    }
  }
  if (!fromCache) {
    picture = std::move(unfiltered);
    // Filters are replayed in list order, since a crop after a rotation differs from a rotation
    // after a crop.
    for (const FilterParam& filter : filters) history_.ApplyFilter(picture, filter);
  }
  // ReplaceColorFilter keeps the colour filter at the front of the list, so the first entry alone
  // decides what the colour box shows.
  colourIndex_ = filters.empty() ? 0 : ColourIndexOf(filters.front());
  state_.colourIndex = colourIndex_;

  current_ = std::move(picture);
  history_.ResetHistory();
  // The base is the picture Undo can go back to at most. Filters the element had when loaded are
  // part of it, and the log is emptied below to match, so neither side holds a step the other
  // lacks.
  history_.SetHistoryBase(current_);
  if (!filters.empty() && !fromCache) WriteCache();

  ShowPicture(current_, true);
  FillMotionBox();
  log_.ResetLog();
  RefreshTextOverlay(element_);
  cropMode_ = false;
  state_.cropCaption = u"Crop";
  view_.EndSelection();
  ResetTracks();
  EnableControls(true);
  UpdateUndoRedo();
  RefreshDubbingInfo();
  Changed();
  return true;
}

// Cache removal works for any element, but the panel is emptied only when the element is the one
// it holds, and the result says whether it was. Callers that need element_ or a status text
// afterwards must set them again.
bool EditPanelModel::UnloadElement(BaseElement* element, bool deleteCache) {
  if (!element) return false;
  if (deleteCache && !platform::View16(IEGetFileName(element)).empty()) {
    cache_.Remove(cache_.PathFor(PathOf(IEGetFileName(element)), Filters(element)));
    // The filters may have changed since the last write, so the file last used is removed as well
    // as the one the filters name now.
    if (element == element_) cache_.Remove(cachePath_);
  }
  if (element != element_) return false;
  StopPlayback();
  state_.motionItems.clear();
  state_.motionIndex = -1;
  current_ = Picture();
  shown_ = Picture();
  // The counter moves with every change of shown_, as the view converts the picture again only
  // when it sees a new number.
  ++shownGeneration_;
  history_.ResetHistory();
  view_.ClearImage();
  view_.EndSelection();
  log_.ResetLog();
  element_ = nullptr;
  cachePath_.clear();
  colourIndex_ = 0;
  state_.colourIndex = 0;
  cropMode_ = false;
  state_.cropCaption = u"Crop";
  previewPending_ = false;
  ResetTracks();
  EnableControls(false);
  state_.narrationTime = u"00:00:00";
  state_.status.clear();
  view_.SetOverlayTexts({});
  Changed();
  return true;
}

void EditPanelModel::ClearPanel() {
  // The element's own cache file needs no separate removal, because the next line deletes them
  // all.
  UnloadElement(element_, false);
  cache_.RemoveAll();
}

// ---- Showing.

void EditPanelModel::ShowPicture(const Picture& picture, bool refit) {
  // A separate copy lets a preview replace shown_ while current_ keeps the applied edits.
  shown_ = picture.Clone();
  ++shownGeneration_;
  if (refit) {
    // Fitted when larger than the view, else at 100 %; later edits keep the zoom.
    view_.SetFitMode(true);
    const bool larger = picture.Width() > view_.Width() || picture.Height() > view_.Height();
    view_.SetBitmap(picture.Width(), picture.Height(), larger);
    view_.SetFitMode(false);
  } else {
    view_.SetBitmap(picture.Width(), picture.Height(), false);
  }
}

void EditPanelModel::ShowCurrent() { ShowPicture(current_, false); }

// Undo and Redo call this after stepping the history and correcting the element's filters. The
// order matters: WriteCache names the file by the filters and fills it with current_, so both must
// already belong to the same step.
void EditPanelModel::ShowSnapshot() {
  current_ = history_.CurrentBitmap().Clone();
  ShowCurrent();
  WriteCache();
}

void EditPanelModel::FinishEdit() {
  UpdateUndoRedo();
  ResetTracks();
  Changed();
}

// Call it once the element's filters and current_ are both up to date; otherwise a picture would
// be stored under the name of another filter list.
void EditPanelModel::WriteCache() {
  if (!element_) return;
  const fs::path next = cache_.PathFor(PathOf(IEGetFileName(element_)), Filters(element_));
  // A failed write is ignored: the edit stands in the element and in the panel.
  cache_.Write(next, current_, cachePath_);
  cachePath_ = next;
}

// Edits call this before they touch the picture, so a selection never outlives the picture it was
// drawn on.
void EditPanelModel::EndCropMode() {
  view_.EndSelection();
  cropMode_ = false;
  state_.cropCaption = u"Crop";
}

void EditPanelModel::ResetTracks() {
  state_.trackPositions.fill(0);
  state_.apply = false;
  // A preview still waiting is dropped, as the positions it was meant for are gone.
  previewPending_ = false;
}

void EditPanelModel::UpdateUndoRedo() {
  state_.undo = HasPicture() && history_.CanUndo();
  state_.redo = HasPicture() && history_.CanRedo();
}

// Undo, redo and the narration buttons are only switched off here. UpdateUndoRedo and
// RefreshDubbingInfo switch them on, which is why SetElement calls those two later. Apply is off
// either way, as it needs a track bar away from zero.
void EditPanelModel::EnableControls(bool on) {
  state_.tracks = state_.rotate = state_.crop = state_.colour = state_.colourAll = on;
  state_.restore = state_.zoomIn = state_.zoomOut = on;
  state_.motion = state_.motionAll = state_.randomize = on;
  state_.apply = false;
  state_.textSettings = on;
  state_.record = on;
  if (!on) {
    state_.undo = state_.redo = false;
    state_.play = state_.stop = state_.deleteNarration = false;
  }
}

// ---- Track bars.

namespace {

// The records Apply stores for these positions, in the order it stores them.
std::vector<FilterParam> TrackRecords(const std::array<int, kTrackCount>& positions) {
  // A track bar at zero leaves no record. The order is part of the result, since each filter works
  // on the output of the one before.
  std::vector<FilterParam> records;
  const int bright = positions[static_cast<int>(Track::kBright)];
  const int contrast = positions[static_cast<int>(Track::kContrast)];
  const int blur = positions[static_cast<int>(Track::kBlur)];
  const int sharpen = positions[static_cast<int>(Track::kSharpen)];
  if (bright != 0) records.push_back(MakeFilter(u"bright", bright));
  if (contrast != 0) records.push_back(MakeFilter(u"contrast", contrast));
  // Whole division: blur position 57 is stored as 5.
  if (blur != 0) records.push_back(MakeFilter(u"blur", blur / 10));
  if (sharpen != 0) records.push_back(MakeFilter(u"sharpen", sharpen));
  return records;
}

}  // namespace

// Stores the position and marks a preview as due, without rendering; RunPreview does that later,
// so several moves in a row can share one preview. Blur and sharpen run from 0 to 100, the others
// from -100 to 100: -150 becomes -100 for brightness and 0 for blur.
void EditPanelModel::TrackChanged(Track track, int position) {
  const int index = static_cast<int>(track);
  if (index < 0 || index >= kTrackCount) return;
  const bool blurOrSharpen = track == Track::kBlur || track == Track::kSharpen;
  state_.trackPositions[static_cast<std::size_t>(index)] = std::clamp(position, blurOrSharpen ? 0 : -100, 100);
  view_.EndSelection();
  state_.apply = std::any_of(state_.trackPositions.begin(), state_.trackPositions.end(), [](int p) { return p != 0; });
  previewPending_ = true;
  Changed();
}

void EditPanelModel::RunPreview() {
  if (!previewPending_) return;
  previewPending_ = false;
  // The element may have been unloaded between the track bar move and this call.
  if (!HasPicture()) return;
  // Exactly what Apply will store, in its order, so the preview is the movie's picture.
  const std::vector<FilterParam> records = TrackRecords(state_.trackPositions);
  if (records.empty()) {
    // With all track bars back at zero the earlier preview must give way to the applied picture.
    ShowCurrent();
  } else {
    // Each preview starts from current_, not from the last preview, so moving a bar from 20 to 30
    // shows 30 and not the sum.
    Picture preview = current_.Clone();
    for (const FilterParam& record : records) history_.ApplyFilter(preview, record);
    shown_ = std::move(preview);
    ++shownGeneration_;
    view_.SetBitmap(shown_.Width(), shown_.Height(), false);
  }
  Changed();
}

void EditPanelModel::Apply() {
  EndCropMode();
  if (!HasPicture()) return;
  const std::vector<FilterParam> records = TrackRecords(state_.trackPositions);
  if (records.empty()) return;
  // The picture shown must be the preview of exactly these positions.
  previewPending_ = true;
  RunPreview();
  // All records go into one step, matched by one history snapshot. With brightness 20 and sharpen
  // 30 the element gets two filters, and a single Undo takes both away.
  log_.BeginStep();
  for (const FilterParam& record : records) {
    log_.AddRecord(record);
    IEAddFilter(element_, &record);
  }
  log_.EndStep();
  // shown_ now holds the preview just rendered, so it becomes the applied picture without
  // filtering again.
  current_ = shown_.Clone();
  WriteCache();
  ResetTracks();
  history_.PushHistory(current_);
  UpdateUndoRedo();
  Changed();
}

// ---- Rotation, crop, colour.

void EditPanelModel::Rotate(int angle) {
  EndCropMode();
  if (!HasPicture()) return;
  const FilterParam record = MakeFilter(u"rotate", angle, 1);
  // The record applied here is the same one stored in the element below, so a later replay of the
  // list gives this picture again.
  history_.ApplyFilter(current_, record);
  // A quarter turn swaps width and height: the photo is fitted to the view again, as when loaded.
  ShowPicture(current_, angle == 90 || angle == -90);
  history_.PushHistory(current_);
  log_.BeginStep();
  log_.AddRecord(record);
  log_.EndStep();
  IEAddFilter(element_, &record);
  WriteCache();
  FinishEdit();
}

// One button with two clicks. The first enters crop mode; the second cuts to the selection, or
// just leaves the mode when nothing is selected.
void EditPanelModel::Crop() {
  if (!HasPicture()) return;
  if (!cropMode_) {
    view_.SetSelectionShape(0);
    view_.BeginSelection();
    state_.cropCaption = u"Done";
    cropMode_ = true;
    ResetTracks();
    // Brings back the applied picture in case a preview was on show, as the cut is made on
    // current_.
    ShowCurrent();
    Changed();
    return;
  }
  if (!view_.HasSelection()) {
    EndCropMode();
    Changed();
    return;
  }
  const Rect selection = view_.GetSelection();
  // Corners are stored in ten-thousandths of the picture's natural size, which makes the record
  // independent of resolution: a left edge at 320 of 1280 pixels is stored as 2500. The lower
  // bound of 1 avoids dividing by zero.
  const double w = std::max(1, view_.NaturalWidth());
  const double h = std::max(1, view_.NaturalHeight());
  const FilterParam record =
      MakeFilter(u"cutrect", RoundToInt(selection.left * 10000 / w), RoundToInt(selection.top * 10000 / h),
                 RoundToInt(selection.right * 10000 / w), RoundToInt(selection.bottom * 10000 / h));
  history_.ApplyFilter(current_, record);
  history_.PushHistory(current_);
  log_.BeginStep();
  log_.AddRecord(record);
  log_.EndStep();
  IEAddFilter(element_, &record);
  ShowCurrent();
  WriteCache();
  EndCropMode();
  FinishEdit();
}

// Swaps the colour filter while keeping it first, using only append and delete. The new list is
// appended behind the old one, then the old entries are deleted from the front. Choosing negative
// for gray, rotate gives gray, rotate, negative, rotate and then negative, rotate. Index 0 appends
// no colour, so just rotate is left.
void EditPanelModel::ReplaceColorFilter(int colourIndex, BaseElement* element) {
  const std::vector<FilterParam> old = Filters(element);
  const int n = static_cast<int>(old.size());
  if (colourIndex != 0) {
    const FilterParam colour = ColourFilterOf(colourIndex);
    IEAddFilter(element, &colour);
  }
  const bool hadColour = n > 0 && IsColourFilterName(NameOf(old.front()));
  for (int i = hadColour ? 1 : 0; i < n; ++i) IEAddFilter(element, &old[static_cast<std::size_t>(i)]);
  for (int i = 0; i < n; ++i) IEDeleteFilterByIndex(element, 0);
}

// The colour filter lies beneath all later edits, so changing it means replaying the whole list
// from the original. The element's filters must already be the new ones.
void EditPanelModel::RebuildFromOriginal() {
  Picture picture = history_.GetOriginal().Clone();
  for (const FilterParam& filter : Filters(element_)) history_.ApplyFilter(picture, filter);
  current_ = std::move(picture);
}

void EditPanelModel::ColourChanged(int index) {
  if (!HasPicture() || index < 0 || index >= kColourCount || index == colourIndex_) {
    Changed();  // the box shows the colour in force again
    return;
  }
  view_.EndSelection();
  FilterParam record = ColourFilterOf(index);
  // The log record carries the colour in force before the step, so Undo can bring it back: going
  // from gray (3) to negative (2) stores 3. The element's own filter is built separately and keeps
  // p4 at 0.
  record.p4 = colourIndex_;
  log_.BeginStep();
  log_.AddRecord(record);
  log_.EndStep();
  ReplaceColorFilter(index, element_);
  RebuildFromOriginal();
  history_.PushHistory(current_);
  ShowCurrent();
  WriteCache();
  colourIndex_ = index;
  state_.colourIndex = index;
  FinishEdit();
}

// Gives the shown element's colour to all others and keeps their remaining filters. It is not
// logged, so Undo does not reach it.
void EditPanelModel::ColourApplyToAll() {
  ProjectData* data = DataOf(projectFile_);
  if (!data) return;
  view_.EndSelection();
  const int count = PDGetElementCount(data, 0);
  for (int i = 0; i < count; ++i) {
    BaseElement* element = PDGetElement(data, 0, i);
    if (element && element != element_) ReplaceColorFilter(colourIndex_, element);
  }
  // The other elements' cached pictures were made with their old colour; they are rendered again
  // when next loaded.
  cache_.RemoveAll();
  Changed();
}

// ---- History.

void EditPanelModel::Undo() {
  EndCropMode();
  if (HasPicture() && history_.CanUndo()) {
    // One step back in the history pairs with one logged step, whose records are popped until none
    // is left. Stepping just one of them would make picture and filter list disagree.
    history_.StepBack();
    log_.BeginUndo();
    FilterParam record{};
    while (log_.PopRecord(record)) {
      if (IsColourRecord(record)) {
        colourIndex_ = std::clamp(record.p4, 0, kColourCount - 1);
        state_.colourIndex = colourIndex_;
        ReplaceColorFilter(colourIndex_, element_);
      } else {
        // Filters other than colour are appended when applied, so the one to take back is the last
        // in the list.
        IEDeleteFilterByIndex(element_, LastFilterIndex());
      }
    }
    log_.EndUndo();
    ShowSnapshot();
  }
  FinishEdit();
}

void EditPanelModel::Redo() {
  EndCropMode();
  if (HasPicture() && history_.CanRedo()) {
    history_.StepForward();
    log_.BeginRedo();
    FilterParam record{};
    while (log_.PopRecord(record)) {
      if (IsColourRecord(record)) {
        // Redo reads the new colour from the record's name and p1, where Undo reads the old one
        // from p4. White&Black is logged as "blackwhite" with p1 0 and so comes back as index 5.
        const int index = ColourIndexOf(record);
        ReplaceColorFilter(index, element_);
        colourIndex_ = index;
        state_.colourIndex = index;
      } else {
        IEAddFilter(element_, &record);
      }
    }
    log_.EndRedo();
    ShowSnapshot();
  }
  FinishEdit();
}

// Takes the photo back to its unfiltered state. History and log are both emptied, so this cannot
// be undone.
void EditPanelModel::Restore() {
  if (!HasPicture()) return;
  EndCropMode();
  history_.ResetHistory();
  // Index -1 addresses the whole list, and the cache path below is therefore built for no filters.
  IEDeleteFilterByIndex(element_, -1);
  current_ = history_.GetOriginal().Clone();
  ShowPicture(current_, true);
  // The filtered file is removed while cachePath_ still names it.
  cache_.Remove(cachePath_);
  cachePath_ = cache_.PathFor(PathOf(IEGetFileName(element_)), {});
  colourIndex_ = 0;
  state_.colourIndex = 0;
  log_.ResetLog();
  FinishEdit();
}

void EditPanelModel::ZoomIn() {
  if (!HasPicture()) return;
  view_.SetZoom(view_.GetZoom() + 10);
  Changed();
}

void EditPanelModel::ZoomOut() {
  // Zoom moves in steps of 10 and must stay above zero: 11 may go down to 1, while 10 stays where
  // it is.
  if (!HasPicture() || view_.GetZoom() < 11) return;
  view_.SetZoom(view_.GetZoom() - 10);
  Changed();
}

// ---- Motion effect.

void EditPanelModel::FillMotionBox() {
  state_.motionItems.assign(1, std::u16string(kNone));
  const std::int32_t count = GetKinemoCount();
  for (std::int32_t i = 0; i < count; ++i) {
    TKinemoForUI data{};
    if (GetKinemoData(i, &data)) state_.motionItems.emplace_back(platform::View16(data.Name));
  }
  SelectCurrentMotion();
}

void EditPanelModel::SelectCurrentMotion() {
  const std::u16string_view effect = platform::View16(IEGetEffect(element_));
  // An element with no effect, or with one the list lacks, shows "None".
  state_.motionIndex = 0;
  for (std::size_t i = 1; i < state_.motionItems.size(); ++i) {
    if (state_.motionItems[i] == effect) state_.motionIndex = static_cast<int>(i);
  }
}

void EditPanelModel::MotionChanged(int index) {
  if (!element_ || index < 0 || index >= static_cast<int>(state_.motionItems.size())) return;
  state_.motionIndex = index;
  // "None" is stored as an empty name.
  const std::u16string name = index == 0 ? std::u16string() : state_.motionItems[static_cast<std::size_t>(index)].substr(0, 63);
  IESetEffect(element_, name.c_str(), name.c_str());
  Changed();
}

void EditPanelModel::MotionApplyToAll() {
  ProjectData* data = DataOf(projectFile_);
  if (!data || state_.motionItems.empty() || state_.motionIndex < 0) return;
  const std::u16string name =
      state_.motionIndex == 0 ? std::u16string() : state_.motionItems[static_cast<std::size_t>(state_.motionIndex)].substr(0, 63);
  const int count = PDGetElementCount(data, 0);
  // Unlike the colour, the effect is set on the shown element too, and the box is then set again
  // from what that element holds.
  for (int i = 0; i < count; ++i) IESetEffect(PDGetElement(data, 0, i), name.c_str(), name.c_str());
  SelectCurrentMotion();
  Changed();
}

// Draws an effect for each element on its own, so neighbours may get the same one. The draw uses
// effect numbers, not box positions, so "None" never comes up. An element keeps its effect when
// the data of the drawn one cannot be read.
void EditPanelModel::Randomize() {
  ProjectData* data = DataOf(projectFile_);
  if (!data || state_.motionItems.empty()) return;
  const std::int32_t effects = GetKinemoCount();
  if (effects <= 0) return;
  std::mt19937 random(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  // Every effect of the list may be drawn.
  std::uniform_int_distribution<std::int32_t> draw(0, effects - 1);
  const int count = PDGetElementCount(data, 0);
  for (int i = 0; i < count; ++i) {
    TKinemoForUI effect{};
    if (!GetKinemoData(draw(random), &effect)) continue;
    IESetEffect(PDGetElement(data, 0, i), effect.Name, effect.Name);
  }
  SelectCurrentMotion();
  Changed();
}

// ---- Captions.

void EditPanelModel::RefreshTextOverlay(BaseElement* element) {
  // Changes to an element that is not on show have no overlay to update.
  if (!element || element != element_) return;
  EffectTextParam overlay;
  const int count = std::min(IEGetInterestTextCount(element), EffectTextParam::kMaxItems);
  for (int i = 0; i < count; ++i) {
    TextItem text{};
    if (!IEGetInterestTextItem(element, i, &text)) continue;
    // The count grows only for captions that were read, so a failed one leaves no gap, and the cap
    // on the loop keeps the index inside the array.
    EffectTextItem& item = overlay.items[static_cast<std::size_t>(overlay.count++)];
    item.fontName = platform::View16(text.font_name);
    item.text = platform::View16(text.text);
    // Keeps the three colour bytes and drops the top one.
    item.colour = static_cast<std::uint32_t>(text.font_color) & 0x00FFFFFFu;
    item.fontSize = text.font_size;
    item.x = text.area[0];
    item.y = text.area[1];
    item.bold = (text.style & kTextBold) != 0;
    item.italic = (text.style & kTextItalic) != 0;
  }
  view_.SetOverlayTexts(overlay);
  Changed();
}

// ---- Narration.

void EditPanelModel::StopPlayback() {
  if (!playing_) return;
  if (player_) {
    player_->Stop();
    player_->Close();
  }
  playing_ = false;
}

void EditPanelModel::RefreshDubbingInfo() {
  if (!element_) return;
  // The narration may have been replaced or removed, so the old sound must not run on beside the
  // new details.
  StopPlayback();
  AudioItem narration{};
  const bool has = IEGetDubbing(element_, &narration) != 0;
  // Rounded to whole seconds: 61.6 becomes 62 and shows as 00:01:02.
  narrationSeconds_ = has ? RoundToInt(narration.length) : 0;
  state_.narrationTime = has ? FormatHMS(narrationSeconds_) : u"00:00:00";
  state_.play = has && player_ != nullptr;
  state_.record = true;
  state_.deleteNarration = has;
  state_.stop = false;
  Changed();
}

void EditPanelModel::PlayNarration() {
  if (!element_ || !player_) return;
  AudioItem narration{};
  if (!IEGetDubbing(element_, &narration)) return;
  if (!StartNarrationPlayback(*player_, dialogs_, NarrationPlaybackFile(narration), notifyWindow_, 0.0)) return;
  // Set only after playback has started; on failure the message has been shown and the buttons
  // stay as they were.
  playing_ = true;
  // Recording and deleting are blocked during playback, so the narration cannot be changed from
  // these buttons while it is heard.
  state_.play = state_.record = state_.deleteNarration = false;
  state_.stop = true;
  Changed();
}

// Ends playback and puts the buttons back. Unlike StopPlayback it stops and closes the player even
// when playing_ is false.
void EditPanelModel::StopNarration() {
  if (player_) {
    player_->Stop();
    player_->Close();
  }
  playing_ = false;
  if (!element_) return;
  state_.play = state_.deleteNarration = IEGetDubbing(element_, nullptr) != 0;
  state_.record = true;
  state_.stop = false;
  Changed();
}

void EditPanelModel::DeleteNarration() {
  if (!element_) return;
  if (!dialogs_.AskYesNo(u"Are you sure to delete the recorded audio? This operation can't be recalled!", kAudioCaption,
                         PanelDialogs::Icon::kWarning)) {
    return;
  }
  // Playback ends before the narration is taken off the element; the refresh after it then sets
  // the time to zero and turns play and delete off.
  StopPlayback();
  IESetDubbing(element_, nullptr);
  RefreshDubbingInfo();
}

}  // namespace pavenna
