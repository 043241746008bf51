/*
 * Draws the storyline as a horizontally scrolling strip and turns mouse, wheel, key and drop input
 * into calls on the storyline. The canvas reads the clips from the storyline and keeps only view
 * state: the scale, the drag in progress, the drop gap and the thumbnails being waited for. Edits
 * go to the storyline, which reports back through the view callbacks; these resize and repaint the
 * canvas. Thumbnails are loaded in the background, and each arrival is queued to the canvas's
 * thread, where it causes a repaint and may advance the load progress. The surrounding scroll area
 * owns the storyline and supplies the viewport width.
 */
#include "storyline_widget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ostrana/ostrana.h"
#include "platform/text.h"
#include "timeline/photo_drag.h"

namespace storyline {
namespace {

const QColor kBackground(0xF2, 0xF3, 0xF6);
const QColor kRulerText(0x6B, 0x72, 0x80);
const QColor kPhotoFill(0xFF, 0xFF, 0xFF);
const QColor kPhotoBorder(0x9A, 0xA3, 0xB2);
const QColor kTransitionFill(0xFD, 0xE9, 0xC8);
const QColor kTransitionBorder(0xD0, 0x8A, 0x1C);
const QColor kSelectedFill(0xDD, 0xE8, 0xFB);
const QColor kSelectedBorder(0x2F, 0x6F, 0xD6);
const QColor kWaiting(0xD9, 0xDC, 0xE2);
const QColor kNarration(0xE0, 0x7B, 0x1F);
const QColor kText(0x30, 0x33, 0x3A);

// The picture files a file manager may drop (the browse page lists the same).
bool IsPictureFile(const QString& path) {
  // The suffix is lower-cased before the lookup, so entries here must be lower case and without a
  // dot.
  static const QStringList kSuffixes{"bmp", "dib", "jpg", "jpeg", "jpe", "jfif", "tif", "tiff", "png"};
  return kSuffixes.contains(QFileInfo(path).suffix().toLower());
}

std::vector<tagPhoto> RecordsOf(const QMimeData* data) {
  // A drag that carries photo records as this C++ type is read directly; other data is read as a
  // list of file URLs.
  if (const auto* records = dynamic_cast<const PhotoRecordsMimeData*>(data)) return records->Records();
  std::vector<tagPhoto> records;
  for (const QUrl& url : data->urls()) {
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !IsPictureFile(path)) continue;
    tagPhoto record;
    // Counts only the accepted files, so the indexes have no holes where a URL was skipped.
    record.index = static_cast<std::int32_t>(records.size());
    record.path = path.toStdU16String();
    record.caption = QFileInfo(path).fileName().toStdU16String();
    record.state = kPhotoStateSelected;
    record.kind = kPhotoKindPhoto;
    records.push_back(std::move(record));
  }
  return records;
}

// Answers from the format and the URLs alone, without building records, because it runs on every
// drag move.
bool CanDrop(const QMimeData* data) {
  if (data->hasFormat(kPhotoRecordsMime)) return true;
  const QList<QUrl> urls = data->urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return IsPictureFile(url.toLocalFile()); });
}

QRect ToRect(const Box& box) { return {box.x, box.y, box.width, box.height}; }

QString FileStem(const std::u16string& path) { return QFileInfo(QString::fromStdU16String(path)).completeBaseName(); }

// The widget's font at a point size.
QFont SizedFont(const QFont& base, double points, bool bold = false) {
  QFont font = base;
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// A label every so many seconds that labels stay readable.
int LabelStep(double scale) {
  for (int step : {1, 2, 5, 10, 15, 30, 60, 120, 300}) {
    // At scale 16, steps 1 and 2 give 16 and 32 pixels, too little, so 5 is taken with 80. At
    // scale 4 the first step that fits is 15, with 60 pixels.
    if (step * scale >= 48) return step;
  }
  return 600;
}

}  // namespace

// ---- Canvas.

StorylineCanvas::StorylineCanvas(Storyline& storyline, QScrollArea& scroller)
    : storyline_(storyline),
      scroller_(scroller),
      thumbnails_(
          {},
          [this](const std::u16string& path, std::shared_ptr<const imaging::Thumbnail>) {
            // A worker thread: the canvas hears of it on its own thread, unless it is gone by then.
            QMetaObject::invokeMethod(this, [this, path] { ThumbnailArrived(path); }, Qt::QueuedConnection);
          },
          [](const std::string& line) { QVLog(platform::ToUtf16(line).c_str()); }) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  // Without tracking, moves would arrive only while a button is down, and the cursor could not
  // change over an edge.
  setMouseTracking(true);
  setFixedHeight(StorylineLayout::kHeight);
  // These callbacks capture this canvas, so they may stay installed only while it exists; the
  // destructor replaces them with an empty view.
  storyline_.SetView({.clipsChanged = [this] { ClipsChanged(); },
                      .prefetch = [this](std::vector<std::u16string> paths) { Prefetch(std::move(paths)); },
                      .refreshed = [this] { ClipsChanged(); }});
}

StorylineCanvas::~StorylineCanvas() { storyline_.SetView({}); }

void StorylineCanvas::ClipsChanged() {
  // At least as wide as the viewport, so that the empty space to the right of the last clip still
  // takes clicks and drops.
  const int width = std::max(layout_.Width(storyline_.Clips()), scroller_.viewport()->width());
  if (width != this->width()) setFixedWidth(width);
  update();
}

void StorylineCanvas::SetPictureSource(TimelinePictureSource source) {
  pictureSource_ = std::move(source);
  update();
}

void StorylineCanvas::Prefetch(std::vector<std::u16string> paths) {
  // A new batch starts only when nothing is awaited. Paths added earlier than that enlarge the
  // running batch, so its percentage can fall: 2 of 4 done is 50, and 4 more paths make it 2 of 8,
  // or 25.
  if (pending_.empty()) {
    batchSize_ = 0;
    reportedPercent_ = -1;
  }
  for (std::u16string& path : paths) {
    // Cached paths and paths already awaited are not counted again; a second count would have no
    // arrival of its own to match it.
    if (thumbnails_.Find(path) || !pending_.insert(path).second) continue;
    ++batchSize_;
    thumbnails_.Request(path);
  }
}

void StorylineCanvas::ThumbnailArrived(const std::u16string& path) {
  update();
  // Thumbnails requested while painting arrive here too. They are not in pending_ unless also
  // prefetched, so they cause a repaint but no progress report.
  if (pending_.erase(path) == 0 || batchSize_ == 0) return;
  // Truncated to whole percent: a batch of three reports 33, 66 and 100. batchSize_ may be cleared
  // only after this division.
  const int percent = static_cast<int>((batchSize_ - pending_.size()) * 100 / batchSize_);
  if (pending_.empty()) batchSize_ = 0;
  // In a large batch several arrivals share one percentage, which is reported once. Prefetch
  // resets the remembered value to -1, so the next batch can report the same numbers again.
  if (percent == reportedPercent_) return;
  reportedPercent_ = percent;
  storyline_.ReportLoadProgress(percent);
}

// ---- Painting.

void StorylineCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect area = event->rect();
  painter.fillRect(area, kBackground);
  PaintRuler(painter, area);
  const StorylineClips& clips = storyline_.Clips();
  const std::vector<Box> boxes = layout_.Boxes(clips);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Besides saving drawing, this keeps clips outside the repainted area from requesting their
    // thumbnails, which PaintPhoto does on a cache miss.
    if (!ToRect(boxes[i]).intersects(area)) continue;
    const Clip& clip = clips.All()[i];
    if (clip.IsPhoto()) {
      PaintPhoto(painter, clip, boxes[i]);
    } else {
      PaintTransition(painter, clip, boxes[i]);
    }
  }
  // The clips may change while the drag is under way, so the index is checked before it is used on
  // the boxes.
  if (drag_.kind == Drag::Kind::Resize && clips.ValidIndex(drag_.index)) {
    Box ghost = boxes[static_cast<std::size_t>(drag_.index)];
    const Clip& clip = clips.At(drag_.index);
    // ResizedValue gives an end time for a photo but a length for a transition, so the
    // transition's begin is added.
    const double end = clip.IsPhoto() ? ResizedValue() : clip.begin + ResizedValue();
    // Keeps the ghost visible when the edge is dragged to or past the clip's start.
    ghost.width = std::max(2, layout_.XOf(end) - ghost.x);
    painter.setPen(QPen(kSelectedBorder, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(ToRect(ghost));
  }
  if (drag_.kind == Drag::Kind::Move) PaintGapMark(painter, drag_.gap);
  if (dropGap_ >= 0) PaintGapMark(painter, dropGap_);
}

void StorylineCanvas::PaintRuler(QPainter& painter, const QRect& area) const {
  const int step = LabelStep(layout_.Scale());
  // Starts one step early because a label is drawn to the right of its tick and can reach into the
  // area from outside it.
  const int first = std::max(0, static_cast<int>(layout_.SecondsAt(area.left())) - step);
  const int last = static_cast<int>(layout_.SecondsAt(area.right())) + 1;
  painter.setFont(SizedFont(font(), 7));
  // Rounding down to a multiple of the step is enough to include the label before: with step 5, 13
  // becomes 10.
  for (int second = first - first % step; second <= last; ++second) {
    const int x = layout_.XOf(second);
    const bool labelled = second % step == 0;
    // Below 6 pixels per second the ticks between labels would run together, so only the labelled
    // ones are drawn.
    if (!labelled && layout_.Scale() < 6) continue;
    painter.setPen(kRulerText);
    painter.drawLine(x, StorylineLayout::kRulerHeight - (labelled ? 5 : 2), x, StorylineLayout::kRulerHeight);
    if (labelled) {
      const QString text = QString("%1:%2").arg(second / 60).arg(second % 60, 2, 10, QChar('0'));
      painter.drawText(QRect(x + 2, 0, 60, StorylineLayout::kRulerHeight - 2), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
  }
}

void StorylineCanvas::PaintPhoto(QPainter& painter, const Clip& clip, const Box& box) {
  const QRect rect = ToRect(box);
  painter.setPen(QPen(clip.selected ? kSelectedBorder : kPhotoBorder, clip.selected ? 2 : 1));
  painter.setBrush(clip.selected ? kSelectedFill : kPhotoFill);
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  const QRect inner = rect.adjusted(3, 3, -3, -3);
  // A box of the narrowest width, 6 pixels, has no room inside the 3-pixel borders and shows only
  // its frame.
  if (inner.width() <= 0) return;

  // The thumbnail at the left, as much of it as the clip shows.
  int thumbWidth = inner.height() * 4 / 3;
  // An edited photo shows as edited: its thumbnail is cached under the key of its edits.
  TimelineEditedPicture edited;
  if (pictureSource_ && clip.element) edited = pictureSource_(clip.element);
  const std::u16string& key = edited.key.empty() ? clip.name : edited.key;
  const std::shared_ptr<const imaging::Thumbnail> thumbnail = thumbnails_.Find(key);
  if (thumbnail && thumbnail->height > 0) {
    thumbWidth = inner.height() * thumbnail->width / thumbnail->height;
    // QImage uses the thumbnail's bytes without copying them, so the shared pointer must live
    // until the drawing is done. The row length is passed because the rows are packed, while
    // QImage would otherwise expect them aligned to 4 bytes.
    const QImage image(thumbnail->rgb.data(), thumbnail->width, thumbnail->height, thumbnail->width * 3,
                       QImage::Format_RGB888);
    const int shown = std::min(thumbWidth, inner.width());
    // Crops instead of squeezing: if the scaled thumbnail is 48 pixels wide and 24 fit, the left
    // half of the picture is drawn at its normal proportions.
    const QRectF source(0, 0, static_cast<double>(thumbnail->width) * shown / thumbWidth, thumbnail->height);
    painter.drawImage(QRectF(inner.left(), inner.top(), shown, inner.height()), image, source);
  } else {
    // The request bypasses pending_, so it does not count as load progress; its arrival repaints
    // the canvas, and the next paint finds the picture in the cache.
    if (edited.key.empty()) thumbnails_.Request(clip.name);
    else thumbnails_.Request(edited.key, std::move(edited.make));
    painter.fillRect(QRect(inner.left(), inner.top(), std::min(thumbWidth, inner.width()), inner.height()), kWaiting);
  }

  // The file name and length beside it.
  const QRect text(inner.left() + thumbWidth + 4, inner.top(), inner.width() - thumbWidth - 4, inner.height());
  if (text.width() > 24) {
    const QFont small = SizedFont(font(), 7.5);
    painter.setFont(small);
    painter.setPen(kText);
    const QFontMetrics metrics(small);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(FileStem(clip.name), Qt::ElideRight, text.width()));
    painter.setPen(kRulerText);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, QString::number(clip.Length(), 'f', 1) + " s");
  }

  // The narration mark.
  if (clip.narrated) {
    const QString label = QString::fromUtf16(u"\u266A ") + QString::number(clip.narrationLength) + "s";
    const QFont bold = SizedFont(font(), 7, true);
    painter.setFont(bold);
    const int width = QFontMetrics(bold).horizontalAdvance(label) + 8;
    // QRect's right and bottom are inclusive, hence the + 1 and the 13 for a height of 14: the
    // badge ends flush with the inner corner.
    const QRect badge(inner.right() - width + 1, inner.bottom() - 13, width, 14);
    // A badge wider than the inner area is left out altogether, not cut off.
    if (badge.left() >= inner.left()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(kNarration);
      painter.drawRoundedRect(badge, 4, 4);
      painter.setPen(Qt::white);
      painter.drawText(badge, Qt::AlignCenter, label);
    }
  }
}

void StorylineCanvas::PaintTransition(QPainter& painter, const Clip& clip, const Box& box) const {
  const QRect rect = ToRect(box);
  painter.setPen(QPen(clip.selected ? kSelectedBorder : kTransitionBorder, clip.selected ? 2 : 1));
  painter.setBrush(clip.selected ? kSelectedFill : kTransitionFill);
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  // Two triangles meeting in the middle: one picture giving way to the next.
  const int size = rect.height() - 8;
  // With a transition row of 18 pixels the icon is 10 wide, so clips narrower than 16 show no icon
  // and no text.
  if (rect.width() < size + 6) return;
  const QPointF origin(rect.left() + 4, rect.top() + 4);
  QPainterPath icon;
  icon.moveTo(origin);
  icon.lineTo(origin + QPointF(size, size));
  icon.lineTo(origin + QPointF(size, 0));
  icon.lineTo(origin + QPointF(0, size));
  icon.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(kTransitionBorder);
  painter.drawPath(icon);
  const QRect text = rect.adjusted(size + 8, 0, -3, 0);
  if (text.width() > 16) {
    const QFont small = SizedFont(font(), 7);
    painter.setFont(small);
    painter.setPen(kText);
    const QString id = QString::fromStdU16String(clip.name2.empty() ? clip.name : clip.name2);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(small).elidedText(id, Qt::ElideRight, text.width()));
  }
}

void StorylineCanvas::PaintGapMark(QPainter& painter, int gap) const {
  const int x = layout_.GapX(storyline_.Clips(), gap);
  painter.setPen(QPen(kSelectedBorder, 3));
  painter.drawLine(x, StorylineLayout::kUpperRow - 1, x, StorylineLayout::kHeight - 1);
}

// ---- Input.

double StorylineCanvas::ResizedValue() const {
  const StorylineClips& clips = storyline_.Clips();
  if (!clips.ValidIndex(drag_.index)) return 0.0;
  const Clip& clip = clips.At(drag_.index);
  // Both points are in canvas coordinates, so scrolling during the drag does not distort the
  // distance.
  const double moved = (drag_.now.x() - drag_.start.x()) / layout_.Scale();
  const double value = (clip.IsPhoto() ? clip.end : clip.Length()) + moved;
  // At scale 16, dragging the end of a photo from 6.0 s by 40 pixels adds 2.5 and gives 8.5. A
  // transition of 2.0 s dragged by 20 pixels gives 3.25, rounded to 3.3.
  return std::round(value * 10.0) / 10.0;  // tenths of a second
}

void StorylineCanvas::ScrollToShow(int x) { scroller_.ensureVisible(x, height() / 2, 40, 0); }

void StorylineCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  const StorylineClips& clips = storyline_.Clips();
  // Edges are tested before clips because a grip overlaps the clip itself and perhaps its
  // neighbour. Pressing an edge starts a resize and leaves the selection alone.
  const int edge = layout_.EdgeAt(clips, pos.x(), pos.y());
  if (edge >= 0) {
    drag_ = {Drag::Kind::Resize, edge, -1, pos, pos, -1};
    return;
  }
  const int index = layout_.ClipAt(clips, pos.x(), pos.y());
  SelectMode mode = SelectMode::Only;
  // Control wins when Shift is held as well.
  if (event->modifiers() & Qt::ControlModifier) {
    mode = SelectMode::Toggle;
  } else if (event->modifiers() & Qt::ShiftModifier) {
    mode = SelectMode::Range;
  }
  storyline_.Click(index, mode);
  // The receivers of the click may have changed the clips: look again.
  if (mode == SelectMode::Only && index >= 0 && layout_.ClipAt(clips, pos.x(), pos.y()) == index &&
      clips.At(index).IsPhoto()) {
    // Only a plain click on a photo can lead to a move. The photo number is kept beside the clip
    // index because MovePhoto counts photos, not clips.
    drag_ = {Drag::Kind::PendingMove, index, clips.PhotoNumber(index), pos, pos, -1};
  }
}

void StorylineCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  switch (drag_.kind) {
    case Drag::Kind::None:
      setCursor(layout_.EdgeAt(storyline_.Clips(), pos.x(), pos.y()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
      return;
    case Drag::Kind::Resize:
      drag_.now = pos;
      break;
    case Drag::Kind::PendingMove:
      // Until the pointer has gone the platform's drag distance, this is still a click, so a
      // slight tremble does not move the photo.
      if ((pos - drag_.start).manhattanLength() < QApplication::startDragDistance()) return;
      drag_.kind = Drag::Kind::Move;
      // The event that crosses the threshold also sets the position and gap, so a drag in the Move
      // state has a valid gap from the start.
      [[fallthrough]];
    case Drag::Kind::Move:
      drag_.now = pos;
      drag_.gap = layout_.GapAt(storyline_.Clips(), pos.x());
      break;
  }
  ScrollToShow(pos.x());
  update();
}

void StorylineCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  drag_.now = event->position().toPoint();
  const Drag drag = drag_;
  // Must be worked out before drag_ is cleared, since ResizedValue reads it. The drag is then
  // ended before the storyline is called, so repaints caused by the edit show no ghost or gap
  // mark.
  const double resized = ResizedValue();
  drag_ = Drag{};
  update();
  // Pressing and releasing an edge at the same point changes nothing; otherwise rounding to tenths
  // could alter the length.
  if (drag.kind == Drag::Kind::Resize && drag.now != drag.start) {
    storyline_.ResizeClip(drag.index, resized);
  } else if (drag.kind == Drag::Kind::Move) {
    storyline_.MovePhoto(drag.photo, drag.gap);
  }
}

void StorylineCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // QWidget's own handler would treat this as another press. Not calling it means the second press
  // neither repeats Click nor starts a drag.
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  storyline_.DoubleClick(layout_.ClipAt(storyline_.Clips(), pos.x(), pos.y()));
}

void StorylineCanvas::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    storyline_.DeleteSelected();
    return;
  }
  QWidget::keyPressEvent(event);
}

void StorylineCanvas::wheelEvent(QWheelEvent* event) {
  // Falls back to the horizontal angle for wheels and touchpads that report only sideways
  // movement.
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (event->modifiers() & Qt::ControlModifier) {
    // Zoom around the pointer.
    const int x = static_cast<int>(event->position().x());
    // Taken at the old scale, before SetScale, to know which moment has to stay under the pointer.
    const double seconds = layout_.SecondsAt(x);
    // The two factors are inverse, so one notch in and one out restore the scale unless a limit
    // was reached.
    layout_.SetScale(layout_.Scale() * (delta > 0 ? 1.25 : 0.8));
    // Resizes the canvas first, because the scroll bar clamps its value to a range that follows
    // the canvas width.
    ClipsChanged();
    QScrollBar* bar = scroller_.horizontalScrollBar();
    // With the pointer at 488 and scale 16 the moment is 30 s; at scale 20 it lies at 608, so the
    // view scrolls on by 120.
    bar->setValue(bar->value() + layout_.XOf(seconds) - x);
  } else {
    QScrollBar* bar = scroller_.horizontalScrollBar();
    // An ordinary notch of 120 scrolls 60 pixels; turning the wheel up goes left, towards the
    // start.
    bar->setValue(bar->value() - delta / 2);
  }
  event->accept();
}

bool StorylineCanvas::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  // The whole name of the clip under the pointer: clips are often too narrow to show it.
  const auto* help = static_cast<QHelpEvent*>(event);
  const StorylineClips& clips = storyline_.Clips();
  const int index = layout_.ClipAt(clips, help->pos().x(), help->pos().y());
  if (index < 0) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  const Clip& clip = clips.At(index);
  QString text = QString::fromStdU16String(clip.IsPhoto() || clip.name2.empty() ? clip.name : clip.name2);
  text += QString(" (%1 s)").arg(clip.Length(), 0, 'f', 1);
  QToolTip::showText(help->globalPos(), text, this);
  return true;
}

void StorylineCanvas::dragEnterEvent(QDragEnterEvent* event) {
  // An enter event that is not accepted makes Qt withhold the later move and drop events for this
  // drag.
  if (!CanDrop(event->mimeData())) return;
  dropGap_ = layout_.GapAt(storyline_.Clips(), static_cast<int>(event->position().x()));
  event->acceptProposedAction();
  update();
}

void StorylineCanvas::dragMoveEvent(QDragMoveEvent* event) {
  if (!CanDrop(event->mimeData())) return;
  dropGap_ = layout_.GapAt(storyline_.Clips(), static_cast<int>(event->position().x()));
  event->acceptProposedAction();
  update();
}

void StorylineCanvas::dragLeaveEvent(QDragLeaveEvent*) {
  dropGap_ = -1;
  update();
}

void StorylineCanvas::dropEvent(QDropEvent* event) {
  dropGap_ = -1;
  update();
  const std::vector<tagPhoto> records = RecordsOf(event->mimeData());
  if (records.empty()) return;
  std::vector<const tagPhoto*> pointers;
  // The pointers lead into records, which must not grow from here on and lives until Drop has
  // returned.
  for (const tagPhoto& record : records) pointers.push_back(&record);
  event->acceptProposedAction();
  // The gap is taken afresh from the drop position, as dropGap_ has already been cleared to remove
  // the mark.
  storyline_.Drop(pointers, layout_.GapAt(storyline_.Clips(), static_cast<int>(event->position().x())));
}

// ---- The scrolling strip.

StorylineWidget::StorylineWidget(QWidget* parent) : QScrollArea(parent) {
  canvas_ = new StorylineCanvas(storyline_, *this);
  setWidget(canvas_);
  // The canvas fixes its own size in ClipsChanged, so the scroll area must not stretch it.
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  setPalette(colours);
  viewport()->setBackgroundRole(QPalette::Window);
  setFocusProxy(canvas_);
  setMinimumHeight(StorylineLayout::kHeight);
  canvas_->ClipsChanged();
}

StorylineWidget::~StorylineWidget() {
  // The canvas goes first: it uses the storyline, a member that dies before the scroll area.
  delete takeWidget();
}

void StorylineWidget::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The canvas is never narrower than the viewport, so a new viewport width can call for a new
  // canvas width even though no clip changed.
  canvas_->ClipsChanged();
}

}  // namespace storyline
