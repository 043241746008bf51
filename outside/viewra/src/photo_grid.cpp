/*
 * Draws the host's records as a scrolling grid and turns mouse and key input into focus,
 * selection, drags, caption edits and messages to the host. A record has two numbers: its index in
 * records_, which messages carry, and its place in order_, which geometry, painting, focus and
 * selection use; IndexOf leads from place to index. The selection bit and the shown place are
 * stored in the host's records themselves. Painting drives loading: a visible cell without a
 * thumbnail requests it, the worker's callback is queued to the GUI thread, and the repaint that
 * follows finds the picture.
 */
#include "photo_grid.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "ostrana/ostrana.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "timeline/photo_drag.h"
#include "viewra/viewra.h"

namespace viewra {
namespace {

const QColor kBackground(0xFF, 0xFF, 0xFF);
const QColor kSelectedFill(0xDD, 0xE8, 0xFB);
const QColor kSelectedBorder(0x2F, 0x6F, 0xD6);
const QColor kWaiting(0xE4, 0xE6, 0xEB);
const QColor kText(0x30, 0x33, 0x3A);
constexpr int kPadding = 6;

// Folds one UTF-16 unit at a time, so characters made of a surrogate pair are compared unfolded.
char16_t Folded(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c < 0x80) return c;
  return QChar(c).toLower().unicode();
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// The boxes are all 4:3, and a value outside 0 to 2, negative ones included, gets the largest.
imaging::Size ThumbnailBox(std::int32_t viewSize) {
  switch (viewSize) {
    case 0:
      return {80, 60};
    case 1:
      return {96, 72};
    case 2:
      return {128, 96};
    default:
      return {160, 120};
  }
}

// Walks both texts together, taking a run of digits as one unit wherever both have one. Equal
// texts give false, which std::stable_sort needs from its comparison.
bool NaturalLess(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the numbers: skip leading zeros, then the longer run is larger, else digit by digit.
      std::size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && IsDigit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && IsDigit(b[jEnd])) ++jEnd;
      // The + 1 leaves at least one digit, so "000" is compared as "0" and not as an empty run.
      std::size_t iStart = i, jStart = j;
      while (iStart + 1 < iEnd && a[iStart] == u'0') ++iStart;
      while (jStart + 1 < jEnd && b[jStart] == u'0') ++jStart;
      // The runs stay text, so a number of any length cannot overflow. For 007 and 12 the runs
      // left are 7 and 12, of lengths 1 and 2, and 007 comes first.
      if (iEnd - iStart != jEnd - jStart) return iEnd - iStart < jEnd - jStart;
      const int order = a.substr(iStart, iEnd - iStart).compare(b.substr(jStart, jEnd - jStart));
      if (order != 0) return order < 0;
      i = iEnd;
      j = jEnd;
      continue;
    }
    const char16_t x = Folded(a[i]), y = Folded(b[j]);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // At least one text has run out here; the one with less left comes first, so "img" stands before
  // "img2".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // equal but for case or zeros: a fixed order all the same
}

PhotoGrid::PhotoGrid(QWidget* parent, HWND host, GridSettings settings)
    : QAbstractScrollArea(parent), host_(host), settings_(settings) {
  window_ = platform::CreateWidgetWindow(*this);
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kBackground);
  setPalette(colours);
  viewport()->setBackgroundRole(QPalette::Base);
  // The viewport is filled with the base colour before each paint, so PaintCell draws only what
  // lies on top.
  viewport()->setAutoFillBackground(true);
  MakeLoader();
}

PhotoGrid::~PhotoGrid() = default;

// A loader works for one box size, so a new size needs a new loader. The thumbnails held by the
// old one go with it, and the cells ask again when they are next painted.
void PhotoGrid::MakeLoader() {
  imaging::ThumbnailLoader::Options options;
  options.box = ThumbnailBox(settings_.viewSize);
  thumbnails_.reset();  // waits for the old workers
  thumbnails_ = std::make_unique<imaging::ThumbnailLoader>(
      options,
      [this](const std::u16string&, std::shared_ptr<const imaging::Thumbnail>) {
        // A worker thread: the grid hears of it on its own thread, unless it is gone by then.
        QMetaObject::invokeMethod(this, [this] { ThumbnailArrived(); }, Qt::QueuedConnection);
      },
      [](const std::string& line) { QVLog(platform::ToUtf16(line).c_str()); });
}

// settings_ must be replaced before MakeLoader, which reads the new size from it. Other changes
// keep the loader and the thumbnails it has.
void PhotoGrid::ChangeSettings(const GridSettings& settings) {
  const bool newBox = settings.viewSize != settings_.viewSize;
  settings_ = settings;
  if (newBox) MakeLoader();
  if (settings_.noLabel) FinishEdit(false);
  UpdateScrollBars();
  viewport()->update();
}

// The host handles the message before this returns, so wParam and lParam may point to the caller's
// local variables.
LRESULT PhotoGrid::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return platform::SendMessage(host_, message, wParam, lParam);
}

void PhotoGrid::ThumbnailArrived() {
  // Many arrive at once: one repaint for all that came before the next turn of the loop.
  if (updatePending_) return;
  // Needs no lock: the loader's callback queues ThumbnailArrived, so only the GUI thread touches
  // the flag.
  updatePending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared when the queued call runs, so that a later arrival can queue the next repaint.
        updatePending_ = false;
        viewport()->update();
      },
      Qt::QueuedConnection);
}

// ---- Records.

void PhotoGrid::SetRecords(std::vector<tagPhoto*> records) {
  // Must come before the records are replaced, because the edit's place is turned into an index
  // through the old order.
  FinishEdit(false);
  records_ = std::move(records);
  order_.resize(records_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) {
    order_[i] = static_cast<int>(i);
    records_[i]->viewer_data[0] = static_cast<std::int32_t>(i);
  }
  // The focus keeps its place, pulled into the new range: with the focus at 7 and 5 new records it
  // becomes 4, and with none before it becomes 0. The host gets no focus message for this.
  focus_ = order_.empty() ? -1 : std::min(std::max(focus_, 0), static_cast<int>(order_.size()) - 1);
  anchor_ = focus_;
  // Requests still queued for the former records are dropped; painting asks for what is now
  // visible.
  thumbnails_->CancelPending();
  // Within an update bracket the closing EndUpdate does the refresh. Outside one the counter is 0
  // and stays 0, so the call is a plain refresh.
  if (updating_ == 0) EndUpdate();
}

// The pictures in images_ are kept, so the ids AddImage gave out still name them after a clear.
void PhotoGrid::Clear() {
  FinishEdit(false);
  records_.clear();
  order_.clear();
  // Resetting pressPlace_ as well keeps a mouse move with the button still down from starting a
  // drag.
  focus_ = anchor_ = pressPlace_ = -1;
  thumbnails_->CancelPending();
  if (updating_ == 0) EndUpdate();
}

// Brackets may nest, and only the outermost end recomputes the scroll ranges and repaints.
void PhotoGrid::EndUpdate() {
  if (updating_ > 0) --updating_;
  if (updating_ > 0) return;
  UpdateScrollBars();
  viewport()->update();
}

std::int32_t PhotoGrid::AddImage(const std::uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0 || width > 4096 || height > 4096) return 0;
  // This image only refers to the caller's pixels; the copy below gives the grid its own, so the
  // caller may free them afterwards.
  const QImage view(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_ARGB32);
  images_.push_back(view.copy());
  // The id is the new count, so the first picture gets 1 and lies at images_[0], and 0 is free to
  // mean no picture.
  return static_cast<std::int32_t>(images_.size());
}

void PhotoGrid::Sort(bool descending) {
  FinishEdit(false);
  // The focus is remembered as an index in records_, which sorting leaves alone, so it can follow
  // its record to the new place.
  const int focused = focus_ >= 0 ? IndexOf(focus_) : -1;
  // Descending swaps the arguments instead of negating the result, since a negated comparison
  // would be true for equal captions. Those keep their present order either way.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    const std::u16string& x = records_[static_cast<std::size_t>(a)]->caption;
    const std::u16string& y = records_[static_cast<std::size_t>(b)]->caption;
    return descending ? NaturalLess(y, x) : NaturalLess(x, y);
  });
  for (std::size_t place = 0; place < order_.size(); ++place) {
    records_[static_cast<std::size_t>(order_[place])]->viewer_data[0] = static_cast<std::int32_t>(place);
    if (order_[place] == focused) focus_ = static_cast<int>(place);
  }
  anchor_ = focus_;
  // Other records may be visible now, so requests made for the old view should not go first.
  thumbnails_->CancelPending();
  viewport()->update();
  Send(PVM_PHOTO_SORTED, 0, descending ? 1 : 0);
}

// ---- Geometry.

QSize PhotoGrid::CellSize() const {
  // With viewSize 0 a cell is 80 + 12 = 92 wide; its height adds the caption line and a gap of 2
  // to 60 + 12.
  const imaging::Size box = ThumbnailBox(settings_.viewSize);
  return {box.width + 2 * kPadding, box.height + 2 * kPadding + fontMetrics().height() + 2};
}

int PhotoGrid::Columns() const {
  // Horizontal scrolling puts all records in one row. The result is at least 1 in both modes
  // because callers divide by it.
  if (settings_.horzScroll) return std::max<int>(1, static_cast<int>(order_.size()));
  return std::max(1, viewport()->width() / CellSize().width());
}

// The result is in viewport coordinates, so it moves with the scroll bars. With 5 columns, place 7
// is in column 2 of row 1, both counted from 0.
QRect PhotoGrid::CellRect(int place) const {
  const QSize cell = CellSize();
  const int columns = Columns();
  const int x = (place % columns) * cell.width() - horizontalScrollBar()->value();
  const int y = (place / columns) * cell.height() - verticalScrollBar()->value();
  return {QPoint(x, y), cell};
}

// The inverse of CellRect; -1 means that no record lies under the point.
int PhotoGrid::PlaceAt(const QPoint& point) const {
  const QSize cell = CellSize();
  const int x = point.x() + horizontalScrollBar()->value();
  const int y = point.y() + verticalScrollBar()->value();
  // Division rounds towards zero, so without this test a point just outside the left or top edge
  // would count as column or row 0.
  if (x < 0 || y < 0) return -1;
  const int column = x / cell.width();
  const int columns = Columns();
  // The strip right of the last column belongs to no cell; without this test it would hit the
  // first record of the next row.
  if (column >= columns) return -1;
  const long long place = static_cast<long long>(y / cell.height()) * columns + column;
  return place < static_cast<long long>(order_.size()) ? static_cast<int>(place) : -1;
}

// Gives a half-open range of places, with cells cut by the edge included. With 5 columns, rows 2
// to 4 in view and 23 records, it is 10 to 23, because 25 is cut to the count.
std::pair<int, int> PhotoGrid::VisiblePlaces() const {
  const QSize cell = CellSize();
  const int columns = Columns();
  const int count = static_cast<int>(order_.size());
  if (settings_.horzScroll) {
    const int first = horizontalScrollBar()->value() / cell.width();
    const int last = (horizontalScrollBar()->value() + viewport()->width()) / cell.width();
    return {std::min(first, count), std::min(last + 1, count)};
  }
  const int firstRow = verticalScrollBar()->value() / cell.height();
  const int lastRow = (verticalScrollBar()->value() + viewport()->height()) / cell.height();
  return {std::min(firstRow * columns, count), std::min((lastRow + 1) * columns, count)};
}

// Must run after a change of the record count, the cell size or the viewport. A smaller range can
// pull the scroll value in, which leads to scrollContentsBy and ends an open caption edit.
void PhotoGrid::UpdateScrollBars() {
  const QSize cell = CellSize();
  const int columns = Columns();
  // Rounds up, so that 11 records in 5 columns take 3 rows.
  const int rows = (static_cast<int>(order_.size()) + columns - 1) / columns;
  if (settings_.horzScroll) {
    horizontalScrollBar()->setRange(0, std::max(0, columns * cell.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(cell.width() / 2);
    verticalScrollBar()->setRange(0, 0);
  } else {
    verticalScrollBar()->setRange(0, std::max(0, rows * cell.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(cell.height() / 2);
    horizontalScrollBar()->setRange(0, 0);
  }
}

void PhotoGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The number of columns follows the width, so the rows and the scroll range have to be worked
  // out anew.
  UpdateScrollBars();
}

void PhotoGrid::scrollContentsBy(int, int) {
  // Thumbnails asked for what scrolled away wait no longer: the newly visible come first.
  thumbnails_->CancelPending();
  // The editor sits at a fixed spot in the viewport and would not move along with its cell.
  if (editor_) FinishEdit(false);
  viewport()->update();
}

// Scrolls just far enough. A cell whose top is at -30 with the bar at 130 moves the bar to 100; a
// cell wholly in view moves nothing.
void PhotoGrid::EnsureVisible(int place) {
  if (place < 0) return;
  const QRect cell = CellRect(place);
  if (settings_.horzScroll) {
    QScrollBar* bar = horizontalScrollBar();
    if (cell.left() < 0) bar->setValue(bar->value() + cell.left());
    else if (cell.right() > viewport()->width()) bar->setValue(bar->value() + cell.right() - viewport()->width());
  } else {
    QScrollBar* bar = verticalScrollBar();
    if (cell.top() < 0) bar->setValue(bar->value() + cell.top());
    else if (cell.bottom() > viewport()->height()) bar->setValue(bar->value() + cell.bottom() - viewport()->height());
  }
}

// Counts visible records that still lack a picture from their path. It requests nothing itself, as
// only painting does that.
int PhotoGrid::WaitingThumbnails() const {
  int waiting = 0;
  const auto [first, last] = VisiblePlaces();
  for (int place = first; place < last; ++place) {
    const tagPhoto& record = RecordAt(place);
    if (record.image_id == 0 && !record.path.empty() && !thumbnails_->Find(record.path)) ++waiting;
  }
  return waiting;
}

// ---- Painting.

void PhotoGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // Limiting the loop to visible places also limits the thumbnail requests to them.
  const auto [first, last] = VisiblePlaces();
  for (int place = first; place < last; ++place) PaintCell(painter, place);
}

void PhotoGrid::PaintCell(QPainter& painter, int place) {
  const tagPhoto& record = RecordAt(place);
  const QRect cell = CellRect(place);
  const imaging::Size box = ThumbnailBox(settings_.viewSize);
  const QRect boxRect(cell.left() + kPadding, cell.top() + kPadding, box.width, box.height);
  const bool selected = (record.state & kPhotoStateSelected) != 0;
  if (selected) {
    painter.fillRect(cell.adjusted(2, 2, -2, -2), kSelectedFill);
    painter.setPen(kSelectedBorder);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence -3 to end on
    // the edge of the fill.
    painter.drawRect(cell.adjusted(2, 2, -3, -3));
  } else if (place == focus_ && hasFocus()) {
    painter.setPen(QPen(kSelectedBorder, 1, Qt::DotLine));
    painter.drawRect(cell.adjusted(2, 2, -3, -3));
  }

  // An image_id that names no kept picture falls through to the path.
  if (record.image_id > 0 && static_cast<std::size_t>(record.image_id) <= images_.size()) {
    const QImage& image = images_[static_cast<std::size_t>(record.image_id - 1)];
    QSize shown = image.size();
    // Pictures are only shrunk, never enlarged. One of 320 x 160 in a box of 160 x 120 becomes 160
    // x 80 and is centred with 20 free above and below.
    if (shown.width() > box.width || shown.height() > box.height) shown.scale(box.width, box.height, Qt::KeepAspectRatio);
    const QRect target(boxRect.left() + (box.width - shown.width()) / 2, boxRect.top() + (box.height - shown.height()) / 2,
                       shown.width(), shown.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, settings_.qualityHigh);
    painter.drawImage(target, image);
  } else if (!record.path.empty()) {
    const std::shared_ptr<const imaging::Thumbnail> thumbnail = thumbnails_->Find(record.path);
    if (thumbnail && thumbnail->width > 0) {
      // The image borrows the thumbnail's pixels, which the shared pointer keeps alive while
      // drawing. The row length is given because QImage would otherwise expect rows padded to 4
      // bytes.
      const QImage image(thumbnail->rgb.data(), thumbnail->width, thumbnail->height, thumbnail->width * 3,
                         QImage::Format_RGB888);
      painter.drawImage(QPoint(boxRect.left() + (box.width - thumbnail->width) / 2,
                               boxRect.top() + (box.height - thumbnail->height) / 2),
                        image);
    } else {
      // The waiting mark leaves an eighth free on each side, so a box of 160 x 120 shows a block
      // of 120 x 90.
      painter.fillRect(boxRect.adjusted(box.width / 8, box.height / 8, -box.width / 8, -box.height / 8), kWaiting);
      thumbnails_->Request(record.path);
    }
  }

  // The editor stands over this caption, so the old text is not drawn beneath it.
  if (place == editPlace_) return;
  const QRect captionRect(cell.left() + 2, boxRect.bottom() + 3, cell.width() - 4, fontMetrics().height());
  painter.setPen(kText);
  const QString caption = QString::fromStdU16String(record.caption);
  painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter,
                   fontMetrics().elidedText(caption, Qt::ElideMiddle, captionRect.width()));
}

// ---- Selection.

bool PhotoGrid::Selected(int place) const { return (RecordAt(place).state & kPhotoStateSelected) != 0; }

// Writes straight into the host's record and sends nothing; telling the host is left to the
// callers.
void PhotoGrid::SetSelected(int place, bool selected) {
  std::int32_t& state = RecordAt(place).state;
  state = selected ? (state | kPhotoStateSelected) : (state & ~kPhotoStateSelected);
}

// A plain click selects one record, Ctrl toggles it, and Shift takes the range from the anchor;
// with singleSelect each acts as a plain click. A place of -1 clears the selection unless Ctrl is
// held.
void PhotoGrid::SelectFrom(int place, Qt::KeyboardModifiers modifiers) {
  const int count = static_cast<int>(order_.size());
  std::vector<bool> before(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) before[static_cast<std::size_t>(i)] = Selected(i);
  const bool single = settings_.singleSelect;
  if (place < 0) {
    if (!(modifiers & Qt::ControlModifier)) {
      for (int i = 0; i < count; ++i) SetSelected(i, false);
    }
  } else if ((modifiers & Qt::ShiftModifier) && !single && anchor_ >= 0) {
    // anchor_ stays where it is, so further Shift clicks stretch from the same start. With the
    // anchor at 5, a click at 2 selects 2 to 5; Ctrl keeps what was selected outside.
    const auto [low, high] = std::minmax(anchor_, place);
    for (int i = 0; i < count; ++i) SetSelected(i, (i >= low && i <= high) || ((modifiers & Qt::ControlModifier) && Selected(i)));
  } else if ((modifiers & Qt::ControlModifier) && !single) {
    SetSelected(place, !Selected(place));
    anchor_ = place;
  } else {
    for (int i = 0; i < count; ++i) SetSelected(i, i == place);
    anchor_ = place;
  }
  viewport()->update();
  for (int i = 0; i < count; ++i) {
    if (before[static_cast<std::size_t>(i)] != Selected(i)) {
      // One message is sent however many records changed, and none if the selection is the same as
      // before. Returning at once means no record is read after the host has reacted.
      Send(PVM_LIST_SELECTED);
      return;
    }
  }
}

// A negative place is ignored, so the focus cannot be removed this way. The anchor is left to
// SelectFrom.
void PhotoGrid::SetFocusPlace(int place) {
  if (place == focus_ || place < 0) return;
  focus_ = place;
  EnsureVisible(place);
  viewport()->update();
  Send(PVM_FOCUS_CHANGED, static_cast<WPARAM>(IndexOf(place)));
}

// ---- Input.

void PhotoGrid::mousePressEvent(QMouseEvent* event) {
  // This goes out before setFocus because the host takes the focus on it; the next line then
  // brings the focus to the grid.
  Send(PVM_FOCUS_REQUEST);
  setFocus(Qt::MouseFocusReason);
  // An editor that held the focus has usually ended through its FocusOut event by now, and this
  // call then does nothing.
  FinishEdit(true);
  const int place = PlaceAt(event->position().toPoint());
  pressPoint_ = event->position().toPoint();
  pressPlace_ = place;
  if (event->button() == Qt::RightButton) {
    if (place < 0) {
      Send(PVM_HEADER_RIGHTCLICK);
      return;
    }
    SetFocusPlace(place);
    // A right click on a selected record keeps the whole selection, so the host's menu can apply
    // to all of it.
    if (!Selected(place)) SelectFrom(place, Qt::NoModifier);
    std::int32_t keys = 0;
    if (event->modifiers() & Qt::ShiftModifier) keys |= kQvKeyShift;
    if (event->modifiers() & Qt::ControlModifier) keys |= kQvKeyCtrl;
    if (event->modifiers() & Qt::AltModifier) keys |= kQvKeyAlt;
    const QvPhotoClick click{IndexOf(place), keys};
    Send(PVM_PHOTO_RIGHTCLICK, reinterpret_cast<WPARAM>(&click));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // A press on a selected record without modifiers may start a drag of the whole selection.
  if (place >= 0 && Selected(place) && event->modifiers() == Qt::NoModifier) {
    SetFocusPlace(place);
    return;
  }
  // The focus moves first, so the host hears of the new focus before the new selection.
  if (place >= 0) SetFocusPlace(place);
  SelectFrom(place, event->modifiers());
}

void PhotoGrid::mouseMoveEvent(QMouseEvent* event) {
  // pressPlace_ is -1 after a press on the empty area and once a drag has begun.
  if (!(event->buttons() & Qt::LeftButton) || pressPlace_ < 0 || !settings_.canDrag) return;
  if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
  // Must be reset before StartDrag, whose exec handles events until the drop; a further move could
  // otherwise begin a second drag.
  pressPlace_ = -1;
  StartDrag();
}

// The records are copied in shown order, so the drop receives them as the user sees them. Null
// means that nothing is selected.
std::unique_ptr<QMimeData> PhotoGrid::SelectionMimeData() const {
  std::vector<tagPhoto> dragged;
  for (int place = 0; place < static_cast<int>(order_.size()); ++place) {
    if (Selected(place)) dragged.push_back(RecordAt(place));
  }
  if (dragged.empty()) return nullptr;
  return std::make_unique<storyline::PhotoRecordsMimeData>(std::move(dragged));
}

void PhotoGrid::StartDrag() {
  std::unique_ptr<QMimeData> data = SelectionMimeData();
  if (!data) return;
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, hence the release; Qt deletes the drag object itself
  // when it is over.
  drag->setMimeData(data.release());
  drag->exec(Qt::CopyAction);
}

void PhotoGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const int place = PlaceAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || place < 0) return;
  Send(PVM_PHOTO_DBLCLICK, static_cast<WPARAM>(IndexOf(place)));
}

void PhotoGrid::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(order_.size());
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (modifiers & Qt::ControlModifier) {
    if (event->key() == Qt::Key_A && !settings_.singleSelect) {
      for (int i = 0; i < count; ++i) SetSelected(i, true);
      viewport()->update();
      Send(PVM_LIST_SELECTED);
      return;
    }
    // Leaves out Shift, Ctrl, Alt and the lock keys pressed by themselves. Other keys held with
    // Ctrl, arrows included, go to the host and move nothing here.
    if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock) {
      Send(PVM_ACCEL_KEY, static_cast<WPARAM>(event->key()));
      return;
    }
  }
  // With no records the upper bound count - 1 of the clamp below would be -1, under its lower
  // bound.
  if (count == 0) return;
  const int columns = Columns();
  // At least one row, so the page keys still move when the viewport is lower than a cell.
  const int rowsPerPage = std::max(1, viewport()->height() / CellSize().height());
  int target = focus_ < 0 ? 0 : focus_;
  switch (event->key()) {
    case Qt::Key_Left: target -= 1; break;
    case Qt::Key_Right: target += 1; break;
    case Qt::Key_Up: target -= columns; break;
    case Qt::Key_Down: target += columns; break;
    case Qt::Key_PageUp: target -= columns * rowsPerPage; break;
    case Qt::Key_PageDown: target += columns * rowsPerPage; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    case Qt::Key_F2:
      BeginEdit(focus_);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (focus_ >= 0) Send(PVM_PHOTO_DBLCLICK, static_cast<WPARAM>(IndexOf(focus_)));
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  // With 5 columns and 12 records, Down from place 8 aims at 13 and lands on 11, the last.
  target = std::clamp(target, 0, count - 1);
  SetFocusPlace(target);
  // The selection follows the focus; with Shift it stretches from the anchor instead.
  SelectFrom(target, modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
}

bool PhotoGrid::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip || !(settings_.showPhotoHint || settings_.hintLabel)) {
    return QAbstractScrollArea::viewportEvent(event);
  }
  const auto* help = static_cast<QHelpEvent*>(event);
  const int place = PlaceAt(help->pos());
  if (place < 0) {
    QToolTip::hideText();
    return true;
  }
  const tagPhoto& record = RecordAt(place);
  // The path is shown if showPhotoHint is set and the record has one; otherwise the caption is,
  // also when only hintLabel is set.
  const std::u16string& text = settings_.showPhotoHint && !record.path.empty() ? record.path : record.caption;
  QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), viewport());
  return true;
}

// ---- Caption editing in place.

void PhotoGrid::BeginEdit(int place) {
  if (settings_.noLabel || place < 0 || editor_) return;
  // The host is asked before anything changes, so a refusal leaves nothing to undo.
  if (Send(PVM_CAPTION_CHANGING, static_cast<WPARAM>(IndexOf(place))) != 0) return;
  // Must precede CellRect and the editor: scrolling moves the cell, and it would close an editor
  // already open.
  EnsureVisible(place);
  const QRect cell = CellRect(place);
  const imaging::Size box = ThumbnailBox(settings_.viewSize);
  editor_ = new QLineEdit(QString::fromStdU16String(RecordAt(place).caption), viewport());
  editor_->setGeometry(cell.left() + 2, cell.top() + kPadding + box.height + 1, cell.width() - 4,
                       fontMetrics().height() + 4);
  editor_->installEventFilter(this);
  editPlace_ = place;
  editor_->show();
  editor_->selectAll();
  editor_->setFocus();
  viewport()->update();
}

void PhotoGrid::FinishEdit(bool accept) {
  if (!editor_) return;
  QLineEdit* editor = editor_;
  const int place = editPlace_;
  // Both members are cleared first because hiding the editor or moving the focus raises FocusOut.
  // eventFilter then no longer recognises the editor, and the edit is not finished twice.
  editor_ = nullptr;
  editPlace_ = -1;
  const std::u16string text = editor->text().toStdU16String();
  // Its own event may be under way: it goes later, out of the viewport at once.
  editor->hide();
  editor->setParent(nullptr);
  editor->deleteLater();
  setFocus();
  viewport()->update();
  if (place < 0 || place >= static_cast<int>(order_.size())) return;
  const WPARAM index = static_cast<WPARAM>(IndexOf(place));
  if (!accept) {
    Send(PVM_EDIT_END);
    return;
  }
  // The text is a local copy that lives through the message. If the host returns 0, the record
  // keeps its old caption.
  if (Send(PVM_CAPTION_CHANGED, index, reinterpret_cast<LPARAM>(text.c_str())) == 0) return;
  RecordAt(place).caption = text;
  // Sent after the caption is stored, so the host finds the new text in the record. The shown
  // order stays as it was until the next Sort.
  Send(PVM_PHOTO_CHANGED, index, kQvChangedCaption);
}

bool PhotoGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      // Enter accepts and Escape cancels. Returning true consumes the key, so that Enter does not
      // also open the record.
      FinishEdit(key != Qt::Key_Escape);
      return true;
    }
  }
  // Leaving the editor, for instance by clicking elsewhere, accepts the text as Enter does.
  if (watched == editor_ && event->type() == QEvent::FocusOut) FinishEdit(true);
  return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace viewra
