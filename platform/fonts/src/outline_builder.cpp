/*
 * Cuts a flat list of glyph points into contours, draws each as a closed polygon of line and
 * quadratic spline records, and measures the result. BuildOutline checks the contour ends and
 * hands each slice to BuildPolygon, which picks an on-curve start and holds back control points
 * until the next on-curve point says how to draw them. PolygonWriter keeps the polygon and the
 * current point, which its drawing calls move on, so they must come in contour order.
 */
#include "outline_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/numbers.h"

namespace fonts::detail {

namespace {

struct Vec {
  double x, y;
};
Vec ToVec(PointFx p) { return {static_cast<double>(p.X), static_cast<double>(p.Y)}; }
PointFx ToPoint(Vec v) { return {platform::RoundToInt(v.x), platform::RoundToInt(v.y)}; }
Vec Lerp(Vec a, Vec b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The polygon being built for one contour.
class PolygonWriter {
 public:
  explicit PolygonWriter(PointFx start) : current_(start) { polygon_.Start = start; }

  // Consecutive lines share one record; a new one begins only at the start or after a spline. A
  // point equal to the current one adds nothing, so closing a contour that already ends at its
  // start leaves no zero-length line.
  void LineTo(PointFx to) {
    if (to == current_) return;
    if (polygon_.Curves.empty() || polygon_.Curves.back().Type != CurveType::Line) {
      polygon_.Curves.push_back({CurveType::Line, {}});
    }
    polygon_.Curves.back().Points.push_back(to);
    current_ = to;
  }

  // Control points with implied midpoints between them, then the on-curve end.
  void QSplineTo(std::vector<PointFx> controls, PointFx to) {
    controls.push_back(to);
    polygon_.Curves.push_back({CurveType::QSpline, std::move(controls)});
    current_ = to;
  }

  // A cubic piece as quadratic ones: each cubic part of parameter length 1/n stands in for the
  // quadratic whose control point is (3 (c1 + c2) - p0 - p3) / 4; its distance from the cubic is
  // at most |p3 - 3 c2 + 3 c1 - p0| * sqrt(3) / 36, which falls with n^3.
  void CubicTo(PointFx c1, PointFx c2, PointFx to, double tolerance) {
    // Taken before the loop below, because QSplineTo moves current_ with every piece.
    const Vec p0 = ToVec(current_), q1 = ToVec(c1), q2 = ToVec(c2), p3 = ToVec(to);
    const double dx = p3.x - 3 * q2.x + 3 * q1.x - p0.x;
    const double dy = p3.y - 3 * q2.y + 3 * q1.y - p0.y;
    const double error = std::hypot(dx, dy) * std::sqrt(3.0) / 36.0;
    // The error falls with n^3, so n is the cube root of error over tolerance, rounded up: an
    // error of 10 tolerances gives 2.15, hence 3 pieces. Beyond 64^3 tolerances the cap of 64 wins
    // over the tolerance.
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::cbrt(error / tolerance))), 1, 64);
    const auto at = [&](double t) {
      const Vec a = Lerp(p0, q1, t), b = Lerp(q1, q2, t), c = Lerp(q2, p3, t);
      return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
    };
    const auto slope = [&](double t) {  // the derivative divided by 3
      const Vec a = Lerp(p0, q1, t), b = Lerp(q1, q2, t), c = Lerp(q2, p3, t);
      const Vec d = Lerp(a, b, t), e = Lerp(b, c, t);
      return Vec{e.x - d.x, e.y - d.y};
    };
    for (int i = 0; i < pieces; ++i) {
      const double t0 = static_cast<double>(i) / pieces, t1 = static_cast<double>(i + 1) / pieces;
      const double h = t1 - t0;
      const Vec s0 = at(t0), s3 = at(t1), d0 = slope(t0), d1 = slope(t1);
      // The piece's own cubic control points lie a third of the derivative times h from its ends;
      // slope already holds that third.
      const Vec s1{s0.x + h * d0.x, s0.y + h * d0.y};
      const Vec s2{s3.x - h * d1.x, s3.y - h * d1.y};
      const Vec control{(3 * (s1.x + s2.x) - s0.x - s3.x) / 4, (3 * (s1.y + s2.y) - s0.y - s3.y) / 4};
      // The last piece ends at the given point itself, not at a rounded evaluation, so the next
      // segment starts from the exact coordinate.
      const PointFx end = i + 1 == pieces ? to : ToPoint(s3);
      QSplineTo({ToPoint(control)}, end);
    }
  }

  PointFx Current() const noexcept { return current_; }
  OutlinePolygon Take() { return std::move(polygon_); }

 private:
  OutlinePolygon polygon_;
  PointFx current_;
};

OutlinePolygon BuildPolygon(std::span<const ContourPoint> contour, double tolerance) {
  // front() and back() need a non-empty contour; BuildOutline passes at least two points.
  const ContourPoint& first = contour.front();
  const ContourPoint& last = contour.back();
  // The polygon starts at an on-curve point: the first, else the last, else the implied one
  // between the last and the first control point.
  std::span<const ContourPoint> walk;
  PointFx start;
  if (first.Kind == PointKind::On) {
    start = first.Point;
    walk = contour.subspan(1);
  } else if (first.Kind == PointKind::Cubic) {
    throw FontError("a contour starts with a cubic control point");
  } else if (last.Kind == PointKind::On) {
    start = last.Point;
    // The last point leaves the walk, since the closing visit adds it again as the start.
    walk = contour.first(contour.size() - 1);
  } else {
    start = {FixedMidpoint(last.Point.X, first.Point.X), FixedMidpoint(last.Point.Y, first.Point.Y)};
    walk = contour;
  }

  PolygonWriter writer(start);
  std::vector<PointFx> conics;
  std::vector<PointFx> cubics;
  // Control points wait in conics or cubics, never in both at once, until the next on-curve point
  // uses them up.
  const auto visit = [&](const ContourPoint& point) {
    switch (point.Kind) {
      case PointKind::On:
        if (!conics.empty()) {
          writer.QSplineTo(std::move(conics), point.Point);
          // A moved-from vector has unspecified content; clearing it makes it empty for the next
          // run.
          conics.clear();
        } else if (!cubics.empty()) {
          if (cubics.size() != 2) throw FontError("a cubic control point without its pair");
          writer.CubicTo(cubics[0], cubics[1], point.Point, tolerance);
          cubics.clear();
        } else {
          writer.LineTo(point.Point);
        }
        break;
      case PointKind::Conic:
        if (!cubics.empty()) throw FontError("a quadratic control point after a cubic one");
        conics.push_back(point.Point);
        break;
      case PointKind::Cubic:
        if (!conics.empty() || cubics.size() == 2) throw FontError("a cubic control point out of place");
        cubics.push_back(point.Point);
        break;
    }
  };
  // With On (0,0), Conic (100,0), Conic (100,100) the walk only collects two controls; the closing
  // visit writes them as one spline ending at (0,0).
  for (const ContourPoint& point : walk) visit(point);
  // Back to the start, which closes the contour.
  visit({start, PointKind::On});
  return writer.Take();
}

}  // namespace

AbcWidths WidthsOf(const GlyphOutline& outline, std::int32_t advance) {
  AbcWidths widths;
  bool any = false;
  Fixed minX = 0, maxX = 0;
  const auto take = [&](PointFx point) {
    minX = any ? std::min(minX, point.X) : point.X;
    maxX = any ? std::max(maxX, point.X) : point.X;
    any = true;
  };
  for (const OutlinePolygon& polygon : outline.Polygons) {
    take(polygon.Start);
    for (const OutlineCurve& curve : polygon.Curves) {
      for (const PointFx& point : curve.Points) take(point);
    }
  }
  if (any) {
    widths.A = minX >> 16;                                                        // floor
    // Widened to 64 bits so that adding 0xFFFF cannot overflow. A rightmost x of 350.5 gives 351;
    // with A = 50, B is 301.
    widths.B = static_cast<std::int32_t>((static_cast<std::int64_t>(maxX) + 0xFFFF) >> 16) - widths.A;  // ceil
  }
  // Negative when the points reach past the advance; the three widths add up to the advance either
  // way.
  widths.C = advance - widths.A - widths.B;
  return widths;
}

Fixed FixedMidpoint(Fixed a, Fixed b) noexcept {
  // Summed as doubles, since two large 32-bit values would overflow. Values 1 and 2 give 2, and so
  // do 2 and 3.
  return platform::RoundToInt((static_cast<double>(a) + static_cast<double>(b)) / 2.0);
}

GlyphOutline BuildOutline(std::span<const ContourPoint> points, std::span<const int> contourEnds,
                          double cubicTolerance) {
  GlyphOutline outline;
  std::size_t first = 0;
  for (const int end : contourEnds) {
    // A repeated end passes as an empty contour: after end 3, first is 4, so another 3 gives count
    // 0, while a 2 throws. The negative test comes first, since the cast would turn -1 into a huge
    // index.
    if (end < 0 || static_cast<std::size_t>(end) >= points.size() || static_cast<std::size_t>(end) + 1 < first) {
      throw FontError("contour end " + std::to_string(end) + " out of order or beyond the " +
                      std::to_string(points.size()) + " points");
    }
    const std::size_t count = static_cast<std::size_t>(end) + 1 - first;
    if (count >= 2) outline.Polygons.push_back(BuildPolygon(points.subspan(first, count), cubicTolerance));
    first = static_cast<std::size_t>(end) + 1;
  }
  return outline;
}

}  // namespace fonts::detail
