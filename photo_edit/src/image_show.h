#pragma once
// The photo view: paints the visible part of the shown picture at the view's zoom (never a
// zoomed copy), the crop selection and the caption overlay, and forwards size, scroll bars and
// mouse to the view geometry.

#include <QFont>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

#include "panel_model.h"

class QPainter;
class QScrollBar;

namespace pavenna {

class ImageShow final : public QWidget {
  Q_OBJECT
 public:
  ImageShow(EditPanelModel& model, QWidget* parent);
  // Syncs the scroll bars and the picture with the model and repaints.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Answer(const ViewGeometry::MouseAnswer& answer);
  void SyncScrollBars();
  void PaintSelection(QPainter& painter);
  void PaintCaptions(QPainter& painter);

  EditPanelModel& model_;
  QScrollBar* horizontal_;
  QScrollBar* vertical_;
  QImage image_;  // the shown picture in the display's format, unscaled
  std::uint64_t generation_ = ~std::uint64_t{0};
};

// A picture as a QImage (one unscaled copy, rows top-down).
QImage ToQImage(const Picture& picture);

// A caption as the slide show draws it: the font's em is pixelSize pixels (the movie sizes its
// caption fonts in pixels), the first line's top at top, each line a font height below the one
// before (CR LF, CR and LF end lines).
QFont CaptionFont(const std::u16string& name, int pixelSize, bool bold, bool italic);
void DrawCaption(QPainter& painter, int left, int top, const std::u16string& text);

}  // namespace pavenna
