// Contours as font files hold them, turned into polygons of line and quadratic-spline records.
#include "outline_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fonts::detail {
namespace {

// Feeds small hand-built contours to BuildOutline and compares the polygons that come back, then
// checks the 16.16 rounding, glyph width and em height arithmetic used beside it. The input is a
// flat array of points plus the index of each contour's last point; the output is a start point
// per polygon followed by line and spline records. Quadratic contours are compared point for
// point, while a cubic arc is measured against a sampled reference, since the number of pieces is
// left open. The point helpers take whole units, so tests that need fractions write raw fixed
// values.
constexpr ContourPoint On(std::int32_t x, std::int32_t y) { return {{FixedFromInt(x), FixedFromInt(y)}, PointKind::On}; }
constexpr ContourPoint Off(std::int32_t x, std::int32_t y) {
  return {{FixedFromInt(x), FixedFromInt(y)}, PointKind::Conic};
}
constexpr ContourPoint Cubic(std::int32_t x, std::int32_t y) {
  return {{FixedFromInt(x), FixedFromInt(y)}, PointKind::Cubic};
}
constexpr PointFx P(std::int32_t x, std::int32_t y) { return {FixedFromInt(x), FixedFromInt(y)}; }
// A record lists the points it goes to, not the one it begins at: that is the polygon's start or
// the previous record's last point.
OutlineCurve Line(std::vector<PointFx> points) { return {CurveType::Line, std::move(points)}; }
OutlineCurve Spline(std::vector<PointFx> points) { return {CurveType::QSpline, std::move(points)}; }

TEST(OutlineBuilder, QuadraticContoursKeepTheirPoints) {
  struct Case {
    const char* name;
    std::vector<ContourPoint> points;
    std::vector<int> ends;
    std::vector<OutlinePolygon> expected;
  };
  // The ends are inclusive indices, so {2, 3, 5} splits six points into 0-2, 3 and 4-5. An
  // on-curve point finishes a spline record, which is why the second case has two splines. Between
  // Off(15, -10) and Off(20, -10) lies an implied point at (17.5, -10) that must not appear in the
  // record. With control points alone, the last (0, 0) and first (0, 10) give the start (0, 5),
  // which is written again as the final spline point to close the contour.
  const Case cases[] = {
      {"lines only: one line record, closed back to the start",
       {On(0, 0), On(10, 0), On(10, 10), On(0, 10)},
       {3},
       {{P(0, 0), {Line({P(10, 0), P(10, 10), P(0, 10), P(0, 0)})}}}},
      {"a run of control points is one spline record; the implied midpoints stay implied",
       {On(0, 0), Off(5, 10), On(10, 0), Off(15, -10), Off(20, -10), On(25, 0)},
       {5},
       {{P(0, 0), {Spline({P(5, 10), P(10, 0)}), Spline({P(15, -10), P(20, -10), P(25, 0)}), Line({P(0, 0)})}}}},
      {"a line after a spline starts a new record; a spline back to the start closes without a line",
       {On(0, 0), On(10, 0), Off(10, 10), On(0, 10), Off(-5, 5)},
       {4},
       {{P(0, 0), {Line({P(10, 0)}), Spline({P(10, 10), P(0, 10)}), Spline({P(-5, 5), P(0, 0)})}}}},
      {"a contour that begins with a control point starts at its last point",
       {Off(5, 10), On(10, 0), On(0, 0)},
       {2},
       {{P(0, 0), {Spline({P(5, 10), P(10, 0)}), Line({P(0, 0)})}}}},
      {"a contour of control points only starts at the midpoint of its last and first",
       {Off(0, 10), Off(10, 10), Off(10, 0), Off(0, 0)},
       {3},
       {{P(0, 5), {Spline({P(0, 10), P(10, 10), P(10, 0), P(0, 0), P(0, 5)})}}}},
      {"two contours; a lone point draws nothing",
       {On(0, 0), On(1, 0), On(1, 1), On(7, 7), On(2, 2), On(3, 2)},
       {2, 3, 5},
       {{P(0, 0), {Line({P(1, 0), P(1, 1), P(0, 0)})}}, {P(2, 2), {Line({P(3, 2), P(2, 2)})}}}},
  };
  for (const Case& c : cases) {
    const GlyphOutline outline = BuildOutline(c.points, c.ends);
    EXPECT_EQ(outline.Polygons, c.expected) << c.name;
    EXPECT_FALSE(outline.Missing) << c.name;
  }
}

TEST(OutlineBuilder, MidpointsRoundHalfToEvenIn16Dot16) {
  // The arguments are raw fixed values, so the ties here are halves of 1/65536: a sum of 3 gives
  // 1.5 and goes to the even 2.
  EXPECT_EQ(FixedMidpoint(1, 2), 2);  // 1.5
  EXPECT_EQ(FixedMidpoint(2, 3), 2);  // 2.5
  // A negative tie also goes to the even neighbour: -1.5 becomes -2, where truncation would give
  // -1.
  EXPECT_EQ(FixedMidpoint(-3, 0), -2);
  EXPECT_EQ(FixedMidpoint(FixedFromInt(-10), FixedFromInt(20)), FixedFromInt(5));
  // These coordinates are raw fixed values too. With no on-curve point, the start is computed from
  // the last and first points, which brings the rounding rule into BuildOutline's own result.
  const ContourPoint odd[] = {{{3, 0}, PointKind::Conic}, {{0, 8}, PointKind::Conic}, {{0, 0}, PointKind::Conic},
                              {{4, 0}, PointKind::Conic}};
  const int ends[] = {3};
  EXPECT_EQ(BuildOutline(odd, ends).Polygons.at(0).Start, (PointFx{4, 0}));  // (4 + 3) / 2 = 3.5
}

TEST(OutlineBuilder, MalformedContoursRaise) {
  // A cubic control point is accepted as one of a pair between on-curve points. These three
  // contours break that: one opens with a cubic, one has a single cubic, and one pairs a conic
  // with a cubic.
  const std::vector<ContourPoint> cubicFirst = {Cubic(0, 0), On(1, 1), On(2, 0)};
  const std::vector<ContourPoint> lonelyCubic = {On(0, 0), Cubic(1, 1), On(2, 0)};
  const std::vector<ContourPoint> mixed = {On(0, 0), Off(1, 1), Cubic(2, 1), On(2, 0)};
  const std::vector<ContourPoint> three = {On(0, 0), On(1, 1), On(2, 0)};
  // Named for neither value nor count: it holds the last index of a three-point contour, as the
  // next one does for four points.
  const std::vector<int> one = {2};
  const std::vector<int> four = {3};
  EXPECT_THROW(BuildOutline(cubicFirst, one), FontError);
  EXPECT_THROW(BuildOutline(lonelyCubic, one), FontError);
  EXPECT_THROW(BuildOutline(mixed, four), FontError);
  // The points themselves are well formed here, so the exception must come from the end indices.
  // Valid ones for three points are 0 to 2, in ascending order.
  EXPECT_THROW(BuildOutline(three, std::vector<int>{3}), FontError);     // beyond the points
  EXPECT_THROW(BuildOutline(three, std::vector<int>{2, 0}), FontError);  // out of order
  EXPECT_THROW(BuildOutline(three, std::vector<int>{-1}), FontError);
}

struct Vec {
  double x, y;
};

// Evaluates the cubic in Bernstein form for t from 0 to 1, in doubles, so the reference curve does
// not depend on the fixed-point code under test.
Vec CubicAt(const Vec (&c)[4], double t) {
  const double u = 1 - t;
  return {u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x,
          u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y};
}

TEST(OutlineBuilder, CubicsBecomeQuadraticsWithinTheTolerance) {
  // A degree-raised quadratic is one quadratic again, with its own control point.
  {
    // Raising a quadratic puts the cubic's controls two thirds of the way from each end to the
    // quadratic's control. From (0, 0) and (600, 0) towards (300, 600) that gives (200, 400) and
    // (400, 400).
    const std::vector<ContourPoint> points = {On(0, 0), Cubic(200, 400), Cubic(400, 400), On(600, 0)};
    const GlyphOutline outline = BuildOutline(points, std::vector<int>{3});
    ASSERT_EQ(outline.Polygons.size(), 1u);
    EXPECT_EQ(outline.Polygons[0].Curves,
              (std::vector<OutlineCurve>{Spline({P(300, 600), P(600, 0)}), Line({P(0, 0)})}));
  }
  // A quarter circle of radius 1000: several pieces, each within the tolerance of the cubic.
  const double k = 552.2847498;
  // The handles are 0.5522847498 of the radius long, the usual cubic approximation of a quarter
  // circle.
  const Vec cubic[4] = {{0, 1000}, {k, 1000}, {1000, k}, {1000, 0}};
  std::vector<ContourPoint> points;
  for (int i = 0; i < 4; ++i) {
    // The handle length is fractional, so the points are scaled to 16.16 and rounded here instead
    // of going through the whole-unit helpers.
    points.push_back({{static_cast<Fixed>(std::lround(cubic[i].x * kFixedOne)),
                       static_cast<Fixed>(std::lround(cubic[i].y * kFixedOne))},
                      i == 0 || i == 3 ? PointKind::On : PointKind::Cubic});
  }
  points.push_back(On(0, 0));
  const GlyphOutline outline = BuildOutline(points, std::vector<int>{4});
  ASSERT_EQ(outline.Polygons.size(), 1u);
  const auto& curves = outline.Polygons[0].Curves;
  // Both closing lines share one record, so three records mean at least two spline pieces. It also
  // keeps the size() - 2 index below in range.
  ASSERT_GE(curves.size(), 3u);  // pieces, then the lines to the corner and back to the start
  EXPECT_EQ(curves.back(), Line({P(0, 0), P(0, 1000)}));
  Vec from{0, 1000};
  std::vector<Vec> dense;
  for (int i = 0; i <= 4000; ++i) dense.push_back(CubicAt(cubic, i / 4000.0));
  double worst = 0;
  // Stops before the last record, which holds the closing lines and is not part of the arc.
  for (std::size_t piece = 0; piece + 1 < curves.size(); ++piece) {
    ASSERT_EQ(curves[piece].Type, CurveType::QSpline);
    // Two points are one control and one end, so each piece is a single quadratic with no implied
    // midpoints to expand.
    ASSERT_EQ(curves[piece].Points.size(), 2u);
    const Vec control{curves[piece].Points[0].X / 65536.0, curves[piece].Points[0].Y / 65536.0};
    const Vec to{curves[piece].Points[1].X / 65536.0, curves[piece].Points[1].Y / 65536.0};
    for (int i = 0; i <= 50; ++i) {
      const double t = i / 50.0, u = 1 - t;
      const Vec q{u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                  u * u * from.y + 2 * u * t * control.y + t * t * to.y};
      double nearest = 1e9;
      // The two curves run at different speeds in t, so each sample is compared with the closest
      // reference point rather than the one at the same t.
      for (const Vec& d : dense) nearest = std::min(nearest, std::hypot(d.x - q.x, d.y - q.y));
      worst = std::max(worst, nearest);
    }
    // Records omit their beginning, so this piece's end has to be carried over as the next one's
    // start.
    from = to;
  }
  EXPECT_EQ(curves[curves.size() - 2].Points[1], P(1000, 0));  // the last piece ends exactly
  EXPECT_LT(worst, kCubicTolerance / kFixedOne + 0.01);
}

TEST(OutlineBuilder, WidthsFollowTheOutlinesHorizontalExtent) {
  GlyphOutline outline;
  outline.Polygons = {{{FixedFromInt(10) + 1, 0}, {Line({{FixedFromInt(300) + 0x8000, 0}})}}};
  // Leftmost 10.00002 -> A 10; rightmost 300.5 -> up to 301, B 291; C the rest of 400.
  EXPECT_EQ(WidthsOf(outline, 400), (AbcWidths{10, 291, 99}));
  // Below zero the left edge still rounds down, not towards zero: just under -5 gives A -6. B is
  // 20 + 6 = 26 and C is 30 - 20 = 10.
  outline.Polygons = {{{-FixedFromInt(5) - 1, 0}, {Line({P(20, 0)})}}};
  EXPECT_EQ(WidthsOf(outline, 30), (AbcWidths{-6, 26, 10}));
  // Without polygons there is no extent, so the whole advance falls to C.
  EXPECT_EQ(WidthsOf(GlyphOutline{}, 250), (AbcWidths{0, 0, 250}));
}

TEST(FontUnits, FixedToNearestWholeUnit) {
  // Exact halves go to the even integer, so 1.5 and 2.5 both give 2; one raw step either side of
  // 1.5 already decides between 1 and 2.
  const std::pair<Fixed, std::int32_t> cases[] = {
      {FixedFromInt(7), 7},        {FixedFromInt(-7), -7},        {0x18000, 2},  // 1.5
      {0x28000, 2},                /* 2.5 */ {-0x18000, -2},      /* -1.5 */ {-0x28000, -2},
      {0x17FFF, 1},                {0x18001, 2},                  {-0x10001, -1},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(FixedToNearestInt(value), expected) << value;
}

TEST(FontUnits, EmHeightOfADescription) {
  // A negative height is the em height itself; a positive one is a cell height, scaled by em units
  // over cell units: 1144 * 2048 / 2288 = 1024.
  EXPECT_EQ(EmHeightFor(-1024, 2048, 2288), 1024);
  EXPECT_EQ(EmHeightFor(1144, 2048, 2288), 1024);  // a cell height
  EXPECT_EQ(EmHeightFor(0, 2048, 2048), 16);
  // The scaled value is about 0.26, which would otherwise leave an em of zero.
  EXPECT_EQ(EmHeightFor(1, 2048, 8000), 1);  // never below one unit
  EXPECT_EQ(EmHeightFor(-kMaxEmHeight, 1000, 1000), kMaxEmHeight);
  EXPECT_THROW(EmHeightFor(-kMaxEmHeight - 1, 1000, 1000), std::invalid_argument);
  // INT32_MIN has no positive counterpart in 32 bits, so the range check must not depend on
  // negating it in that type.
  EXPECT_THROW(EmHeightFor(INT32_MIN, 1000, 1000), std::invalid_argument);
  EXPECT_THROW(EmHeightFor(INT32_MAX, 1000, 1000), std::invalid_argument);
}

}  // namespace
}  // namespace fonts::detail
