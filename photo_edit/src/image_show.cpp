/*
 * Paints the photo view with Qt and passes size, scroll and mouse input on to the model's
 * ViewGeometry, which decides what they mean. After a model change, Refresh converts the shown
 * picture once into image_, and paintEvent then scales the visible part of it. Mouse handlers send
 * widget coordinates to the geometry, and its reply goes through Answer, which sets the cursor,
 * grabs or releases the mouse and asks for a repaint. Scroll positions live in the geometry: the
 * two scroll bars report moves to it and are set from it in SyncScrollBars with their signals
 * blocked, so the two directions don't feed each other.
 */
#include "image_show.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstring>


namespace pavenna {
namespace {

constexpr int kBarThickness = 16;

Qt::CursorShape ShapeOf(CursorKind kind) {
  switch (kind) {
    case CursorKind::kCross: return Qt::CrossCursor;
    case CursorKind::kSizeNwSe: return Qt::SizeFDiagCursor;
    case CursorKind::kSizeNeSw: return Qt::SizeBDiagCursor;
    case CursorKind::kSizeWe: return Qt::SizeHorCursor;
    case CursorKind::kSizeNs: return Qt::SizeVerCursor;
    case CursorKind::kSizeAll: return Qt::SizeAllCursor;
    case CursorKind::kArrow: break;
  }
  return Qt::ArrowCursor;
}

// Rect excludes its right and bottom edges while QRect's corner points are included, hence the
// minus 1: left 10 and right 20 give columns 10 to 19, a width of 10.
QRect ToQRect(const Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// Red is in the lowest byte and blue in the third, so 0x0000FF is pure red. Higher bits are
// ignored.
QColor FromColourRef(std::uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

}  // namespace

QFont CaptionFont(const std::u16string& name, int pixelSize, bool bold, bool italic) {
  QFont font(QString::fromStdU16String(name.empty() ? std::u16string(u"Arial") : name));
  // QFont accepts only pixel sizes above zero, so a caption scaled down to nothing still gets a
  // font of 1 pixel.
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// drawText places text by its baseline, so the first one lies an ascent below top. The loop runs
// one step past the end to draw the last line, which has no line end after it. With "a", CR, LF,
// "b" the CR at 1 draws "a", the LF is skipped, start becomes 3, and k = 4 draws "b".
void DrawCaption(QPainter& painter, int left, int top, const std::u16string& text) {
  const QFontMetrics metrics(painter.font());
  int baseline = top + metrics.ascent();
  std::size_t start = 0;
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k < text.size() && text[k] != u'\r' && text[k] != u'\n') continue;
    painter.drawText(left, baseline, QString::fromStdU16String(text.substr(start, k - start)));
    baseline += metrics.height();
    if (k + 1 < text.size() && text[k] == u'\r' && text[k + 1] == u'\n') ++k;
    start = k + 1;
  }
}

QImage ToQImage(const Picture& picture) {
  if (picture.Empty()) return {};
  QImage image(picture.Width(), picture.Height(), QImage::Format_BGR888);
  const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
  // Copied row by row because QImage pads each scan line to a multiple of 4 bytes: a picture 5
  // pixels wide has 15 bytes of pixels in a 16 byte line.
  for (int y = 0; y < picture.Height(); ++y) std::memcpy(image.scanLine(y), picture.Row(y), rowBytes);
  return image;
}

ImageShow::ImageShow(EditPanelModel& model, QWidget* parent)
    : QWidget(parent), model_(model), horizontal_(new QScrollBar(Qt::Horizontal, this)), vertical_(new QScrollBar(Qt::Vertical, this)) {
  setMouseTracking(true);
  horizontal_->hide();
  vertical_->hide();
  // The view's own scroll requests: 1 pixel a line, 10 a page.
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    bar->setSingleStep(1);
    bar->setPageStep(10);
  }
  // valueChanged carries the bar's new absolute position whether an arrow, a page click or a drag
  // moved it, so each case can be sent as a thumb position.
  connect(horizontal_, &QScrollBar::valueChanged, this, [this](int value) {
    model_.View().OnScroll(ScrollBar::kHorizontal, ScrollCode::kThumbTrack, value);
    update();
  });
  connect(vertical_, &QScrollBar::valueChanged, this, [this](int value) {
    model_.View().OnScroll(ScrollBar::kVertical, ScrollCode::kThumbTrack, value);
    update();
  });
}

void ImageShow::Refresh() {
  // Converting copies every pixel, so it is done only when the model's counter has moved. Zooming
  // and selecting leave the counter alone and reuse image_.
  if (generation_ != model_.ShownGeneration()) {
    image_ = ToQImage(model_.Shown());
    generation_ = model_.ShownGeneration();
  }
  SyncScrollBars();
  setCursor(model_.View().CropMode() ? Qt::CrossCursor : Qt::ArrowCursor);
  update();
}

void ImageShow::SyncScrollBars() {
  const ViewGeometry& view = model_.View();
  const ScrollState& h = view.Scroll(ScrollBar::kHorizontal);
  const ScrollState& v = view.Scroll(ScrollBar::kVertical);
  // setRange and setValue emit valueChanged when they move the bar. Unblocked, a range that
  // shrinks would send a clamped old position back through OnScroll while the new one is still
  // being copied.
  const QSignalBlocker blockH(horizontal_);
  const QSignalBlocker blockV(vertical_);
  horizontal_->setVisible(h.shown);
  vertical_->setVisible(v.shown);
  // Each bar gives up its last 16 pixels when the other is shown, which leaves the corner free
  // instead of overlapping there.
  horizontal_->setGeometry(0, height() - kBarThickness, width() - (v.shown ? kBarThickness : 0), kBarThickness);
  vertical_->setGeometry(width() - kBarThickness, 0, kBarThickness, height() - (h.shown ? kBarThickness : 0));
  // The range is set before the value because setValue clamps to the range in force.
  horizontal_->setRange(0, h.MaxPosition());
  horizontal_->setPageStep(std::max(1, h.page));
  horizontal_->setValue(h.position);
  vertical_->setRange(0, v.MaxPosition());
  vertical_->setPageStep(std::max(1, v.page));
  vertical_->setValue(v.position);
}

void ImageShow::resizeEvent(QResizeEvent*) {
  // The geometry must have the new size before the bars are synced, as their ranges and visibility
  // are read from it.
  model_.View().Resize(width(), height());
  SyncScrollBars();
}

void ImageShow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  ViewGeometry& view = model_.View();
  if (!image_.isNull() && view.HasPicture()) {
    const Rect picture = view.PictureRect();
    // Only the visible part is drawn, scaled on the fly: no zoomed copy is ever made.
    const QRect target = QRect(QPoint(picture.left, picture.top), QPoint(picture.right - 1, picture.bottom - 1)) & rect();
    if (!target.isEmpty()) {
      // Image pixels per screen pixel. A 2000 pixel image shown 1000 wide with its left edge at
      // -300 has sx 2; the visible part starts at 0, so the source starts at (0 + 300) * 2 = 600.
      const double sx = static_cast<double>(image_.width()) / picture.Width();
      const double sy = static_cast<double>(image_.height()) / picture.Height();
      const QRectF source((target.left() - picture.left) * sx, (target.top() - picture.top) * sy, target.width() * sx,
                          target.height() * sy);
      painter.drawImage(QRectF(target), image_, source);
    }
    PaintSelection(painter);
  } else if (!model_.State().status.empty()) {
    painter.setPen(QColor(59, 80, 134));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdU16String(model_.State().status));
  }
  view.Painted();
  PaintCaptions(painter);
}

void ImageShow::PaintSelection(QPainter& painter) {
  const ViewGeometry& view = model_.View();
  Rect selection;
  if (!view.PaintedSelection(selection)) return;
  const QRect box = ToQRect(selection);
  // An ellipse is drawn as a dashed outline with no handles.
  if (view.Shape() == SelectionShape::kEllipse) {
    QPen dashed(Qt::black);
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
    return;
  }
  if (!view.Panning()) {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // drawRect with a pen 1 pixel wide covers one pixel more than the rectangle's width and
    // height, so the box is shrunk by one to stay inside the handle.
    for (const Rect& handle : view.Handles(selection)) painter.drawRect(ToQRect(handle).adjusted(0, 0, -1, -1));
  }
  painter.setBrush(Qt::NoBrush);
  // Dashes of 4 black and 4 white pixels.
  painter.setPen(QPen(Qt::white, 1));
  // The solid white frame comes first and the black dashes go over it, so the gaps show white and
  // the frame can be seen on dark and light photos alike.
  painter.drawRect(box);
  QPen dashed(Qt::black, 1);
  dashed.setDashPattern({4, 4});
  painter.setPen(dashed);
  painter.drawRect(box);
}

void ImageShow::PaintCaptions(QPainter& painter) {
  for (const PlacedCaption& caption : model_.View().PlacedCaptions()) {
    // The font must be set before DrawCaption, which takes its ascent and line height from the
    // painter's current font.
    painter.setFont(CaptionFont(caption.item->fontName, caption.pixelSize, caption.item->bold, caption.item->italic));
    painter.setPen(FromColourRef(caption.item->colour));
    DrawCaption(painter, caption.x, caption.y, caption.item->text);
  }
}

void ImageShow::Answer(const ViewGeometry::MouseAnswer& answer) {
  if (!answer.handled) return;
  setCursor(ShapeOf(answer.cursor));
  // With the mouse grabbed, a drag that leaves the view still sends its moves and its release
  // here.
  if (answer.capture) grabMouse();
  if (answer.release) releaseMouse();
  if (answer.repaint) {
    SyncScrollBars();
    update();
  }
}

void ImageShow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  Answer(model_.View().ButtonDown(at.x(), at.y()));
}

void ImageShow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Mouse tracking is on, so moves also arrive with no button held; the flag lets the geometry
  // tell hovering from dragging.
  Answer(model_.View().MouseMove(at.x(), at.y(), (event->buttons() & Qt::LeftButton) != 0));
}

void ImageShow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPoint at = event->position().toPoint();
  Answer(model_.View().ButtonUp(at.x(), at.y()));
}

}  // namespace pavenna
