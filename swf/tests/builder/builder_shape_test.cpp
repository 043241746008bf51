// The builder's shapes: the pen's records (moves, split lines, degenerate curves, the built-in
// figures), fills and their tag codes, bitmap fills and their order in the movie, and dashed
// outlines with the worked values of their patterns.
#include <gtest/gtest.h>

#include <cmath>

#include "builder_test_support.h"
#include "swf/bitmap_tags.h"
#include "swf/flash_movie.h"
#include "swf/swf_error.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using builder_test::RecordTexts;
using Texts = std::vector<std::string>;

// A pen turns moves, lines and curves into shape records, and the tests compare those records as
// short texts: S for a style change, L for a straight edge, C for a curve with its control and
// anchor deltas, E for the end. Shapes of a pixel movie, such as the one made here, scale their
// input by 20 to twips, while a pen built directly on a record list works in twips. Fills, line
// styles and bounds are checked on the shape itself or on the tag read back after a save. The dash
// tests pass finished records through DashShapeRecords, which walks along the edges and leaves out
// every second piece of the pattern.
TFlashMovie PixelMovie() { return TFlashMovie(0, 0, 320, 240, 15, true); }

TEST(BuilderShape, PixelRectangleRecordsAndBounds) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& shape = movie.AddRectangle(0, 0, 100, 50);
  // The record lists both X values before the Y values: 0 to 2000 across, 0 to 1000 down.
  EXPECT_EQ(shape.Bounds().GetRec(), (TSWFRectRec{0, 2000, 0, 1000}));
  EXPECT_EQ(shape.GetWidth(false), 100);
  // The argument chooses twips over pixels.
  EXPECT_EQ(shape.GetWidth(true), 2000);
  EXPECT_EQ(shape.GetYMax(), 50);
  // The pen is at (0, 0) already: no move-to.
  EXPECT_EQ(RecordTexts(shape.Tag().Edges),
            (Texts{"S f1 0", "L 2000 0", "L 0 1000", "L -2000 0", "L 0 -1000", "E"}));
  // The colour comes after the outline was drawn, so the fill index is put into the opening record
  // that already exists.
  shape.SetSolidColor(255, 0, 255, 255);
  EXPECT_EQ(RecordTexts(shape.Tag().Edges)[0], "S f1 1");

  // The arguments are two corners, not a corner and a size: from (5, 5) to (10, 10) each side is 5
  // pixels, or 100 twips.
  TFlashShape& moved = movie.AddRectangle(5, 5, 10, 10);
  EXPECT_EQ(RecordTexts(moved.Tag().Edges),
            (Texts{"S move 100 100 f1 0", "L 100 0", "L 0 100", "L -100 0", "L 0 -100", "E"}));
}

TEST(BuilderShape, MoveToComparesTheScaledPoint) {
  // A second move to the point the pen stands on records nothing; a move elsewhere replaces the
  // first record's move-to.
  TFlashMovie movie = PixelMovie();
  TFlashShape& shape = movie.AddShape();
  shape.Edges().MoveTo(5, 5);
  // A null result tells the caller that no move was recorded.
  EXPECT_EQ(shape.Edges().MoveTo(5, 5), nullptr);
  shape.Edges().MoveTo(100, 100);
  // Only the last move is left, at 100 x 20 = 2000, because no edge was drawn between the two.
  EXPECT_EQ(RecordTexts(shape.Tag().Edges), Texts{"S move 2000 2000 f1 0"});
  EXPECT_EQ(shape.Edges().MoveDelta(0, 0), nullptr);
}

TEST(BuilderShape, LongLinesAreSplitIntoExactPieces) {
  const struct {
    std::int32_t dx, dy;
    Texts records;
  } cases[] = {
      {70000, 0, {"L 35000 0", "L 35000 0"}},
      {131071, 0, {"L 43690 0", "L 43691 0", "L 43690 0"}},
      {0, -65535, {"L 0 -65535"}},
      {65536, -3, {"L 32768 -2", "L 32768 -1"}},  // -1.5 rounds to the even -2
      {0, 0, {}},
  };
  for (const auto& c : cases) {
    TSWFShapeRecords records;
    TFlashEdges pen(records);
    // One edge holds at most 65535 per axis, so 65536 needs two pieces and 131071 three. Each
    // piece runs to the rounded point on the line: thirds of 131071 end at 43690, 87381 and
    // 131071, giving 43690, 43691 and 43690. The rounding therefore never adds up.
    pen.LineDelta(c.dx, c.dy);
    // The opening style change is there even when a zero line adds no edge.
    Texts expected{"S f1 0"};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(RecordTexts(records), expected) << c.dx << ", " << c.dy;
    // The pen stands at the exact end, whatever the split.
    EXPECT_EQ(pen.X(), c.dx);
    EXPECT_EQ(pen.Y(), c.dy);
  }
}

TEST(BuilderShape, DegenerateCurvesBecomeStraightEdges) {
  const struct {
    const char* what;
    std::int32_t cx, cy, ax, ay;  // absolute, the pen at (100, 100)
    Texts records;
  } cases[] = {
      {"control on the line along x", 150, 100, 300, 100, {"L 200 0"}},
      {"control on the line along y", 100, 40, 100, 20, {"L 0 -80"}},
      {"control at the pen", 100, 100, 130, 140, {"L 30 40"}},
      {"anchor at the control", 130, 140, 130, 140, {"L 30 40"}},
      {"anchor at the pen", 150, 150, 100, 100, {}},
      {"a real curve", 200, 100, 200, 200, {"C 100 0 0 100"}},
  };
  for (const auto& c : cases) {
    TSWFShapeRecords records;
    TFlashEdges pen(records);
    pen.MoveTo(100, 100);
    // The points are absolute and the records relative: in the last case the control (200, 100) is
    // 100 0 from the pen, and the anchor (200, 200) is 0 100 from the control.
    pen.CurveTo(c.cx, c.cy, c.ax, c.ay);
    Texts expected{"S move 100 100 f1 0"};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(RecordTexts(records), expected) << c.what;
    // The pen ends on the anchor in every case, also when a line or nothing at all was recorded,
    // so that the next edge starts at the right place.
    EXPECT_EQ(pen.X(), c.ax) << c.what;
    EXPECT_EQ(pen.Y(), c.ay) << c.what;
  }
}

TEST(BuilderShape, CircleCurvesAreCutNotRounded) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& circle = movie.AddCircle(5, 5, 5);
  EXPECT_EQ(circle.Bounds().GetRec(), (TSWFRectRec{0, 200, 0, 200}));
  const Texts records = RecordTexts(circle.Tag().Edges);
  // One style change, eight arcs and the end record.
  ASSERT_EQ(records.size(), 10u);
  // Drawing starts at the rightmost point of the circle, (10, 5) in pixels.
  EXPECT_EQ(records[0], "S move 200 100 f1 0");
  // The box is 200 twips wide: 200 x 0.1465 = 29.3 is cut to 29. The second arc mirrors the first.
  EXPECT_EQ(records[1], "C 0 41 -29 29");
  EXPECT_EQ(records[2], "C -29 29 -41 0");
  EXPECT_EQ(records[9], "E");

  // A box whose products land on whole numbers: 2000 x 0.1465 is 293 exactly, not 292.
  TSWFShapeRecords records2000;
  TFlashEdges pen(records2000);
  // The pen has no movie behind it, so these are twips. A product falling a hair below 293 in
  // floating point would lose a whole twip when cut.
  pen.Ellipse(2000, 2000);
  EXPECT_EQ(RecordTexts(records2000)[1], "C 0 414 -293 293");
}

TEST(BuilderShape, RoundRectangleGoesRoundItsBox) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& shape = movie.AddRoundRect(0, 0, 100, 50, 10);
  const Texts records = RecordTexts(shape.Tag().Edges);
  // The radius is 200 twips, so the path begins on the right side, just below the top corner.
  // Between corners remain 1000 - 400 = 600 down and 2000 - 400 = 1600 across.
  EXPECT_EQ(records.front(), "S move 2000 200 f1 0");
  // Lines between the corner arcs: down, left, up, right.
  for (const char* line : {"L 0 600", "L -1600 0", "L 0 -600", "L 1600 0"}) {
    EXPECT_NE(std::find(records.begin(), records.end(), line), records.end()) << line;
  }
  // The style change, four lines, two arcs for each of the four corners, and the end.
  EXPECT_EQ(records.size(), 1u + 4 + 8 + 1);
}

TEST(BuilderShape, AlphaDecidesTheTagCode) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& opaque = movie.AddRectangle(0, 0, 10, 10);
  opaque.SetSolidColor(255, 0, 255, 255);
  TFlashShape& seeThrough = movie.AddRectangle(0, 0, 10, 10);
  // An alpha below 255 needs colours with an alpha channel, which DefineShape3 has and
  // DefineShape2 lacks.
  seeThrough.SetSolidColor(168, 167, 170, 150);
  EXPECT_EQ(opaque.GetMinVersion(), 2);
  EXPECT_EQ(seeThrough.GetMinVersion(), 3);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  EXPECT_EQ(builder_test::TagCodes(*reader), (std::vector<std::uint16_t>{kTagDefineShape2, kTagDefineShape3, kTagEnd}));
}

TEST(BuilderShape, LineWidthWidensTheWrittenBounds) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  // Style indexes start at 1, as 0 means no line.
  EXPECT_EQ(shape.AddLineStyle(3, {0, 0, 0, 255}), 1);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* tag = builder_test::FindTag<TSWFDefineShape>(*reader);
  ASSERT_NE(tag, nullptr);
  // 60 twips wide: 30 on every side.
  EXPECT_EQ(tag->ShapeBounds.GetRec(), (TSWFRectRec{-30, 230, -30, 230}));
  // The widening applies only to what is written; if it stayed in the shape, each save would make
  // the bounds grow.
  EXPECT_EQ(shape.Bounds().GetRec(), (TSWFRectRec{0, 200, 0, 200}));
}

// Gives each of its tests a fresh 320 x 240 JPEG in a temporary directory. The picture has a
// single colour because the tests look only at its size and its place in the movie.
class BuilderShapeImage : public ::testing::Test {
 protected:
  void SetUp() override {
    jpeg_ = dir_ / "picture.jpg";
    testing_support::WriteBytes(jpeg_, builder_test::MakeJpeg(320, 240, [](int, int) {
      return std::array<std::uint8_t, 3>{10, 20, 30};
    }, false));
  }
  // Kept as a member so that the directory lasts as long as the test that reads from it.
  testing_support::TempDir dir_;
  std::filesystem::path jpeg_;
};

TEST_F(BuilderShapeImage, FitScaleStretchesThePictureOntoTheShape) {
  TFlashMovie movie = PixelMovie();
  TFlashImage& image = movie.AddImage(jpeg_);
  TFlashShape& shape = movie.AddShapeImage(image);
  EXPECT_EQ(image.GetCharacterId(), 1);
  EXPECT_EQ(shape.GetCharacterId(), 2);
  // One pixel less than the picture on each axis: 6400 - 20 = 6380 and 4800 - 20 = 4780.
  EXPECT_EQ(shape.Bounds().GetRec(), (TSWFRectRec{0, 6380, 0, 4780}));
  ASSERT_EQ(shape.Tag().FillStyles.size(), 1u);
  const auto& fill = dynamic_cast<const TSWFImageFill&>(*shape.Tag().FillStyles[0]);
  EXPECT_EQ(fill.FillStyleType, kFillClippedBitmap);
  EXPECT_EQ(fill.BitmapId, 1);
  // 6380 / 320 + 15/4096 = 19.941162109375, exactly, as 16.16.
  EXPECT_EQ(fill.Matrix.ScaleX, 1306864);
  // 4780 / 240 has no exact 16.16 value, so this axis is compared with a tolerance.
  EXPECT_NEAR(fill.Matrix.ScaleY / 65536.0, 4780.0 / 240 + 0.003662109375, 1e-4);
  EXPECT_EQ(fill.Matrix.TranslateX, -5);
  EXPECT_EQ(fill.Matrix.TranslateY, -5);
  builder_test::SaveChecked(movie);
}

TEST_F(BuilderShapeImage, ClipAndTileScaleByTwentyFromTheBounds) {
  TFlashMovie movie = PixelMovie();
  TFlashImage& image = movie.AddImage(jpeg_);
  TFlashShape& shape = movie.AddRectangle(10, 20, 30, 40);
  const auto& clip = shape.SetImageFill(image, ifmClip, 0.5f, 2.0f);
  EXPECT_EQ(clip.FillStyleType, kFillClippedBitmap);
  // At scale 1 a bitmap pixel covers one twip, so the requested factor is multiplied by 20: 0.5
  // gives 10 and 2.0 gives 40.
  EXPECT_EQ(clip.Matrix.ScaleX, 10 << 16);
  EXPECT_EQ(clip.Matrix.ScaleY, 40 << 16);
  // The picture starts at the shape's corner less 5 twips: 10 x 20 - 5 = 195 and 20 x 20 - 5 =
  // 395.
  EXPECT_EQ(clip.Matrix.TranslateX, 195);
  EXPECT_EQ(clip.Matrix.TranslateY, 395);
  const auto& tile = shape.SetImageFill(image, ifmTile, 1.0f, 1.0f);
  EXPECT_EQ(tile.FillStyleType, kFillRepeatingBitmap);
  // The second fill is added behind the first rather than replacing it, and the outline now points
  // to index 2.
  EXPECT_EQ(RecordTexts(shape.Tag().Edges)[0], "S move 200 400 f1 2");
}

TEST_F(BuilderShapeImage, AnImageAddedAfterItsShapeMovesInFrontOfIt) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  TFlashImage& image = movie.AddImage(jpeg_);
  // A bitmap has to be defined before the shape that uses it, so setting the fill also reorders
  // the movie's list.
  shape.SetImageFill(image, ifmClip);
  const auto& objects = movie.GetObjectList();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].get(), &image);
  EXPECT_EQ(objects[1].get(), &shape);
  // An image before its shape stays where it is.
  EXPECT_FALSE(movie.PlaceBefore(image, shape));
  builder_test::SaveChecked(movie);
}

TEST(BuilderShape, FittingAPictureWithoutSizeFailsAndAddsNothing) {
  TFlashMovie movie = PixelMovie();
  TFlashImage& empty = movie.AddCharacter(std::make_unique<TFlashImage>());
  // The fit scale divides by the picture's size, which is zero here. The refusal comes before the
  // new shape is listed or takes an id: one object remains and the next id is still 2.
  EXPECT_THROW(movie.AddShapeImage(empty), SwfError);
  EXPECT_EQ(movie.GetObjectList().size(), 1u);
  EXPECT_EQ(movie.NextCharacterId, 2);
  // This shape knows the movie but is not in its list; the direct call is refused just the same.
  TFlashShape shape(&movie);
  EXPECT_THROW(shape.SetImageFill(empty, ifmFit, 1, 1), SwfError);
}

TEST(BuilderShape, FlipMirrorsTheRecordsAndThePen) {
  TSWFShapeRecords records;
  TFlashEdges pen(records);
  pen.MoveTo(10, 20);
  pen.LineTo(30, 20);
  pen.CurveTo(40, 30, 50, 50);
  // Mirrors Y only. The curve was 10 10 then 10 20 in relative terms, and both Y parts change
  // sign.
  pen.Flip(false, true);
  EXPECT_EQ(RecordTexts(records), (Texts{"S move 10 -20 f1 0", "L 20 0", "C 10 -10 10 -20"}));
  EXPECT_EQ(pen.Y(), -50);
  pen.CloseShape();
  // The start of the outline was mirrored too: from the pen at (50, -50) back to (10, -20) is -40
  // 30.
  EXPECT_EQ(RecordTexts(records).back(), "L -40 30");
}

// --- Dashes

// A shape of straight edges from (0, 0) with a line style and the pattern.
TSWFShapeRecords DashedEdges(std::initializer_list<std::uint8_t> pattern,
                             std::initializer_list<std::pair<std::int32_t, std::int32_t>> edges) {
  TSWFShapeRecords records;
  TFlashEdges pen(records);
  // Puts the line style into the opening record; the dashes repeat it after each gap.
  pen.GetStyleChange().SetLineStyle(1);
  for (const auto& [dx, dy] : edges) pen.LineDelta(dx, dy);
  TFlashLineStyle style;
  // Pattern entries are whole pixels, so an entry of 5 becomes 100 twips along the edge.
  for (auto length : pattern) style.Add(length);
  return DashShapeRecords(records, style, 0, false);
}

TEST(BuilderDash, FiveFiveCutsAnEdgeIntoTenDashes) {
  const Texts records = RecordTexts(DashedEdges({5, 5}, {{2000, 0}}));
  // The fills are set to 0 because separate dashes enclose no area.
  Texts expected{"S f0 0 f1 0 line 1"};
  for (int i = 0; i < 10; ++i) {
    expected.push_back("L 100 0");
    // Moves hold absolute points: 200, 400 and so on to 2000. The last gap ends exactly at the
    // edge's end and still leaves its move.
    expected.push_back("S move " + std::to_string(200 * (i + 1)) + " 0 line 1");
  }
  EXPECT_EQ(records, expected);
}

TEST(BuilderDash, APieceCarriesOverToTheNextEdgeInItsPhase) {
  // Pieces of 60 and 20 twips on two edges of 50: 50 drawn; on the second edge the 10 left of
  // that piece, a 20 gap, and 20 of the next 60 up to the edge's end.
  const Texts records = RecordTexts(DashedEdges({3, 1}, {{50, 0}, {50, 0}}));
  // The 50 and the 10 are two records of one dash, with no style change between them. The move
  // goes to 50 + 10 + 20 = 80.
  EXPECT_EQ(records, (Texts{"S f0 0 f1 0 line 1", "L 50 0", "L 10 0", "S move 80 0 line 1", "L 20 0"}));
}

TEST(BuilderDash, DiagonalDashesFollowTheEdge) {
  // An edge of length 500 (300, 400) in dashes of 100 twips.
  const Texts records = RecordTexts(DashedEdges({5}, {{300, 400}}));
  EXPECT_EQ(records, (Texts{"S f0 0 f1 0 line 1", "L 60 80", "S move 120 160 line 1", "L 60 80",
                            "S move 240 320 line 1", "L 60 80"}));
}

TEST(BuilderDash, EmptyPatternIsSolidAndZeroIsRefused) {
  TFlashLineStyle style;
  // A piece of no length would not carry the walk forward. The refused entry is not kept either.
  EXPECT_THROW(style.Add(0), SwfError);
  EXPECT_EQ(style.Count(), 0);
  TSWFShapeRecords records;
  TFlashEdges pen(records);
  pen.LineDelta(100, 0);
  EXPECT_EQ(RecordTexts(DashShapeRecords(records, style, 1, false)), RecordTexts(records));

  // A dashed shape with an empty pattern writes its records unchanged.
  TFlashMovie movie = PixelMovie();
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  shape.AddLineStyle(1, {0, 0, 0, 255});
  // Called for its effect alone: the shape now has a pattern, though one without entries.
  shape.GetLineStyle();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* tag = builder_test::FindTag<TSWFDefineShape>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(RecordTexts(tag->Edges), (Texts{"S line 1", "L 200 0", "L 0 200", "L -200 0", "L 0 -200", "E"}));
}

TEST(BuilderDash, ACurveEndingWhereItStartsStaysUndashed) {
  TSWFShapeRecords records;
  TFlashEdges pen(records);
  pen.GetStyleChange().SetLineStyle(1);
  // The curve goes out and comes back, so its total displacement is zero. CurveDelta records it as
  // given, whereas CurveTo leaves no record for an anchor at the pen.
  pen.CurveDelta(500, 500, -500, -500);
  TFlashLineStyle style;
  style.Add(2);
  EXPECT_EQ(RecordTexts(DashShapeRecords(records, style, 0, false)),
            (Texts{"S f0 0 f1 0 line 1", "C 500 500 -500 -500"}));
}

TEST(BuilderDash, DashedCurvesStayOnTheCurve) {
  // A circle of radius 2000 twips in dashes of 10 pixels: every piece ends on the circle (within
  // the curve's flattening), the pieces alternate, and the walk goes once round.
  TSWFShapeRecords records;
  TFlashEdges pen(records);
  pen.GetStyleChange().SetLineStyle(1);
  // The centre is (2000, 2000), and drawing starts at the rightmost point, (4000, 2000), where the
  // walk below begins as well.
  pen.Ellipse(4000, 4000);
  TFlashLineStyle style;
  style.Add(10);
  const TSWFShapeRecords dashed = DashShapeRecords(records, style, 0, false);
  double x = 4000, y = 2000;
  int draws = 0, gaps = 0;
  // The opening style change is skipped, as it does not move the pen.
  for (std::size_t i = 1; i < dashed.size(); ++i) {
    const auto& record = *dashed[i];
    if (record.ShapeRecType() == TSWFShapeRecType::StyleChange) {
      const auto& move = static_cast<const TSWFStyleChangeRecord&>(record);
      ASSERT_TRUE(move.StateMoveTo);
      // A move holds an absolute point despite the field's name, so it replaces the position where
      // edges add to it.
      x = move.DeltaX;
      y = move.DeltaY;
      ++gaps;
    } else if (record.ShapeRecType() == TSWFShapeRecType::CurvedEdge) {
      const auto& curve = static_cast<const TSWFCurvedEdgeRecord&>(record);
      // The anchor is relative to the control point, so both deltas together give the step to the
      // curve's end.
      x += curve.ControlDeltaX + curve.AnchorDeltaX;
      y += curve.ControlDeltaY + curve.AnchorDeltaY;
      ++draws;
    } else {
      const auto& line = static_cast<const TSWFStraightEdgeRecord&>(record);
      x += line.DeltaX;
      y += line.DeltaY;
      ++draws;
    }
    // Checked after every record, so the ends of gaps have to lie on the circle as well; 40 twips
    // is 2 pixels.
    EXPECT_NEAR(std::hypot(x - 2000, y - 2000), 2000, 40) << "record " << i;
  }
  // Circumference 12566 twips in pieces of 200: about 31 drawn and 31 left out (a piece may be
  // cut where two curves meet).
  EXPECT_GE(draws, 28);
  // The eight arcs have seven joins between them, and each may split a dash in two, which gives
  // about 31 + 7 = 38.
  EXPECT_LE(draws, 45);
  EXPECT_GE(gaps, 28);
}

TEST(BuilderDash, AFilledOutlineIsFilledOnceWithoutItsLine) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  shape.SetSolidColor(255, 0, 0, 255);
  shape.AddLineStyle(1, {0, 0, 0, 255});
  shape.GetLineStyle().Add(5);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* tag = builder_test::FindTag<TSWFDefineShape>(*reader);
  ASSERT_NE(tag, nullptr);
  const Texts records = RecordTexts(tag->Edges);
  // The fill without line, then the dashes starting from the outline's start.
  const Texts start{"S f1 1 line 0", "L 200 0", "L 0 200", "L -200 0", "L 0 -200", "S move 0 0 f0 0 f1 0 line 1",
                    "L 100 0", "S move 200 0 line 1"};
  // Keeps the range below from running past the end of the list.
  ASSERT_GE(records.size(), start.size());
  EXPECT_EQ(Texts(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(start.size())), start);
  // The shape's own records are back after the write.
  EXPECT_EQ(RecordTexts(shape.Tag().Edges).size(), 6u);
}

TEST(BuilderShape, AssignCopiesTheWholeShape) {
  TFlashMovie movie = PixelMovie();
  TFlashShape& source = movie.AddRectangle(1, 2, 3, 4);
  source.SetSolidColor(1, 2, 3, 100);
  source.GetLineStyle().Add(4);
  TFlashShape copy;
  copy.Assign(source);
  // The copy was made without a movie and takes over the source's owner, along with its id.
  EXPECT_EQ(copy.Owner(), &movie);
  EXPECT_EQ(copy.GetCharacterId(), source.GetCharacterId());
  // The alpha of 100 counts as transparency, and the copy has to know it to choose the right tag.
  EXPECT_TRUE(copy.HasAlpha());
  EXPECT_EQ(copy.Bounds().GetRec(), source.Bounds().GetRec());
  EXPECT_EQ(copy.FillStyle1(), 1);
  EXPECT_EQ(copy.GetLineStyle().Entries(), std::vector<std::uint8_t>{4});
  EXPECT_EQ(RecordTexts(copy.Tag().Edges), RecordTexts(source.Tag().Edges));
  TFlashImage image;
  // Only another shape can be assigned to a shape; a different kind of character is refused.
  EXPECT_THROW(copy.Assign(image), std::invalid_argument);
}

}  // namespace
}  // namespace swf
