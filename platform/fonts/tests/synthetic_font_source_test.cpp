// The synthetic font source: the fixed design, scaling, faces and stand-ins.
#include "fonts/synthetic_font_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fonts {
namespace {

constexpr PointFx P(std::int32_t x, std::int32_t y) { return {FixedFromInt(x), FixedFromInt(y)}; }
// Adds the half to x alone; y stays whole.
constexpr PointFx PHalf(std::int32_t x, std::int32_t y) { return {FixedFromInt(x) + kFixedOne / 2, FixedFromInt(y)}; }

// The default height is negative, so it asks for an em of 1024 directly and no scaling enters the
// expected numbers.
FontDescription Describe(std::string face, std::int32_t height = -1024) {
  FontDescription description;
  description.FaceName = std::move(face);
  description.Height = height;
  return description;
}

TEST(SyntheticFontSource, TheDesignAtTheEmOf1024) {
  SyntheticFontSource source;
  const auto font = source.Open(Describe("Synthetic Sans"));
  EXPECT_FALSE(font->Match().Fallback);
  EXPECT_EQ(font->Metrics(), (TextMetrics{1100, 880, 220, 76, 0}));

  const GlyphOutline a = font->Outline(U'A');  // 65: advance 550, right edge 500
  // The outer contour runs counterclockwise with y upwards and the inner one clockwise, so the
  // inner one is a hole under the nonzero winding rule too. The two spline controls imply a
  // midpoint at (275, 700).
  const GlyphOutline expected{{
      {P(50, 0),
       {{CurveType::Line, {P(500, 0), P(500, 600)}},
        {CurveType::QSpline, {P(500, 700), P(50, 700), P(50, 600)}},
        {CurveType::Line, {P(50, 0)}}}},
      {PHalf(151, 100), {{CurveType::Line, {PHalf(151, 300), PHalf(350, 300), PHalf(350, 100), PHalf(151, 100)}}}},
  }};
  EXPECT_EQ(a, expected);
  // Both edges are exact halves and go to the even unit: 151.5 up to 152, 350.5 down to 350.
  EXPECT_EQ(FixedToNearestInt(a.Polygons[1].Start.X), 152);
  EXPECT_EQ(FixedToNearestInt(a.Polygons[1].Curves[0].Points[1].X), 350);
  EXPECT_EQ(font->CharWidths(U'A'), (AbcWidths{50, 450, 50}));
  EXPECT_EQ(font->CharWidths(U'B').Advance(), 560);

  // A space is a known glyph without polygons, so empty and Missing must be told apart.
  const GlyphOutline space = font->Outline(U' ');
  EXPECT_TRUE(space.Polygons.empty());
  EXPECT_FALSE(space.Missing);
  EXPECT_EQ(font->CharWidths(U' ').Advance(), 250);
  EXPECT_TRUE(font->Outline(U'\t').Missing);
  // A lone surrogate is not a character, so it has no glyph.
  EXPECT_TRUE(font->Outline(0xD800).Missing);
  // A missing glyph still advances the text.
  EXPECT_EQ(font->CharWidths(U'\t').Advance(), 500);

  EXPECT_EQ(font->TextExtent(u"AB "), (TextSize{550 + 560 + 250, 1100}));
  // Empty text keeps the full line height.
  EXPECT_EQ(font->TextExtent(u""), (TextSize{0, 1100}));
}

TEST(SyntheticFontSource, OtherHeightsScaleTheDesign) {
  SyntheticFontSource source;
  const auto big = source.Open(Describe("Synthetic Sans", -2048));
  EXPECT_EQ(big->Metrics(), (TextMetrics{2200, 1760, 440, 152, 0}));
  const GlyphOutline a = big->Outline(U'A');
  EXPECT_EQ(a.Polygons[0].Curves[1].Points[0], P(1000, 1400));
  EXPECT_EQ(a.Polygons[1].Start, P(303, 200));  // 151.5 doubled
  EXPECT_EQ(big->CharWidths(U'A'), (AbcWidths{100, 900, 100}));

  // A cell height of 550 is an em of 512.
  const auto half = source.Open(Describe("Synthetic Sans", 550));
  EXPECT_EQ(half->Metrics(), (TextMetrics{550, 440, 110, 38, 0}));
  // Half of 151.5 is 75.75, and 0xC000 is that 0.75 in 16.16: scaling keeps fractions instead of
  // snapping to whole units.
  EXPECT_EQ(half->Outline(U'A').Polygons[1].Start, (PointFx{FixedFromInt(75) + 0xC000, FixedFromInt(50)}));
  EXPECT_THROW(source.Open(Describe("Synthetic Sans", -5000)), std::invalid_argument);
}

TEST(SyntheticFontSource, FacesAndStandIns) {
  // Declared before the source, whose callback refers to it, so it is destroyed after it.
  std::vector<std::string> log;
  SyntheticFontSource source({"Alpha", "Beta"}, [&log](const std::string& line) { log.push_back(line); });
  // Names match without regard to case, and the answer carries the spelling given to the
  // constructor.
  const auto alpha = source.EnumFaces("ALPHA");
  ASSERT_EQ(alpha.size(), 1u);
  EXPECT_EQ(alpha[0].FaceName, "Alpha");
  EXPECT_EQ(alpha[0].Charset, kAnsiCharset);
  EXPECT_EQ(alpha[0].Weight, kWeightNormal);
  EXPECT_EQ(source.EnumFaces("").size(), 2u);
  EXPECT_TRUE(source.EnumFaces("Gamma").empty());

  EXPECT_EQ(source.Open(Describe("beta"))->Match().Face, "Beta");
  EXPECT_TRUE(log.empty());
  // Opens the unknown face twice so that the log count below can show the second request adds no
  // line. The first listed face stands in.
  for (int i = 0; i < 2; ++i) {
    const auto font = source.Open(Describe("Gamma"));
    EXPECT_TRUE(font->Match().Fallback);
    EXPECT_EQ(font->Match().RequestedFace, "Gamma");
    EXPECT_EQ(font->Match().Face, "Alpha");
    EXPECT_FALSE(font->Outline(U'A').Polygons.empty());
  }
  ASSERT_EQ(log.size(), 1u);  // once per requested name
  EXPECT_NE(log[0].find("\"Gamma\""), std::string::npos);
  EXPECT_NE(log[0].find("Alpha"), std::string::npos);
  EXPECT_THROW(SyntheticFontSource(std::vector<std::string>{}), std::invalid_argument);
}

TEST(SyntheticFontSource, GlyphsOfTheirOwn) {
  SyntheticFontSource source;
  const auto before = source.Open(Describe("Synthetic Sans"));
  GlyphOutline bar;
  bar.Polygons = {{P(0, 0), {{CurveType::Line, {P(100, 0), P(100, 800), P(0, 800), P(0, 0)}}}}};
  // The outline and the advance of 200 are in design units, so the em of 512 below halves both:
  // (100, 800) becomes (50, 400), and the widths add up to 100.
  source.SetGlyph(U'|', bar, 200);
  const auto after = source.Open(Describe("Synthetic Sans", -512));
  EXPECT_EQ(after->Outline(U'|').Polygons[0].Curves[0].Points[1], P(50, 400));
  EXPECT_EQ(after->CharWidths(U'|'), (AbcWidths{0, 50, 50}));
  // A font opened before the change keeps the built-in glyph.
  EXPECT_EQ(before->Outline(U'|'), SyntheticFontSource::DesignOutline(U'|'));
}

}  // namespace
}  // namespace fonts
