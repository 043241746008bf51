/*
 * Builds a window outline as a cross of two rectangles plus four corner ellipses.
 */
#include "window_shape.h"

namespace tvr {

QRegion RoundedWindowRegion(QSize size) {
  const int w = size.width();
  const int h = size.height();
  // A side of 20 or less has no room for two corners, so the plain rectangle is returned, with
  // negative sizes taken as zero.
  if (w <= kCornerEllipse || h <= kCornerEllipse) return QRegion(0, 0, std::max(w, 0), std::max(h, 0));
  const int r = kCornerEllipse / 2;
  QRegion region(r, 0, w - 2 * r, h);
  region += QRegion(0, r, w, h - 2 * r);
  for (const QPoint corner : {QPoint(0, 0), QPoint(w - kCornerEllipse, 0), QPoint(0, h - kCornerEllipse),
                              QPoint(w - kCornerEllipse, h - kCornerEllipse)})
    region += QRegion(corner.x(), corner.y(), kCornerEllipse, kCornerEllipse, QRegion::Ellipse);
  return region;
}

}  // namespace tvr
