/*
 * Paints a photo fitted into a fixed-size box with captions over it, and passes left-button mouse
 * events to callbacks. The picture is converted and its rectangle computed once, when it is set,
 * while the captions are read again at each paint, so a changed caption needs only a repaint.
 */
#include "photo_box.h"

#include <QMouseEvent>
#include <QPainter>

#include "image_show.h"
#include "platform/numbers.h"

namespace pavenna {

// Keeps the aspect ratio and centres the photo. In a 320x240 box, a 400x600 photo gets w = 160 and
// starts at x = 80; a 640x320 one gets h = 160 and starts at y = 40. An empty picture gives an
// empty rectangle.
QRect FittedRect(int width, int height, int boxWidth, int boxHeight) {
  if (width <= 0 || height <= 0) return {};
  if (static_cast<double>(boxWidth) / boxHeight > static_cast<double>(width) / height) {
    const int w = platform::RoundToInt(static_cast<double>(width) * boxHeight / height);
    return {(boxWidth - w) / 2, 0, w, boxHeight};
  }
  const int h = platform::RoundToInt(static_cast<double>(height) * boxWidth / width);
  return {0, (boxHeight - h) / 2, boxWidth, h};
}

FontPhotoBox::FontPhotoBox(QWidget* parent) : QWidget(parent) {
  setFixedSize(CaptionBox::kWidth, CaptionBox::kHeight);
  setCursor(Qt::ArrowCursor);
}

void FontPhotoBox::SetPicture(const Picture& picture) {
  image_ = ToQImage(picture);
  pictureRect_ = FittedRect(image_.width(), image_.height(), width(), height());
  update();
}

void FontPhotoBox::SetMouse(Mouse mouse) {
  mouse_ = std::move(mouse);
  // Tests the member because the parameter has just been moved from.
  setCursor(mouse_.down ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FontPhotoBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  if (!image_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect_, image_);
  }
  // Captions are optional; without them the photo stands alone.
  if (!captions_) return;
  for (const FontInfo& text : captions_->Texts()) {
    if (!text.visible) continue;
    // Sizes in pixels of the 320-pixel-wide box, as the movie sizes captions in its picture area.
    QFont font = CaptionFont(text.fontName, text.size, text.bold, text.italic);
    font.setUnderline(text.underline);
    font.setStrikeOut(text.strikeOut);
    painter.setFont(font);
    // 0x00BBGGRR
    painter.setPen(QColor(static_cast<int>(text.colour & 0xFF), static_cast<int>((text.colour >> 8) & 0xFF),
                          static_cast<int>((text.colour >> 16) & 0xFF)));
    DrawCaption(painter, text.x, text.y, text.text);
  }
}

void FontPhotoBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && mouse_.down) mouse_.down(event->position().toPoint().x(), event->position().toPoint().y());
}

void FontPhotoBox::mouseMoveEvent(QMouseEvent* event) {
  // A move event reports no button() of its own, so the held buttons are tested instead.
  if ((event->buttons() & Qt::LeftButton) && mouse_.move) {
    mouse_.move(event->position().toPoint().x(), event->position().toPoint().y());
    // Repaints at once so that whatever the callback moved follows the drag.
    update();
  }
}

void FontPhotoBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && mouse_.up) mouse_.up();
}

}  // namespace pavenna
