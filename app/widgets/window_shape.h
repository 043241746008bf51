#pragma once
// The main window's outline: its client rectangle with corners curved by a 20 x 20 ellipse, set
// again on every resize.

#include <QRegion>
#include <QSize>

namespace tvr {

inline constexpr int kCornerEllipse = 20;

QRegion RoundedWindowRegion(QSize size);

}  // namespace tvr
