// A DefineFont2 and a DefineText played by a real Flash-compatible player (swf-render): the glyphs
// fill the box their outlines give, in the text's colour, with the counter of a glyph left open.
// The outlines come from the font sources: the synthetic one (fixed glyphs) and, when installed,
// Liberation Sans.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "fonts/freetype_font_source.h"
#include "fonts/synthetic_font_source.h"
#include "swf/control_tags.h"
#include "swf/font_tags.h"
#include "swf/place_object.h"
#include "swf/shape_tags.h"
#include "swf/text_tags.h"
#include "swf_checkers.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;

// The records of an outline in font units of the 1024 em, y pointing down: a move to each
// polygon's start, lines, and for a spline record one curve per control point, ending at the
// midpoint to the next control point or at the record's last point.
TSWFGlyphShape GlyphRecords(const fonts::GlyphOutline& outline) {
  auto records = std::make_shared<TSWFShapeRecords>();
  for (const fonts::OutlinePolygon& polygon : outline.Polygons) {
    const auto whole = [](fonts::PointFx p) {
      return std::pair{fonts::FixedToNearestInt(p.X), -fonts::FixedToNearestInt(p.Y)};
    };
    auto [x, y] = whole(polygon.Start);
    auto move = std::make_unique<TSWFStyleChangeRecord>();
    move->SetMoveTo(x, y);
    records->push_back(std::move(move));
    for (const fonts::OutlineCurve& curve : polygon.Curves) {
      if (curve.Type == fonts::CurveType::Line) {
        for (const fonts::PointFx& point : curve.Points) {
          const auto [nx, ny] = whole(point);
          records->push_back(std::make_unique<TSWFStraightEdgeRecord>(nx - x, ny - y));
          x = nx;
          y = ny;
        }
        continue;
      }
      for (std::size_t i = 0; i + 1 < curve.Points.size(); ++i) {
        const fonts::PointFx& p = curve.Points[i];
        const fonts::PointFx& q = curve.Points[i + 1];
        const fonts::PointFx anchor =
            i + 2 == curve.Points.size() ? q : fonts::PointFx{(p.X + q.X) / 2, (p.Y + q.Y) / 2};
        const auto [cx, cy] = whole(p);
        const auto [ax, ay] = whole(anchor);
        records->push_back(std::make_unique<TSWFCurvedEdgeRecord>(cx - x, cy - y, ax - cx, ay - cy));
        x = ax;
        y = ay;
      }
    }
  }
  return records;
}

// A DefineFont2 of one character and a DefineText of it: height 1024 twips, so one font unit is
// one twip, with the glyph's origin at (x, y) twips.
void AddText(swf_test::TestMovie& movie, const fonts::Font& font, char32_t code, std::uint16_t fontId,
             std::uint16_t textId, std::int32_t x, std::int32_t y, TSWFRGBRec color) {
  auto& tag = movie.Add<TSWFDefineFont2>();
  tag.FontID = fontId;
  tag.FontFlagsHasLayout = true;
  tag.FontName = font.Match().Face;
  tag.SWFVersion = 6;
  const fonts::TextMetrics metrics = font.Metrics();
  tag.FontAscent = static_cast<std::uint16_t>(metrics.Ascent);
  tag.FontDescent = static_cast<std::uint16_t>(metrics.Descent);
  tag.GlyphShapeTable.push_back(GlyphRecords(font.Outline(code)));
  tag.CodeTable.push_back(static_cast<std::uint16_t>(code));
  const std::int32_t advance = font.CharWidths(code).Advance();
  tag.FontAdvanceTable.push_back(advance);
  tag.FontBoundsTable.emplace_back();

  auto& text = movie.Add<TSWFDefineText>();
  text.CharacterID = textId;
  text.TextBounds.SetRec({x, x + advance, y - metrics.Ascent, y + metrics.Descent});
  text.GlyphBits = 1;
  text.AdvanceBits = 12;
  TSWFTextRecord& record = text.AddTextRecord();
  record.SetFontID(fontId);
  record.SetTextHeight(1024);
  record.GetTextColor().SetRGB(color);
  record.SetXOffset(x);
  record.SetYOffset(y);
  record.GlyphEntries.push_back({0, advance});

  auto& place = movie.Add<TSWFPlaceObject2>();
  place.Depth = textId;
  place.SetCharacterId(textId);
}

TEST(FontTextPlayer, GlyphsFillTheirOutlines) {
  swf_test::TestMovie movie(6, 200, 100);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0xFF, 0xFF, 0xFF});
  // The synthetic 'A' at (400, 1400) twips: its outer polygon covers x 450..900 and y 700..1400
  // twips (22.5..45 and 35..70 pixels), its counter x 552..750 and y 1100..1300 (27.6..37.5 and
  // 55..65 pixels).
  fonts::SyntheticFontSource synthetic;
  const auto syntheticFont = synthetic.Open({"Synthetic Sans", -1024});
  AddText(movie, *syntheticFont, U'A', 1, 2, 400, 1400, {0xFF, 0x00, 0x00});
  std::vector<std::pair<int, int>> probes = {{24, 50}, {33, 50}, {33, 38}, {40, 66}, {32, 60}, {10, 50}, {50, 50}};
  std::vector<std::string> expected = {"FF0000", "FF0000", "FF0000", "FF0000", "FFFFFF", "FFFFFF", "FFFFFF"};

  // Liberation Sans 'I' (a bar) at (1400, 1600) twips: its box's centre is blue, beside it white.
  fonts::FreeTypeFontSource installed;
  const auto liberation = installed.Open({"Liberation Sans", -1024});
  if (!liberation->Match().Fallback) {
    const fonts::GlyphOutline bar = liberation->Outline(U'I');
    ASSERT_FALSE(bar.Polygons.empty());
    fonts::Fixed minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (const auto& polygon : bar.Polygons) {
      for (const auto& curve : polygon.Curves) {
        for (const auto& p : curve.Points) {
          minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
          minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
        }
      }
    }
    AddText(movie, *liberation, U'I', 3, 4, 1400, 1600, {0x00, 0x00, 0xFF});
    const int centreX = (1400 + fonts::FixedToNearestInt((minX + maxX) / 2)) / 20;
    const int centreY = (1600 - fonts::FixedToNearestInt((minY + maxY) / 2)) / 20;
    const int rightOf = (1400 + fonts::FixedToNearestInt(maxX)) / 20 + 3;
    probes.insert(probes.end(), {{centreX, centreY}, {rightOf, centreY}});
    expected.insert(expected.end(), {"0000FF", "FFFFFF"});
  }
  movie.ShowFrame();
  const Bytes bytes = movie.Save();

  testing_support::TempDir dir;
  const auto path = dir / "text.swf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  swf_test::ExpectSwfparserAccepts(path);

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movie not played";
  const auto results = swf_test::PlayMovies(*swfRender, {{path, 1, probes}});
  ASSERT_EQ(results[0].exitCode, 0) << results[0].text;
  EXPECT_EQ(results[0].probes, expected) << results[0].text;
}

}  // namespace
}  // namespace swf
