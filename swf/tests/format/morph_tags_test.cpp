// DefineMorphShape as byte tables: its styles, the offset of the end edges, the records of both
// edge lists; copies; and bodies the reader must refuse.
#include <gtest/gtest.h>

#include <memory>

#include "swf/morph_tags.h"
#include "swf/swf_error.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

std::string Table(const char* hex) { return ToHex(Hex(hex)); }

std::string FillHex(TSWFMorphFillStyle& style) {
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  style.WriteToStream(engine);
  return ToHex(buffer.Bytes());
}

TEST(MorphTags, EmptyMorphShape) {
  // Offset 4: the two style counts, the widths byte and the end record.
  TSWFDefineMorphShape tag;
  tag.CharacterId = 1;
  ExpectTagCase("empty DefineMorphShape", tag, "8E 0B | 01 00 | 00 | 00 | 04 00 00 00 | 00 | 00 | 00 | 00 | 00 | 00", 3);
}

TEST(MorphTags, OffsetCoversStylesWidthsAndStartEdges) {
  TSWFDefineMorphShape tag;
  tag.CharacterId = 2;
  tag.StartBounds.SetRec({0, 100, 0, 100});
  tag.EndBounds.SetRec({0, 200, 0, 200});
  auto fill = std::make_unique<TSWFMorphColorFill>();
  fill->StartColor.SetRGBA({0xFF, 0, 0, 0xFF});
  fill->EndColor.SetRGBA({0, 0, 0xFF, 0x80});
  tag.MorphFillStyles.push_back(std::move(fill));
  auto line = std::make_unique<TSWFMorphLineStyle>();
  line->StartWidth = 20;
  line->EndWidth = 40;
  line->StartColor.SetRGBA({0, 0, 0, 0xFF});
  line->EndColor.SetRGBA({0xFF, 0xFF, 0xFF, 0xFF});
  tag.MorphLineStyles.push_back(std::move(line));
  auto start = std::make_unique<TSWFStyleChangeRecord>();
  start->SetMoveTo(10, 10);
  start->SetFillStyle0(1);
  start->SetLineStyle(1);
  tag.StartEdges.push_back(std::move(start));
  tag.StartEdges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 100));
  // The end edges' style change keeps only its move-to: its style flags are cleared.
  auto end = std::make_unique<TSWFStyleChangeRecord>();
  end->SetMoveTo(20, 20);
  end->SetFillStyle0(1);
  tag.EndEdges.push_back(std::move(end));
  tag.EndEdges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 200));
  ExpectTagCase("DefineMorphShape", tag,
                "B6 0B | 02 00 | 40 03 20 03 20 | 48 01 90 00 64 00 |"
                " 1E 00 00 00 |"                                         // offset 30
                " 01 00 FF 00 00 FF 00 00 FF 80 |"                       // one solid morph fill
                " 01 14 00 28 00 00 00 00 FF FF FF FF FF |"              // one morph line
                " 11 | 2C AA 57 B2 C8 00 |"                              // widths, start edges
                " 00 | 04 CA 29 BA C8 00",                               // end widths, end edges
                3);
  EXPECT_FALSE(dynamic_cast<TSWFStyleChangeRecord&>(tag.GetEndEdgeRecord(0)).StateFillStyle0);

  // An end record in the middle of the start edges is written too.
  TSWFDefineMorphShape middle;
  middle.StartEdges.push_back(std::make_unique<TSWFEndShapeRecord>());
  middle.StartEdges.push_back(std::make_unique<TSWFStraightEdgeRecord>(100, 0));
  const Bytes bytes = WriteTag(middle);
  // 00 00 | 00 | 00 | offset | 00 00 00 | end 000000, edge 11 0110 0 0 01100100, end, pad
  EXPECT_EQ(ToHex(bytes), "91 0B 00 00 00 00 07 00 00 00 00 00 00 03 61 90 00 00 00");
}

TEST(MorphTags, FillStyleVariants) {
  TSWFMorphGradientFill gradient;
  gradient.FillStyleType = kFillRadialGradient;
  gradient.Count = 1;
  gradient.SetStartRatio(1, 0x10);
  gradient.GetStartColor(1).SetRGBA({1, 2, 3, 4});
  gradient.SetEndRatio(1, 0x20);
  gradient.GetEndColor(1).SetRGB({5, 6, 7});
  EXPECT_EQ(FillHex(gradient), Table("12 | 00 | 00 | 01 | 10 01 02 03 04 | 20 05 06 07 FF"));
  EXPECT_EQ(gradient.GetEndRatio(1), 0x20);
  EXPECT_THROW(gradient.GetStartColor(0), std::out_of_range);
  gradient.Count = 9;
  EXPECT_THROW(FillHex(gradient), SwfError);

  TSWFMorphImageFill image;
  image.BitmapId = 3;
  image.EndMatrix.SetTranslate(1, 1);
  EXPECT_EQ(FillHex(image), Table("41 | 03 00 | 00 | 04 A0"));
  const auto copy = image.Clone();
  EXPECT_EQ(FillHex(*copy), Table("41 | 03 00 | 00 | 04 A0"));
  for (const int type : {0x01, 0x13, 0x44}) {
    EXPECT_THROW(CreateMorphFillStyle(static_cast<std::uint8_t>(type)), SwfError) << type;
  }

  // Copies of a whole morph shape keep the style classes and types.
  TSWFDefineMorphShape tag;
  tag.MorphFillStyles.push_back(gradient.Clone());
  dynamic_cast<TSWFMorphGradientFill&>(*tag.MorphFillStyles[0]).Count = 1;
  tag.MorphFillStyles.push_back(image.Clone());
  tag.MorphFillStyles[1]->FillStyleType = kFillRepeatingBitmapHard;
  ExpectTagCase("morph fills", tag, ToHex(WriteTag(tag)), 3);
  const auto shapeCopy = tag.Clone();
  const auto& copied = dynamic_cast<const TSWFDefineMorphShape&>(*shapeCopy);
  EXPECT_EQ(copied.MorphFillStyles[0]->FillStyleType, kFillRadialGradient);
  EXPECT_EQ(copied.MorphFillStyles[1]->FillStyleType, kFillRepeatingBitmapHard);
}

TEST(MorphTags, BadBodiesRaise) {
  swf_test::ExpectReadRaises(
      {
          // A morph gradient announcing nine records.
          "97 0B | 01 00 | 00 | 00 | 00 00 00 00 | 01 10 00 00 09 | 00 00 00 00 00 00 00 00 00 00",
          "8C 0B | 01 00 | 00 | 00 | 00 00 00 00 | 01 13 | 00 | 00",  // no class for type 0x13
          "8A 0B | 01 00 | 00 | 00 | 00 00 00 00 | 00 | 00",          // no widths, no records
          // Start-edge fill index 2 with one morph fill: wider than the writer's 1-bit indices.
          "98 0B | 01 00 | 00 | 00 | 00 00 00 00 | 01 00 FF 00 00 FF 00 00 FF FF | 00 | 20 | 0A 00 | 00 | 00",
      },
      kTagDefineMorphShape);
}

}  // namespace
}  // namespace swf
