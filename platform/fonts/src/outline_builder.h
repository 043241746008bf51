#pragma once
// Turns the contours of a glyph, as font files hold them (on-curve points, quadratic control
// points with implied on-curve midpoints, cubic control pairs), into the polygons of line and
// quadratic-spline records of the native outline format. Cubic pieces are approximated by
// quadratic ones.

#include <span>

#include "fonts/font_source.h"

namespace fonts::detail {

enum class PointKind { On, Conic, Cubic };

struct ContourPoint {
  PointFx Point;
  PointKind Kind = PointKind::On;
};

// How far (in 16.16 units) a quadratic stand-in for a cubic piece may stray from it.
inline constexpr double kCubicTolerance = kFixedOne / 16.0;

// The polygons of the contours; contourEnds holds the index of each contour's last point, in
// ascending order. A contour of fewer than two points draws nothing and is left out. Throws
// FontError for a malformed contour (an end out of order or range, a cubic control point that is
// not one of a pair between on-curve points).
GlyphOutline BuildOutline(std::span<const ContourPoint> points, std::span<const int> contourEnds,
                          double cubicTolerance = kCubicTolerance);

// The widths of a glyph with that outline and advance: A the whole part of the leftmost x of its
// points (0 without points), B up to the rightmost x rounded up, C the rest of the advance.
AbcWidths WidthsOf(const GlyphOutline& outline, std::int32_t advance);

// The midpoint of two 16.16 values, rounded half to even in 16.16 units.
Fixed FixedMidpoint(Fixed a, Fixed b) noexcept;

}  // namespace fonts::detail
