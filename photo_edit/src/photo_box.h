#pragma once
// The caption box's widget (TFontPhotoBox): a 320 x 240 control that shows a picture fitted into
// it and paints the captions of a CaptionBox over it; the mouse is forwarded, so the caption
// dialog can drag the selected caption. The narration dialog uses it for the photo only.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

#include "caption_box.h"
#include "edit_history.h"

namespace pavenna {

class FontPhotoBox final : public QWidget {
  Q_OBJECT
 public:
  explicit FontPhotoBox(QWidget* parent = nullptr);

  // The picture (copied); an empty one shows the background only.
  void SetPicture(const Picture& picture);
  // The captions painted over the picture; null paints none. Not owned.
  void SetCaptions(const CaptionBox* captions) { captions_ = captions; update(); }
  void SetBackground(const QColor& colour) { background_ = colour; update(); }
  // Where the picture is drawn inside the box.
  QRect PictureRect() const { return pictureRect_; }
  // Mouse button down, move while down, up, in box pixels (the hand cursor shows they drag).
  struct Mouse {
    std::function<void(int, int)> down, move;
    std::function<void()> up;
  };
  void SetMouse(Mouse mouse);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage image_;
  QRect pictureRect_;
  const CaptionBox* captions_ = nullptr;
  QColor background_ = Qt::white;
  Mouse mouse_;
};

// The rectangle a width x height picture is drawn in inside a box of boxWidth x boxHeight: the
// full height when the box is relatively wider, else the full width, centred.
QRect FittedRect(int width, int height, int boxWidth, int boxHeight);

}  // namespace pavenna
