// Shapes: fill and line styles, the shape records, style arrays and the DefineShape tags, as byte
// tables; copies; the limits of the packed forms; and bodies the reader must refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "swf/shape_tags.h"
#include "swf/swf_error.h"
#include "swf/swf_tools.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

// The bytes a record writes on its own (padded to a byte).
std::string RecordHex(TSWFShapeRecord& record) {
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  record.WriteToStream(engine);
  engine.FlushBits(true);
  return ToHex(buffer.Bytes());
}

std::string FillHex(TSWFFillStyle& style) {
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  style.WriteToStream(engine);
  return ToHex(buffer.Bytes());
}

// Reads records from bytes with the given widths.
TSWFShapeRecords ReadRecords(const Bytes& bytes, int fillBits, int lineBits, const TSWFDefineShape* shape = nullptr) {
  ByteCursor cursor(bytes);
  TBitsEngine engine(cursor);
  TSWFShapeRecords records;
  ReadShapeRecords(engine, records, fillBits, shape, lineBits);
  EXPECT_EQ(cursor.Remaining(), 0u);
  return records;
}

// A byte table as ToHex writes it.
std::string Table(const char* hex) { return ToHex(Hex(hex)); }

template <class T>
T& As(TSWFShapeRecord& record) {
  return dynamic_cast<T&>(record);
}

TEST(ShapeRecords, EdgesAsByteTables) {
  struct Case {
    const char* name;
    std::unique_ptr<TSWFShapeRecord> record;
    const char* hex;
  };
  Case cases[] = {
      {"straight (0, 0) writes nothing", std::make_unique<TSWFStraightEdgeRecord>(0, 0), ""},
      // 1 1 | count 8 - 2 = 0110 | 0 not general | 1 vertical | 100 in 8 bits.
      {"vertical (0, 100)", std::make_unique<TSWFStraightEdgeRecord>(0, 100), "D9 64"},
      {"horizontal (100, 0)", std::make_unique<TSWFStraightEdgeRecord>(100, 0), "D8 64"},
      // 1 1 | 0010 | 1 general | 0011 | 1011, then pad.
      {"general (3, -5)", std::make_unique<TSWFStraightEdgeRecord>(3, -5), "CA 76"},
      // 1 0 | count 5 - 2 | 01010 00000 00000 10110.
      {"curve", std::make_unique<TSWFCurvedEdgeRecord>(10, 0, 0, -10), "8D 40 05 80"},
      {"curve of zeros writes nothing", std::make_unique<TSWFCurvedEdgeRecord>(), ""},
      {"end record: six zero bits", std::make_unique<TSWFEndShapeRecord>(), "00"},
  };
  for (Case& c : cases) EXPECT_EQ(RecordHex(*c.record), Table(c.hex)) << c.name;

  // The largest deltas that fit the count field, -65536 (17 bits two's complement) included; one
  // more does not fit.
  TSWFStraightEdgeRecord widest(65535, -65536);
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  widest.WriteToStream(engine);
  TSWFEndShapeRecord().WriteToStream(engine);
  engine.FlushBits(true);
  const auto read = ReadRecords(buffer.ToVector(), 0, 0);
  EXPECT_EQ(As<TSWFStraightEdgeRecord>(*read[0]).DeltaX, 65535);
  EXPECT_EQ(As<TSWFStraightEdgeRecord>(*read[0]).DeltaY, -65536);
  TSWFStraightEdgeRecord tooWide(65536, 0);
  EXPECT_THROW(RecordHex(tooWide), SwfError);
  TSWFCurvedEdgeRecord tooWideCurve(0, 0, 0, -65537);
  EXPECT_THROW(RecordHex(tooWideCurve), SwfError);
}

TEST(ShapeRecords, StyleChangesAsByteTables) {
  {
    // No style flag and StateMoveTo false: the move flag is forced, so the record cannot read as
    // the end record. 0 | 0000 | 1 | count 6 | 010100 | 101100.
    TSWFStyleChangeRecord record;
    record.DeltaX = 20;
    record.DeltaY = -20;
    EXPECT_EQ(RecordHex(record), "04 CA 58");
  }
  {
    // Fill style 1 only, no move: 0 | 0 0 1 0 | 0 | index 1 in one bit.
    TSWFStyleChangeRecord record;
    record.NumFillBits = 1;
    record.SetFillStyle1(1);
    EXPECT_EQ(RecordHex(record), "12");
  }
  {
    // Every flag: move (5, 5) in 4 bits, fill 0 = 1 and fill 1 = 2 in 2 bits, line 1 in 1 bit.
    TSWFStyleChangeRecord record;
    record.NumFillBits = 2;
    record.NumLineBits = 1;
    record.SetMoveTo(5, 5);
    record.SetFillStyle0(1);
    record.SetFillStyle1(2);
    record.SetLineStyle(1);
    EXPECT_EQ(RecordHex(record), "3C 8A AD");
  }
  {
    // Only new styles: the move flag stays as StateMoveTo (clear), no move-to is written. Then the
    // pad, one solid red fill, no line styles, and the new widths 1 and 0.
    TSWFStyleChangeRecord record;
    auto fill = std::make_unique<TSWFColorFill>();
    fill->Color.SetRGB({0xFF, 0, 0});
    record.GetNewFillStyles().push_back(std::move(fill));
    EXPECT_TRUE(record.StateNewStyles);
    EXPECT_EQ(RecordHex(record), Table("40 | 01 00 FF 00 00 | 00 | 10"));
    EXPECT_EQ(record.NumFillBits, 1);
    EXPECT_EQ(record.NumLineBits, 0);
  }
  {
    // An index wider than its width does not fit.
    TSWFStyleChangeRecord record;
    record.NumFillBits = 1;
    record.SetFillStyle0(2);
    EXPECT_THROW(RecordHex(record), SwfError);
  }
}

TEST(ShapeRecords, ReadingFollowsTheWidthsOfNewStyles) {
  // A style change with new styles (two fills, so widths 2 and 0; no shape given, so RGBA), then
  // one using fill 2 with the new width, a vertical edge and the end record.
  const Bytes bytes = Hex(
      "40 | 02 00 FF 00 00 FF 00 00 00 FF FF | 00 | 20 |"
      // 0 | 0 0 1 0 | 0 | fill 1 = 10 | 1 1 0110 0 1 01100100 | 000000, pad
      "12 | D9 64 | 00");
  const auto records = ReadRecords(bytes, 0, 0);
  ASSERT_EQ(records.size(), 4u);
  auto& first = As<TSWFStyleChangeRecord>(*records[0]);
  EXPECT_TRUE(first.StateNewStyles);
  EXPECT_FALSE(first.StateMoveTo);
  ASSERT_EQ(first.NewFillStyles().size(), 2u);
  EXPECT_TRUE(first.HasAlpha);
  EXPECT_EQ(As<TSWFStyleChangeRecord>(*records[1]).FillStyle1, 2);
  EXPECT_EQ(As<TSWFStyleChangeRecord>(*records[1]).NumFillBits, 2);
  EXPECT_EQ(As<TSWFStraightEdgeRecord>(*records[2]).DeltaY, 100);
  EXPECT_EQ(records[3]->ShapeRecType(), TSWFShapeRecType::End);
  // Written again with the widths they were read with, the records give the same bits.
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  for (const auto& record : records) record->WriteToStream(engine);
  engine.FlushBits(true);
  EXPECT_EQ(ToHex(buffer.Bytes()), ToHex(bytes));

  // A fill index of zero width and a five-bit move count of zero: 0 | 0 0 0 1 1 | 00000 | end.
  const auto zeroMove = ReadRecords(Hex("0C 00 00"), 0, 0);
  ASSERT_EQ(zeroMove.size(), 2u);
  EXPECT_TRUE(As<TSWFStyleChangeRecord>(*zeroMove[0]).StateMoveTo);
  EXPECT_TRUE(As<TSWFStyleChangeRecord>(*zeroMove[0]).StateFillStyle0);
}

TEST(FillStyles, VariantsAsByteTables) {
  {
    TSWFColorFill fill;
    fill.Color.SetRGB({0xFF, 0, 0});
    EXPECT_EQ(FillHex(fill), "00 FF 00 00");
    fill.HasAlpha = true;
    fill.Color.SetRGBA({1, 2, 3, 0x80});
    EXPECT_EQ(FillHex(fill), "00 01 02 03 80");
  }
  {
    // Identity matrix (seven zero bits, padded), count 2, ratio and RGB per record.
    TSWFGradientFill fill;
    fill.Count = 2;
    fill.GetColor(1).SetRGB({0xFF, 0, 0});
    fill.SetRatio(2, 0xFF);
    fill.GetColor(2).SetRGB({0, 0, 0xFF});
    EXPECT_EQ(FillHex(fill), Table("10 | 00 | 02 | 00 FF 00 00 | FF 00 00 FF"));
    fill.FillStyleType = kFillRadialGradient;
    fill.HasAlpha = true;
    fill.GetColor(2).SetA(0x80);
    EXPECT_EQ(FillHex(fill), Table("12 | 00 | 02 | 00 FF 00 00 FF | FF 00 00 FF 80"));
    const auto [color, ratio] = fill.GetGradRecord(2);
    EXPECT_EQ(color, (TSWFRGBARec{0, 0, 0xFF, 0x80}));
    EXPECT_EQ(ratio, 0xFF);
    EXPECT_THROW(fill.GetColor(9), std::out_of_range);
    fill.Count = 9;
    EXPECT_THROW(FillHex(fill), SwfError);
  }
  {
    // Bitmap fill: type, id, MATRIX scaled 20 (22-bit fields) and translated (40, -60).
    TSWFImageFill fill;
    EXPECT_EQ(fill.FillStyleType, kFillClippedBitmap);
    fill.FillStyleType = kFillRepeatingBitmap;
    fill.BitmapId = 7;
    fill.Matrix.SetScale(20.0f, 20.0f);
    fill.Matrix.SetTranslate(40, -60);
    EXPECT_EQ(FillHex(fill), Table("40 | 07 00 | D9 40 00 05 00 00 07 51 10"));
    fill.FillStyleType = 0x44;  // not a bitmap fill type
    EXPECT_THROW(FillHex(fill), SwfError);
  }
  {
    TSWFLineStyle line;
    line.Width = 20;
    line.Color.SetRGB({0xFF, 0, 0});
    ByteBuffer buffer;
    TBitsEngine engine(buffer);
    line.WriteToStream(engine);
    line.Color.SetHasAlpha(true);
    line.Color.SetA(0x80);
    line.WriteToStream(engine);
    EXPECT_EQ(ToHex(buffer.Bytes()), "14 00 FF 00 00 14 00 FF 00 00 80");
  }
  for (const int type : {0x01, 0x11, 0x13, 0x20, 0x44, 0xFF}) {
    EXPECT_THROW(CreateFillStyle(static_cast<std::uint8_t>(type)), SwfError) << type;
  }
}

TEST(FillStyles, ArrayCountsUseTheEscapeFrom255) {
  const auto countHex = [](std::size_t count) {
    ByteBuffer buffer;
    TBitsEngine engine(buffer);
    WriteStyleCount(engine, count);
    return ToHex(buffer.Bytes());
  };
  EXPECT_EQ(countHex(254), "FE");
  EXPECT_EQ(countHex(255), "FF FF 00");
  EXPECT_EQ(countHex(65535), "FF FF FF");
  EXPECT_THROW(countHex(65536), SwfError);

  // A DefineShape2 of 255 fills: the array starts FF FF 00, its fill indices take 8 bits, and it
  // reads back whole.
  TSWFDefineShape2 shape;
  for (int i = 0; i < 255; ++i) {
    auto fill = std::make_unique<TSWFColorFill>();
    fill->Color.SetRGB({static_cast<std::uint8_t>(i), 0, 0});
    shape.FillStyles.push_back(std::move(fill));
  }
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  change->SetFillStyle0(255);
  shape.Edges.push_back(std::move(change));
  const Bytes bytes = WriteTag(shape);
  // Long header, id, RECT of zeros (one byte), then the escaped count.
  EXPECT_EQ(ToHex({bytes.data() + 6, 6}), "00 00 00 FF FF 00");
  const auto read = ReadTag(bytes);
  const auto& readShape = dynamic_cast<const TSWFDefineShape&>(*read);
  ASSERT_EQ(readShape.FillStyles.size(), 255u);
  EXPECT_EQ(As<TSWFStyleChangeRecord>(readShape.GetEdgeRecord(0)).FillStyle0, 255);
  EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(bytes));
  // The short count form is read too.
  const auto shortForm = ReadTag(Hex("8B 00 | 01 00 | 00 | 01 00 01 02 03 | 00 | 10 | 00"));
  EXPECT_EQ(dynamic_cast<const TSWFDefineShape&>(*shortForm).FillStyles.size(), 1u);
}

TEST(ShapeTags, ByteTables) {
  {
    // No records: header parts, widths byte 00, the end record padded to 00.
    TSWFDefineShape shape;
    shape.ShapeId = 1;
    shape.ShapeBounds.SetRec({0, 200, 0, 200});
    ExpectTagCase("empty DefineShape", shape, "8C 00 | 01 00 | 48 01 90 00 64 00 | 00 | 00 | 00 | 00", 1);
  }
  {
    // A DefineShape3 writes its colours as RGBA, also for styles made without alpha.
    TSWFDefineShape3 shape;
    shape.ShapeId = 1;
    shape.ShapeBounds.SetTRect({100, 0, 0, 100});  // axes sorted
    auto fill = std::make_unique<TSWFColorFill>();
    fill->Color.SetRGB({1, 2, 3});
    shape.FillStyles.push_back(std::move(fill));
    auto line = std::make_unique<TSWFLineStyle>();
    line->Width = 20;
    line->Color.SetRGB({4, 5, 6});
    shape.LineStyles.push_back(std::move(line));
    auto change = std::make_unique<TSWFStyleChangeRecord>();
    change->SetFillStyle1(1);
    change->SetLineStyle(1);
    change->SetMoveTo(0, 0);
    shape.Edges.push_back(std::move(change));
    shape.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 100));
    ExpectTagCase("DefineShape3", shape,
                  "1A 08 | 01 00 | 40 03 20 03 20 | 01 00 01 02 03 FF | 01 14 00 04 05 06 FF | 11 |"
                  // 0 | 0 1 1 0 | 1 | count 0 | 1 | 1 | edge (0, 100) | end record, pad
                  " 34 1E CB 20 00",
                  3);
  }
  {
    // An end record in the middle is dropped; one is appended after the last edge.
    TSWFDefineShape2 shape;
    shape.ShapeId = 2;
    shape.ShapeBounds.SetRec({0, 100, 0, 100});
    shape.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 100));
    shape.Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
    shape.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(100, 0));
    ExpectTagCase("end record in the middle", shape, "8F 05 | 02 00 | 40 03 20 03 20 | 00 00 00 | D9 64 D8 64 00", 2);
    // Ending with one, it is written once.
    shape.Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
    EXPECT_EQ(ToHex(WriteTag(shape)), "8F 05 02 00 40 03 20 03 20 00 00 00 D9 64 D8 64 00");
  }
  {
    // Without fill or line styles, a style change without new styles loses its index flags (so
    // here it writes a move-to to stay a style change).
    TSWFDefineShape shape;
    auto change = std::make_unique<TSWFStyleChangeRecord>();
    change->SetFillStyle0(1);
    change->SetLineStyle(1);
    auto* changePtr = change.get();
    shape.Edges.push_back(std::move(change));
    ExpectTagCase("flags of missing styles cleared", shape, "89 00 | 00 00 | 00 | 00 00 00 | 04 00 00", 1);
    EXPECT_FALSE(changePtr->StateFillStyle0);
    EXPECT_FALSE(changePtr->StateLineStyle);
  }
  {
    // New styles in a DefineShape2: the records after them use the new widths (two fills: 2 bits).
    TSWFDefineShape2 shape;
    shape.ShapeId = 3;
    auto change = std::make_unique<TSWFStyleChangeRecord>();
    for (std::uint8_t c : {0x11, 0x22}) {
      auto fill = std::make_unique<TSWFColorFill>();
      fill->Color.SetRGB({c, c, c});
      change->GetNewFillStyles().push_back(std::move(fill));
    }
    change->HasAlpha = true;  // the shape's setting wins: written as RGB
    shape.Edges.push_back(std::move(change));
    auto use = std::make_unique<TSWFStyleChangeRecord>();
    use->SetFillStyle1(2);
    shape.Edges.push_back(std::move(use));
    ExpectTagCase("new styles", shape,
                  "94 05 | 03 00 | 00 | 00 00 00 | 40 | 02 00 11 11 11 00 22 22 22 | 00 | 20 | 12 00", 2);
  }
}

TEST(ShapeTags, CopiesKeepStyleTypesAndRecords) {
  TSWFDefineShape3 shape;
  shape.ShapeId = 9;
  shape.ShapeBounds.SetRec({-20, 20, -40, 40});
  auto radial = std::make_unique<TSWFGradientFill>();
  radial->FillStyleType = kFillRadialGradient;
  radial->Count = 2;
  radial->Matrix.SetScale(0.5f, 0.5f);
  radial->GetColor(2).SetRGBA({9, 8, 7, 6});
  shape.FillStyles.push_back(std::move(radial));
  auto bitmap = std::make_unique<TSWFImageFill>();
  bitmap->FillStyleType = kFillRepeatingBitmap;
  bitmap->BitmapId = 4;
  shape.FillStyles.push_back(std::move(bitmap));
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  change->SetMoveTo(-20, -40);
  change->SetFillStyle0(2);
  change->GetNewLineStyles().push_back(std::make_unique<TSWFLineStyle>());
  shape.Edges.push_back(std::move(change));
  shape.Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(20, 0, 20, 40));

  const auto copy = shape.Clone();
  const auto& copied = dynamic_cast<const TSWFDefineShape3&>(*copy);
  EXPECT_EQ(copied.FillStyles[0]->FillStyleType, kFillRadialGradient);
  EXPECT_EQ(copied.FillStyles[1]->FillStyleType, kFillRepeatingBitmap);
  EXPECT_EQ(dynamic_cast<const TSWFImageFill&>(*copied.FillStyles[1]).BitmapId, 4);
  EXPECT_EQ(dynamic_cast<const TSWFGradientFill&>(*copied.FillStyles[0]).GetGradRecord(2).first,
            (TSWFRGBARec{9, 8, 7, 6}));
  EXPECT_NE(copied.FillStyles[0].get(), shape.FillStyles[0].get());
  const auto& copiedChange = As<TSWFStyleChangeRecord>(copied.GetEdgeRecord(0));
  EXPECT_EQ(copiedChange.NewLineStyles().size(), 1u);
  EXPECT_NE(copiedChange.NewLineStyles()[0].get(), As<TSWFStyleChangeRecord>(shape.GetEdgeRecord(0)).NewLineStyles()[0].get());
  EXPECT_EQ(ToHex(WriteTag(*copy)), ToHex(WriteTag(shape)));
  ExpectTagCase("gradient and bitmap fills", shape, ToHex(WriteTag(shape)), 3);

  // A shape copies from a shape tag of another code (a builder settles the code when writing).
  TSWFDefineShape2 other;
  other.Assign(shape);
  EXPECT_TRUE(other.HasAlpha);
  EXPECT_EQ(other.Edges.size(), 2u);
  TSWFDefineShape fromEmpty;
  fromEmpty.Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
  CopyShapeRecords({}, fromEmpty.Edges);
  EXPECT_TRUE(fromEmpty.Edges.empty());
  TSWFColorFill solid;
  TSWFImageFill image;
  EXPECT_THROW(solid.Assign(image), std::invalid_argument);
  TSWFEndShapeRecord end;
  TSWFStraightEdgeRecord edge;
  EXPECT_THROW(end.Assign(edge), std::invalid_argument);
}

TEST(ShapeTags, BadBodiesRaise) {
  swf_test::ExpectReadRaises(
      {
          // Gradient announcing nine records (more than its eight slots), with the bytes of nine.
          "BF 00 2E 00 00 00 | 01 00 | 00 | 01 10 00 09 "
          "00 01 01 01 10 02 02 02 20 03 03 03 30 04 04 04 40 05 05 05 50 06 06 06 60 07 07 07 70 08 08 08 80 09 09 09 |"
          " 00 | 10 | 00",
          "88 00 | 01 00 | 00 | 01 20 00 00 | 00",  // fill style type 0x20 has no class
          "87 00 | 01 00 | 00 | 00 00 | 00 | C0",  // records run past the body
          "84 00 | 01 00 | 00 | 05",                // fill array announced, no styles
          // Fill index 2 with one fill style: the writer's index width (1 bit) cannot hold it.
          "8C 00 | 01 00 | 00 | 01 00 FF 00 00 | 00 | 20 | 0A 00",
      },
      kTagDefineShape);
}

}  // namespace
}  // namespace swf
