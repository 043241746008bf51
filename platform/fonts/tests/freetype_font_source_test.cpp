// The font source on the installed fonts, checked against the tables of the font file itself,
// read here by a small reader of our own: units per em, the Windows ascent and descent, advances,
// and the points of TrueType glyphs, which the outlines must keep (quadratic records with the
// implied midpoints left implied).
#include "fonts/freetype_font_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/numbers.h"

namespace fonts {
namespace {

// --- A minimal reader of the TrueType tables the checks need.
class TrueTypeFile {
 public:
  // Reads the whole file, then the table directory: the count at byte 4 and 16-byte records from
  // byte 12, each with a tag in its first four bytes and the table's offset at byte 8. Numbers in
  // the file are big-endian, which U16 and U32 handle.
  explicit TrueTypeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    const int tables = U16(4);
    for (int i = 0; i < tables; ++i) {
      const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
      tables_.push_back({std::string(bytes_.begin() + record, bytes_.begin() + record + 4), U32(record + 8)});
    }
  }
  bool Loaded() const { return bytes_.size() > 12 && !tables_.empty(); }

  int UnitsPerEm() const { return U16(Table("head") + 18); }
  int WinAscent() const { return U16(Table("OS/2") + 74); }
  int WinDescent() const { return U16(Table("OS/2") + 76); }

  // The glyph of a character through the format-4 Unicode subtable.
  int GlyphIndex(std::uint16_t code) const {
    const std::size_t cmap = Table("cmap");
    for (int i = 0, n = U16(cmap + 2); i < n; ++i) {
      const std::size_t entry = cmap + 4 + 8 * static_cast<std::size_t>(i);
      // Takes only the Windows platform (3) with the Unicode BMP encoding (1); the subtable is
      // assumed to be format 4, without a look at its format field.
      if (U16(entry) != 3 || U16(entry + 2) != 1) continue;
      const std::size_t sub = cmap + U32(entry + 4);
      const int segments = U16(sub + 6) / 2;
      // Four parallel arrays of 16-bit values with one entry per segment; the extra 2 skips the
      // reserved word between the end codes and the start codes.
      const std::size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                        offsets = deltas + 2 * segments;
      for (int s = 0; s < segments; ++s) {
        if (code > U16(ends + 2 * s) || code < U16(starts + 2 * s)) continue;
        const int offset = U16(offsets + 2 * s);
        // Glyph numbers wrap modulo 65536, which lets a delta act as negative: code 65 with delta
        // 65507 gives 65572, masked to 36.
        if (offset == 0) return (code + U16(deltas + 2 * s)) & 0xFFFF;
        // A non-zero offset counts in bytes from its own place in the array, not from the start of
        // the table.
        const int glyph = U16(offsets + 2 * s + offset + 2 * (code - U16(starts + 2 * s)));
        // Glyph 0 means no glyph and must not be shifted by the delta.
        return glyph == 0 ? 0 : (glyph + U16(deltas + 2 * s)) & 0xFFFF;
      }
    }
    return 0;
  }

  int Advance(int glyph) const {
    const int metrics = U16(Table("hhea") + 34);
    // Entries are four bytes, advance first. Glyphs past the last entry share its advance: with 3
    // entries, glyph 7 reads entry 2.
    return U16(Table("hmtx") + 4 * static_cast<std::size_t>(std::min(glyph, metrics - 1)));
  }

  struct Point {
    int x, y;
    bool on;
  };
  // The contours of a simple glyph.
  std::vector<std::vector<Point>> Contours(int glyph) const {
    // The short format stores half the offset in 16 bits, hence the doubling below.
    const bool longOffsets = U16(Table("head") + 50) != 0;
    const std::size_t loca = Table("loca");
    const std::size_t offset = longOffsets ? U32(loca + 4 * static_cast<std::size_t>(glyph))
                                           : 2 * static_cast<std::size_t>(U16(loca + 2 * static_cast<std::size_t>(glyph)));
    std::size_t p = Table("glyf") + offset;
    // A negative count marks a composite glyph, which is not taken apart here; callers must pass
    // simple glyphs that have an outline.
    const int contours = static_cast<std::int16_t>(U16(p));
    std::vector<int> ends;
    for (int i = 0; i < contours; ++i) ends.push_back(U16(p + 10 + 2 * static_cast<std::size_t>(i)));
    p += 10 + 2 * static_cast<std::size_t>(contours);
    p += 2 + U16(p);  // instructions
    // The ends are inclusive point indices, so the last one plus one is the number of points.
    const int count = ends.empty() ? 0 : ends.back() + 1;
    std::vector<std::uint8_t> flags;
    while (static_cast<int>(flags.size()) < count) {
      const std::uint8_t flag = bytes_.at(p++);
      flags.push_back(flag);
      // The bit of value 8 says that the next byte holds how many more times the flag repeats: a 3
      // there gives four points the same flag.
      if (flag & 8) flags.insert(flags.end(), bytes_.at(p++), flag);
    }
    std::vector<Point> points(count);
    // Each coordinate is stored as a difference from the one before. With shortBit set it takes
    // one byte and sameBit gives the sign, so a byte of 5 means +5 or -5. Without shortBit,
    // sameBit means no change and no bytes; otherwise a signed 16-bit difference follows.
    const auto readAxis = [&](bool x) {
      int value = 0;
      const std::uint8_t shortBit = x ? 2 : 4, sameBit = x ? 16 : 32;
      for (int i = 0; i < count; ++i) {
        if (flags[i] & shortBit) {
          const int delta = bytes_.at(p++);
          value += flags[i] & sameBit ? delta : -delta;
        } else if (!(flags[i] & sameBit)) {
          value += static_cast<std::int16_t>(U16(p));
          p += 2;
        }
        (x ? points[i].x : points[i].y) = value;
        points[i].on = flags[i] & 1;
      }
    };
    // All x values precede all y values in the data, and both calls advance p, so their order
    // counts.
    readAxis(true);
    readAxis(false);
    std::vector<std::vector<Point>> result;
    int first = 0;
    for (const int end : ends) {
      result.emplace_back(points.begin() + first, points.begin() + end + 1);
      first = end + 1;
    }
    return result;
  }

 private:
  std::size_t Table(const std::string& tag) const {
    for (const auto& [name, offset] : tables_) {
      if (name == tag) return offset;
    }
    throw std::runtime_error("no table " + tag);
  }
  // at() throws std::out_of_range past the end, so a file cut short raises an exception instead of
  // giving stray values.
  int U16(std::size_t at) const { return bytes_.at(at) << 8 | bytes_.at(at + 1); }
  // Converted to unsigned before the shift, since the upper half can reach the sign bit of an int.
  std::uint32_t U32(std::size_t at) const { return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2); }

  std::vector<std::uint8_t> bytes_;
  std::vector<std::pair<std::string, std::uint32_t>> tables_;
};

// A negative height asks for an em height, a positive one for a cell height. The default of -1024
// halves a 2048-unit em, which makes expected values easy to derive.
FontDescription Describe(std::string face, std::int32_t height = -1024, int weight = kWeightNormal,
                         bool italic = false) {
  FontDescription description;
  description.FaceName = std::move(face);
  description.Height = height;
  description.Weight = weight;
  description.Italic = italic;
  return description;
}

class FreeTypeFontSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so a machine without the fonts
    // reports skips, not failures.
    if (source_.EnumFaces("Liberation Sans").empty()) GTEST_SKIP() << "fonts-liberation2 is not installed";
  }
  // Declared before source_, whose callback writes to it, so it is built first and destroyed last.
  std::vector<std::string> log_;
  FreeTypeFontSource source_{[this](const std::string& line) { log_.push_back(line); }};
};

// Units of a 2048 em at an em of 1024, rounded as the source rounds.
int HalfUnits(int units) { return platform::RoundToInt(units / 2.0); }

// Half units of a 2048 em in 16.16 at an em of 1024.
Fixed FromUnits(int units, int unitsPerEm) {
  // Multiplies in 64 bits before dividing: 1366 units pass through about 9.2e10, beyond 32 bits,
  // and come out as 683.0 in 16.16.
  return static_cast<Fixed>(static_cast<std::int64_t>(units) * 1024 * kFixedOne / unitsPerEm);
}

TEST_F(FreeTypeFontSourceTest, MetricsAndAdvancesAreTheFontsOwnScaledToTheEm) {
  const auto font = source_.Open(Describe("Liberation Sans"));
  EXPECT_FALSE(font->Match().Fallback);
  EXPECT_EQ(font->Match().Face, "Liberation Sans");
  EXPECT_EQ(font->Match().Style, "Regular");
  TrueTypeFile file(font->Match().File);
  ASSERT_TRUE(file.Loaded()) << font->Match().File;
  // The published metrics of the face (the same as Arial's).
  ASSERT_EQ(file.UnitsPerEm(), 2048);
  EXPECT_EQ(file.WinAscent(), 1854);
  EXPECT_EQ(file.WinDescent(), 434);
  EXPECT_EQ(file.Advance(file.GlyphIndex('A')), 1366);

  const TextMetrics metrics = font->Metrics();
  // Half of the 1854 and 434 units checked above; their sum is 1144, and 1144 - 1024 leaves 120 of
  // internal leading.
  EXPECT_EQ(metrics.Ascent, 927);
  EXPECT_EQ(metrics.Descent, 217);
  EXPECT_EQ(metrics.Height, 1144);
  EXPECT_EQ(metrics.InternalLeading, 120);
  EXPECT_GE(metrics.ExternalLeading, 0);
  EXPECT_EQ(font->CharWidths(U'A').Advance(), 683);
  for (const char c : std::string("Wig 0.,")) {
    const int units = file.Advance(file.GlyphIndex(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(font->CharWidths(static_cast<char32_t>(c)).Advance(), HalfUnits(units)) << c;
  }
  EXPECT_EQ(font->TextExtent(u"AA"), (TextSize{1366, 1144}));
  // The same em asked for as a cell height.
  EXPECT_EQ(source_.Open(Describe("Liberation Sans", 1144))->Metrics(), metrics);
  EXPECT_TRUE(log_.empty());
}

// The outline as a cyclic list of points with their on-curve flags: the start, then every record's
// points (in a spline record all but the last are control points), without the closing point.
std::vector<TrueTypeFile::Point> Flatten(const OutlinePolygon& polygon) {
  std::vector<TrueTypeFile::Point> points{{polygon.Start.X, polygon.Start.Y, true}};
  for (const OutlineCurve& curve : polygon.Curves) {
    for (std::size_t i = 0; i < curve.Points.size(); ++i) {
      const bool on = curve.Type == CurveType::Line || i + 1 == curve.Points.size();
      points.push_back({curve.Points[i].X, curve.Points[i].Y, on});
    }
  }
  const auto& last = points.back();
  // Only an on-curve last point at the start is the closing one. The contours read from the file
  // do not repeat it, so keeping it would make the lists differ in length.
  if (points.size() > 1 && last.on && last.x == polygon.Start.X && last.y == polygon.Start.Y) points.pop_back();
  return points;
}

// An outline may start at another point of the closed contour than the file does, so the rotations
// of b are tried until one fits. The direction has to agree, as neither list is reversed. Two
// empty lists give false, having no rotation to try.
bool SameCycle(const std::vector<TrueTypeFile::Point>& a, const std::vector<TrueTypeFile::Point>& b) {
  if (a.size() != b.size()) return false;
  const auto same = [](const TrueTypeFile::Point& p, const TrueTypeFile::Point& q) {
    return p.x == q.x && p.y == q.y && p.on == q.on;
  };
  for (std::size_t shift = 0; shift < a.size(); ++shift) {
    bool all = true;
    for (std::size_t i = 0; i < a.size() && all; ++i) all = same(a[i], b[(i + shift) % b.size()]);
    if (all) return true;
  }
  return false;
}

TEST_F(FreeTypeFontSourceTest, OutlinesKeepTheGlyphsPointsAsQuadraticRecords) {
  const auto font = source_.Open(Describe("Liberation Sans"));
  TrueTypeFile file(font->Match().File);
  ASSERT_TRUE(file.Loaded());
  // Guards the test itself: without two neighbouring control points in the glyphs chosen, the loop
  // could pass without covering implied midpoints.
  bool sawImpliedMidpoint = false;
  for (const char c : std::string("AoSg8")) {
    const auto contours = file.Contours(file.GlyphIndex(static_cast<std::uint8_t>(c)));
    const GlyphOutline outline = font->Outline(static_cast<char32_t>(c));
    EXPECT_FALSE(outline.Missing);
    ASSERT_EQ(outline.Polygons.size(), contours.size()) << c;
    for (std::size_t k = 0; k < contours.size(); ++k) {
      std::vector<TrueTypeFile::Point> expected;
      for (std::size_t i = 0; i < contours[k].size(); ++i) {
        const auto& point = contours[k][i];
        // At this em a unit is exactly 32768 in 16.16, so the points can be compared for equality,
        // without a tolerance.
        expected.push_back({FromUnits(point.x, 2048), FromUnits(point.y, 2048), point.on});
        // Wraps around, as the pair may span the end and the start of the contour.
        const auto& next = contours[k][(i + 1) % contours[k].size()];
        sawImpliedMidpoint = sawImpliedMidpoint || (!point.on && !next.on);
      }
      EXPECT_TRUE(SameCycle(Flatten(outline.Polygons[k]), expected)) << c << " contour " << k;
      // Every polygon closes at its start.
      const OutlineCurve& lastCurve = outline.Polygons[k].Curves.back();
      EXPECT_EQ(lastCurve.Points.back(), outline.Polygons[k].Start) << c;
    }
  }
  EXPECT_TRUE(sawImpliedMidpoint) << "no glyph tested has two control points in a row";
}

TEST_F(FreeTypeFontSourceTest, BlanksMissingCharactersAndStyles) {
  const auto font = source_.Open(Describe("Liberation Sans"));
  TrueTypeFile file(font->Match().File);
  const GlyphOutline space = font->Outline(U' ');
  EXPECT_TRUE(space.Polygons.empty());
  EXPECT_FALSE(space.Missing);
  EXPECT_EQ(font->CharWidths(U' ').Advance(), HalfUnits(file.Advance(file.GlyphIndex(' '))));
  // A Han character that the face lacks: unlike the space its outline is flagged missing, and its
  // advance is that of glyph 0, the font's own glyph for missing characters.
  const GlyphOutline han = font->Outline(0x4E00);
  EXPECT_TRUE(han.Missing);
  EXPECT_TRUE(han.Polygons.empty());
  EXPECT_EQ(font->CharWidths(0x4E00).Advance(), HalfUnits(file.Advance(0)));

  const auto bold = source_.Open(Describe("Liberation Sans", -1024, kWeightBold));
  EXPECT_EQ(bold->Match().Style, "Bold");
  const auto italic = source_.Open(Describe("Liberation Sans", -1024, kWeightNormal, true));
  EXPECT_EQ(italic->Match().Style, "Italic");
  // The style name alone could be right over upright shapes, so the outlines are compared too.
  EXPECT_NE(italic->Outline(U'l'), font->Outline(U'l'));
  EXPECT_FALSE(bold->Match().Fallback);
  EXPECT_THROW(source_.Open(Describe("Liberation Sans", -kMaxEmHeight - 1)), std::invalid_argument);
}

TEST_F(FreeTypeFontSourceTest, InstalledFacesByName) {
  const auto faces = source_.EnumFaces("liberation SANS");
  ASSERT_FALSE(faces.empty());
  EXPECT_EQ(faces[0].FaceName, "Liberation Sans");
  EXPECT_EQ(faces[0].Weight, kWeightNormal);
  EXPECT_FALSE(faces[0].Italic);
  EXPECT_EQ(faces[0].Charset, kAnsiCharset);
  EXPECT_EQ(faces.size(), 4u);  // regular, italic, bold, bold italic, each once
  const auto all = source_.EnumFaces("");
  // With an empty name the family is listed once, not once per style as above.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const FontDescription& d) { return d.FaceName == "Liberation Sans"; }),
            1);
  EXPECT_TRUE(source_.EnumFaces("LiberationSans").empty());  // fontconfig would ignore the blank
  EXPECT_TRUE(source_.EnumFaces("No Such Face 4711").empty());
}

TEST_F(FreeTypeFontSourceTest, FacesNotInstalledFallBackWithOneLogLine) {
  // Each font is described anew: a face not installed never gets the face opened before it.
  EXPECT_EQ(source_.Open(Describe("Liberation Mono"))->Match().Face, "Liberation Mono");
  // The second round checks that a repeated fallback adds no log line. The fixture, and with it
  // the source and its log, is new for each test.
  for (int i = 0; i < 2; ++i) {
    const auto font = source_.Open(Describe("No Such Face 4711"));
    EXPECT_TRUE(font->Match().Fallback);
    EXPECT_EQ(font->Match().RequestedFace, "No Such Face 4711");
    EXPECT_FALSE(font->Match().Face.empty());
    EXPECT_NE(font->Match().Face, "Liberation Mono");
    EXPECT_FALSE(font->Outline(U'A').Polygons.empty());
  }
  // Counted before Arial is opened, as that fallback may log a line of its own; fatal on failure,
  // since log_[0] is read next.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("No Such Face 4711"), std::string::npos);

  // Arial is not installed; its metric-compatible stand-in keeps its advances.
  const auto arial = source_.Open(Describe("Arial"));
  EXPECT_TRUE(arial->Match().Fallback);
  // Which face stands in depends on the installed fonts, so the advance is checked only for this
  // one.
  if (arial->Match().Face == "Liberation Sans") {
    EXPECT_EQ(arial->CharWidths(U'A').Advance(), 683);
  }
}

TEST_F(FreeTypeFontSourceTest, AnEastAsianCharsetPrefersAFaceOfItsLanguage) {
  const auto all = source_.EnumFaces("");
  if (std::none_of(all.begin(), all.end(), [](const FontDescription& d) { return d.Charset == kShiftJisCharset; })) {
    GTEST_SKIP() << "no Japanese face installed";
  }
  FontDescription description = Describe("No Such Face 4711");
  description.Charset = kShiftJisCharset;
  const auto font = source_.Open(description);
  EXPECT_TRUE(font->Match().Fallback);
  EXPECT_FALSE(font->Outline(0x3042).Missing) << font->Match().Face;  // HIRAGANA LETTER A
}

TEST_F(FreeTypeFontSourceTest, ANameIsNeverReadAsAPattern) {
  // Read as fontconfig pattern texts these would name Liberation Mono (with a weight, or as the
  // first of a list); as names they name no installed family.
  for (const char* name : {"Liberation Mono:weight=200", "Liberation Mono,Liberation Serif", "Liberation Mono-12:bold"}) {
    EXPECT_TRUE(source_.EnumFaces(name).empty()) << name;
    const auto font = source_.Open(Describe(name));
    EXPECT_TRUE(font->Match().Fallback) << name;
    EXPECT_EQ(font->Match().RequestedFace, name);
    EXPECT_NE(font->Match().Face, "Liberation Mono") << name;
  }
}

TEST_F(FreeTypeFontSourceTest, FontsServeSeveralThreadsAndOutliveTheirSource) {
  // Declared outside the block, so the font is used once more after its source is gone.
  std::unique_ptr<Font> kept;
  std::vector<GlyphOutline> expected;
  const std::u16string text = u"The quick brown fox";
  {
    FreeTypeFontSource source;
    kept = source.Open(Describe("Liberation Serif"));
    for (const char16_t c : text) expected.push_back(kept->Outline(c));
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same int; they are compared after the
    // joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
      // t is captured by value because the loop changes it while the threads run; the rest is
      // shared by reference and outlives the joins.
      threads.emplace_back([&, t] {
        const auto font = source.Open(Describe("Liberation Serif"));
        for (int round = 0; round < 5; ++round) {
          // expected is complete before the first thread starts and is only read from then on.
          for (std::size_t i = 0; i < text.size(); ++i) mismatches[t] += font->Outline(text[i]) != expected[i];
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
  }
  EXPECT_EQ(kept->Outline(text[0]), expected[0]);
}

TEST(FreeTypeFontSourceCubic, CubicFacesGiveQuadraticRecordsOnly) {
  FreeTypeFontSource source;
  std::unique_ptr<Font> font;
  for (const char* face : {"Nimbus Sans", "C059", "Nimbus Roman"}) {
    if (!source.EnumFaces(face).empty()) {
      font = source.Open(Describe(face));
      break;
    }
  }
  // The file name stands in for a look at the tables, as .otf files usually hold cubic CFF
  // outlines. The null test comes first, since font is empty when none of the faces was found.
  if (!font || font->Match().File.find(".otf") == std::string::npos) GTEST_SKIP() << "no CFF face installed";
  const GlyphOutline o = font->Outline(U'o');
  ASSERT_EQ(o.Polygons.size(), 2u);
  for (const OutlinePolygon& polygon : o.Polygons) {
    EXPECT_EQ(polygon.Curves.back().Points.back(), polygon.Start);
    for (const OutlineCurve& curve : polygon.Curves) {
      EXPECT_TRUE(curve.Type == CurveType::Line || curve.Type == CurveType::QSpline);
    }
  }
  const AbcWidths widths = font->CharWidths(U'o');
  // Wide bounds at an em of 1024, since any of the three faces may be the one found.
  EXPECT_GT(widths.B, 400);
  EXPECT_LT(widths.B, 600);
}

}  // namespace
}  // namespace fonts
