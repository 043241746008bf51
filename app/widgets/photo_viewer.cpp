/*
 * Hosts a viewer from the Viewra library inside this widget and keeps the records it shows. Calls
 * go down to the viewer through instance_; its messages come back through WndProc and leave as
 * events. The viewer works on raw pointers to the records in photos_ and writes its state into
 * them, so a record may be freed only after the viewer has let go of it. Settings and records can
 * be held before the viewer exists, which is made on the first show.
 */
#include "photo_viewer.h"

#include <QCursor>
#include <QKeyEvent>
#include <algorithm>
#include <stdexcept>

#include "ostrana/ostrana.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "viewra/viewra.h"

namespace tvr {

void CopyPhoto(const tagPhoto& source, tagPhoto& target) {
  // Saved because the next line zeroes the whole target. For the same reason source and target
  // must be different records.
  const std::int32_t reserved = target.viewer_reserved;
  target = tagPhoto{};
  target.index = source.index;
  target.caption = source.caption;
  target.viewer_data = source.viewer_data;
  target.module = source.module;
  target.viewer_flags = source.viewer_flags;
  target.image_id = source.image_id;
  target.path = source.path;
  target.name = source.name;
  target.kind = source.kind;
  target.effect_data = source.effect_data;
  target.viewer_reserved = reserved;
}

tagPhoto& TPhotoList::NewPhoto() {
  // Each record has its own heap block, so the returned reference stays good while the list grows.
  records_.push_back(std::make_unique<tagPhoto>());
  return *records_.back();
}

void TPhotoList::ClearPhotos() {
  // From the last to the first, as the records were made.
  while (!records_.empty()) records_.pop_back();
}

std::vector<tagPhoto*> TPhotoList::Pointers() const {
  std::vector<tagPhoto*> pointers;
  pointers.reserve(records_.size());
  for (const auto& record : records_) pointers.push_back(record.get());
  return pointers;
}

TPhotoViewer::TPhotoViewer(QWidget* parent) : QWidget(parent) {
  if (InitQvPhotoViewer(kQvVersion, kQvRecordSize) == 0) throw std::runtime_error("Failed to InitQvPhotoViewer .");
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  // The window must exist before CreateViewer, which passes it to the viewer as its host; messages
  // sent to it land in WndProc.
  window_ = platform::CreateWidgetWindow(
      *this, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) { return WndProc(message, wParam, lParam); });
}

TPhotoViewer::~TPhotoViewer() {
  // The viewer goes first, as it holds pointers to the records; the borrowed selection and the
  // records themselves follow.
  QvPhotoViewerUnInstance(instance_);  // frees the viewer's window too, parked or not
  instance_ = nullptr;
  viewer_window_ = nullptr;
  LogLog("Free");
  selection_.clear();
  photos_.ClearPhotos();
}

// An unchanged value returns early and costs no viewer call. Without a viewer the value is only
// stored. Booleans are passed on as 0 or 1.
template <typename T>
void TPhotoViewer::Change(T& field, T value, void (*pass)(QvViewer*, std::int32_t)) {
  if (field == value) return;
  field = value;
  if (instance_) pass(instance_, static_cast<std::int32_t>(value));
}

void TPhotoViewer::SetQvViewStyle(std::int32_t value) { Change(settings_.viewStyle, value, &QvSetViewStyle); }
void TPhotoViewer::SetQvViewSize(std::int32_t value) { Change(settings_.viewSize, value, &QvSetViewSize); }
void TPhotoViewer::SetQvCanDrag(bool value) { Change(settings_.canDrag, value, &QvSetCanDrag); }
void TPhotoViewer::SetQvCanChangOrder(bool value) { Change(settings_.canChangOrder, value, &QvSetCanChangOrder); }
void TPhotoViewer::SetQvQualityHigh(bool value) { Change(settings_.qualityHigh, value, &QvSetQualityHigh); }
void TPhotoViewer::SetQvShowPhotoHint(bool value) { Change(settings_.showPhotoHint, value, &QvSetShowPhotoHint); }
void TPhotoViewer::SetQvHintLabel(bool value) { Change(settings_.hintLabel, value, &QvSeHintLabel); }
void TPhotoViewer::SetQvPreview(bool value) { Change(settings_.preview, value, &QvSetPreview); }
void TPhotoViewer::SetQvNoLabel(bool value) { Change(settings_.noLabel, value, &QvSetNoLabel); }

// ---- The viewer's window.

void TPhotoViewer::CreateViewer() {
  // Later shows end here, because the call below fills in viewer_window_ the first time.
  if (viewer_window_ != nullptr) return;
  const Settings& s = settings_;
  instance_ = QvPhotoViewerInstance(&viewer_window_, window_, width(), height(), this, s.viewStyle, s.viewSize,
                                    s.canDrag, s.canChangOrder, s.showPhotoHint, s.hintLabel, s.preview, s.noLabel,
                                    s.horzScroll, s.useHBitmap, s.singleSelect);
  if (instance_ == nullptr) {
    // Only a window that is no widget's is refused, which ours always is; tried again on the next show.
    QVLog(u"The photo viewer could not be made.");
    return;
  }
  // Hands over records gathered before the viewer existed; the event comes after, so its handler
  // finds them already shown.
  ShowAll();
  if (events.QvOnViewCreated) events.QvOnViewCreated();
}

// Puts the parked viewer back under window_ after a move; clearing detached_ lets resizes reach it
// again.
void TPhotoViewer::CreateWnd() {
  if (viewer_window_ == nullptr) return;
  QvParentRecreated(instance_, window_);
  detached_ = false;
  update();
}

void TPhotoViewer::DestroyWnd() {
  // Set first, so a resize during the move leaves the parked viewer alone.
  detached_ = true;
  if (QWidget* viewer = platform::WidgetOfWindow(viewer_window_)) {
    // Hidden before it loses its parent, since a widget without one is a top-level window.
    viewer->hide();
    viewer->setParent(nullptr);
  }
}

bool TPhotoViewer::event(QEvent* event) {
  // Qt keeps a widget's children when it moves to another parent; the viewer is parked for the
  // move all the same, so a host that moves the control finds the viewer and its records after.
  if (event->type() == QEvent::ParentAboutToChange && viewer_window_) DestroyWnd();
  // The base class handles the event between the two steps: parking comes before the move,
  // reattaching after it.
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ParentChange && detached_) CreateWnd();
  return handled;
}

void TPhotoViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  CreateViewer();
}

void TPhotoViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (instance_ && !detached_) QvPhotoViewerReSize(instance_);
}

void TPhotoViewer::focusInEvent(QFocusEvent* event) {
  // Focus arriving at the control itself counts as the end of a caption edit, so keys other than
  // arrows pass again.
  editing_ = false;
  QWidget::focusInEvent(event);
  if (instance_) {
    // inner_window_ is null until the viewer reports it with PVM_VIEW_WINDOW; from then on the
    // focus goes straight to that window.
    if (QWidget* inner = platform::WidgetOfWindow(inner_window_)) inner->setFocus(event->reason());
  }
}

bool TPhotoViewer::SwallowsKey(const QKeyEvent& event) const {
  if (editing_) return true;
  switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return true;
    default:
      return false;
  }
}

// Keys the viewer passes up: arrows stop here (the main window must not move the storyline), and
// every key stops while a caption is edited.
void TPhotoViewer::keyPressEvent(QKeyEvent* event) {
  if (SwallowsKey(*event)) event->accept();
  else QWidget::keyPressEvent(event);
}

void TPhotoViewer::keyReleaseEvent(QKeyEvent* event) {
  if (SwallowsKey(*event)) event->accept();
  else QWidget::keyReleaseEvent(event);
}

LRESULT TPhotoViewer::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Most messages carry an index or key here, and the signed cast keeps -1 as -1. For
  // PVM_PHOTO_RIGHTCLICK wParam is a pointer, so index means nothing there.
  const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  switch (message) {
    case PVM_PHOTO_RIGHTCLICK: {
      const auto* click = reinterpret_cast<const QvPhotoClick*>(wParam);
      if (click == nullptr || !events.QvOnPhotoRightClick) return 0;
      Qt::KeyboardModifiers shift;
      if (click->keys & kQvKeyShift) shift |= Qt::ShiftModifier;
      if (click->keys & kQvKeyCtrl) shift |= Qt::ControlModifier;
      if (click->keys & kQvKeyAlt) shift |= Qt::AltModifier;
      // The click record is read for its index and keys only; the position is the cursor's at the
      // time of handling.
      const QPoint cursor = QCursor::pos();
      events.QvOnPhotoRightClick(click->index, shift, cursor.x(), cursor.y());
      return 0;
    }
    case PVM_PHOTO_DBLCLICK:
      if (events.QvOnPhotoDbClick) events.QvOnPhotoDbClick(index);
      return 0;
    case PVM_LIST_SELECTED:
      if (events.QvOnPhotoListSelected) events.QvOnPhotoListSelected();
      return 0;
    case PVM_FOCUS_CHANGED:
      if (events.QvOnFocusChanged) events.QvOnFocusChanged(index);
      return 0;
    case PVM_CAPTION_CHANGING: {
      // Set before the event, so Editing() is already true inside the handler. A veto takes it
      // back. The answer 1 forbids the edit here, whereas in the two messages that follow 1
      // accepts the new caption.
      editing_ = true;
      bool prevent = false;
      if (events.QvOnCaptionChanging) events.QvOnCaptionChanging(index, prevent);
      if (prevent) editing_ = false;
      return prevent ? 1 : 0;
    }
    case PVM_CAPTION_CHANGED: {
      editing_ = false;
      // Without a handler the new caption is accepted.
      bool canChange = true;
      if (events.QvOnCaptionChanged) {
        events.QvOnCaptionChanged(index, platform::View16(reinterpret_cast<const char16_t*>(lParam)), canChange);
      }
      return canChange ? 1 : 0;
    }
    case PVM_CAPTION_CHANGED_A: {
      editing_ = false;
      bool canChange = true;
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text is passed as an empty one, because a string_view cannot be built from a null
      // pointer.
      if (events.QvOnCaptionChangedA) events.QvOnCaptionChangedA(index, text ? text : "", canChange);
      return canChange ? 1 : 0;
    }
    case PVM_HEADER_RIGHTCLICK:
      if (events.QvOnHeaderRightClick) {
        const QPoint cursor = QCursor::pos();
        events.QvOnHeaderRightClick(cursor.x(), cursor.y());
      }
      return 0;
    case PVM_PHOTO_SORTED:
      if (events.QvOnPhotoSorted) events.QvOnPhotoSorted(index, lParam != 0);
      return 0;
    case PVM_PHOTO_CHANGED:
      if (events.QvOnPhotoChanged) events.QvOnPhotoChanged(index, static_cast<int>(lParam));
      return 0;
    case PVM_ORDER_CHANGED:
      if (events.QvOnOrderChanged) events.QvOnOrderChanged();
      return 0;
    case PVM_ACCEL_KEY:
      if (events.QvOnAccelKey) events.QvOnAccelKey(index);
      return 0;
    case PVM_FOCUS_REQUEST:
      // Leads to focusInEvent, which passes the focus on to the viewer's inner window.
      setFocus(Qt::MouseFocusReason);
      return 0;
    case PVM_VIEW_WINDOW:
      inner_window_ = reinterpret_cast<HWND>(wParam);
      return 0;
    case PVM_EDIT_END:
      // Ends the editing state without a caption event, so keys are no longer all swallowed.
      editing_ = false;
      return 0;
    default:  // PVM_RESERVED and everything else
      return 0;
  }
}

// ---- Records.

void TPhotoViewer::ShowAll() {
  // The full list is passed each time, not just the new records. The pointer array lives only for
  // this call, while the records it points to stay in photos_.
  const std::vector<tagPhoto*> pointers = photos_.Pointers();
  QvPhotoViewerAdd(instance_, pointers.data(), static_cast<std::int32_t>(pointers.size()));
}

void TPhotoViewer::ClearViewer(const char16_t* text) {
  // The viewer must drop its pointers before the records are freed below. next_id_ is not reset,
  // so ids are not reused after a clear.
  QvClearPhotoViewer(instance_, text);
  // The selection borrows from the records about to go.
  selection_.clear();
  photos_.ClearPhotos();
}

void TPhotoViewer::AddPhotos(TPhotoList& list, bool copy) {
  QvBeginUpdate(instance_);
  if (copy) {
    for (std::size_t i = 0; i < list.Count(); ++i) {
      tagPhoto& record = photos_.NewPhoto();
      CopyPhoto(*list.GetPhoto(i), record);
      // Comes after CopyPhoto, which leaves the id at 0.
      record.photo_id = next_id_++;
    }
  } else {
    // Only ownership moves; the records keep their addresses. With next_id_ at 5, three records
    // get 5, 6 and 7.
    for (std::unique_ptr<tagPhoto>& record : list.TakeAll()) {
      record->photo_id = next_id_++;
      photos_.AppendPhoto(std::move(record));
    }
  }
  selection_.clear();
  ShowAll();
  QvEndUpdate(instance_);
}

void TPhotoViewer::AddPhoto(std::unique_ptr<tagPhoto> record, std::int32_t imageId) {
  // Checked before QvBeginUpdate, so a throw leaves no update open.
  if (!record) throw std::invalid_argument("Photo = Nil");
  QvBeginUpdate(instance_);
  // Both fields get the same id and the counter moves once: from 7, both become 7 and the next
  // record gets 8.
  record->added_photo_id = record->photo_id = next_id_++;
  record->image_id = record->shown_image_id = imageId;
  record->image_source = 3;
  photos_.AppendPhoto(std::move(record));
  ShowAll();
  QvEndUpdate(instance_);
}

std::int32_t TPhotoViewer::SortPhotos(std::int32_t a, std::int32_t b) { return QvSortPhoto(instance_, a, b); }

const std::vector<tagPhoto*>& TPhotoViewer::GetSelectedPhotos() {
  // Rebuilt on each call from the state bits in the records, so a caller who needs the old result
  // must copy it first. Each selected record also has its mark reset to 0.
  selection_.clear();
  for (std::size_t i = 0; i < photos_.Count(); ++i) {
    tagPhoto* record = photos_.GetPhoto(i);
    if ((record->state & kPhotoStateSelected) == 0) continue;
    record->mark = 0;
    selection_.push_back(record);
  }
  return selection_;
}

// The one bitmap serves for both picture arguments; the result is the image id AddPhoto expects.
std::int32_t TPhotoViewer::AddImage(const TTranThumbnail* bitmap) { return QvAddImage1(instance_, bitmap, bitmap); }

const tagPhoto* TPhotoViewer::SelectedEffect() const {
  // Searches in the order added, which after a sort need not be the order on screen.
  for (std::size_t i = 0; i < photos_.Count(); ++i) {
    const tagPhoto* record = photos_.GetPhoto(i);
    if (record->state & kPhotoStateSelected) return record;
  }
  return nullptr;
}

void TPhotoViewer::AddPhotos(std::vector<tagPhoto> photos) {
  TPhotoList list;
  // Each photo is moved to the heap so that the list version can take it over without copying; its
  // old id is replaced there.
  for (tagPhoto& photo : photos) list.AppendPhoto(std::make_unique<tagPhoto>(std::move(photo)));
  AddPhotos(list, false);
}

std::vector<const tagPhoto*> TPhotoViewer::InShownOrder(bool selectedOnly) const {
  std::vector<const tagPhoto*> records;
  records.reserve(photos_.Count());
  for (std::size_t i = 0; i < photos_.Count(); ++i) {
    const tagPhoto* record = photos_.GetPhoto(i);
    if (!selectedOnly || (record->state & kPhotoStateSelected)) records.push_back(record);
  }
  // The viewer keeps each record's place in the shown order in its first data field.
  std::stable_sort(records.begin(), records.end(),
                   [](const tagPhoto* a, const tagPhoto* b) { return a->viewer_data[0] < b->viewer_data[0]; });
  return records;
}

std::vector<const tagPhoto*> TPhotoViewer::Selected() const { return InShownOrder(true); }
std::vector<const tagPhoto*> TPhotoViewer::All() const { return InShownOrder(false); }

// ---- The main window's two viewers.

TPhotoViewer* CreatePhotoViewer(QWidget* parent, PhotoViewerKind kind) {
  // Held by the unique_ptr until the settings are made, then released to the parent or the caller.
  auto viewer = std::make_unique<TPhotoViewer>(parent);
  viewer->SetQvCanDrag(true);
  viewer->SetQvNoLabel(true);
  if (kind == PhotoViewerKind::Browse) {
    viewer->SetQvViewSize(2);
  } else {
    viewer->SetQvViewSize(1);
    // This and the next setting are read only when the viewer is made, so they must be set before
    // the first show.
    viewer->SetQvUseHBitmap(true);
    viewer->SetQvSingleSelect(true);
  }
  return viewer.release();
}

namespace {

void AddEffect(TPhotoViewer& viewer, std::int32_t index, const TranEffectDataForUI& effect) {
  auto record = std::make_unique<tagPhoto>();
  record->index = index;
  // The fixed arrays are copied into strings, so the record does not depend on the caller's
  // effect.
  record->name = std::u16string(platform::ArrayText(effect.Name));
  record->kind = kPhotoKindEffect;
  record->caption = std::u16string(platform::ArrayText(effect.Caption));
  record->module = 0;  // the pictures live in the transition library itself
  record->effect_data = effect.EffectData;
  viewer.AddPhoto(std::move(record), viewer.AddImage(&effect.Thumbnail));
}

}  // namespace

bool LoadTransitionEffects(TPhotoViewer& viewer, const EffectCatalog& catalog) {
  viewer.ClearViewer();
  const std::int32_t count = catalog.count();
  for (std::int32_t index = 0; index < count; ++index) {
    // A fresh zeroed record per round keeps one effect's data from leaking into the next.
    TranEffectDataForUI effect{};
    // A failure at index 3 leaves effects 0 to 2 in the viewer and skips the sort.
    if (!catalog.get(index, &effect)) return false;
    // The record's index stays the effect's position in the catalog, whatever order the sort
    // gives.
    AddEffect(viewer, index, effect);
  }
  viewer.SortPhotos(0, 0);
  return true;
}

}  // namespace tvr
