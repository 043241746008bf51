// Movies of shapes, bitmaps and morph shapes through the reader: the parser we did not write reads
// them, they read back into objects and write the same bytes, and renumbering moves every id of
// a definition and every reference to it, bitmap fills included.
#include <gtest/gtest.h>

#include "shape_movies.h"
#include "swf/bitmap_tags.h"
#include "swf/morph_tags.h"
#include "swf/place_object.h"
#include "swf/shape_tags.h"
#include "swf/swf_stream.h"
#include "swf_checkers.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_shape_test::Bytes;
using swf_test::TestMovie;
using swf_test::ToHex;

std::unique_ptr<TSWFStreamReader> Read(const Bytes& bytes) {
  auto reader = std::make_unique<TSWFStreamReader>();
  reader->LoadFromStream(bytes);
  reader->ReadTags(true, false);
  return reader;
}

template <class T>
T& TagAt(TSWFStreamReader& reader, std::size_t index) {
  return dynamic_cast<T&>(*reader.GetTagInfo(index).TagObject);
}

TEST(ShapeMovies, ReadBackIntoObjectsAndWriteTheSameBytes) {
  const Bytes movies[] = {swf_shape_test::ShapesMovie().bytes, swf_shape_test::BitmapsMovie().bytes};
  for (const Bytes& bytes : movies) {
    swf_test::ExpectSwfparserAccepts(bytes);
    auto reader = Read(bytes);
    for (const auto& entry : reader->TagList) {
      EXPECT_NE(entry.TagCode, kTagError) << "tag at " << entry.Position;
      EXPECT_NE(entry.TagObject, nullptr) << "tag " << entry.TagCode << " at " << entry.Position;
    }
    reader->BuildBody();
    EXPECT_EQ(ToHex(reader->SaveToBytes()), ToHex(bytes));
  }
}

TEST(ShapeMovies, RenumberingShapesAndTheirPlacement) {
  // A file that defines shapes 1 and 3 and places shape 3, renumbered from 10.
  TestMovie movie(6, 100, 100);
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(1, 200, 200, 0xFF, 0, 0));
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(3, 200, 200, 0, 0xFF, 0));
  auto& place = movie.Add<TSWFPlaceObject2>();
  place.SetCharacterId(3);
  place.Depth = 1;
  movie.ShowFrame();
  auto reader = Read(movie.Save());
  EXPECT_EQ(reader->RenumberCharacterIds(10), 12);
  EXPECT_EQ(TagAt<TSWFDefineShape>(*reader, 0).ShapeId, 10);
  EXPECT_EQ(TagAt<TSWFDefineShape>(*reader, 1).ShapeId, 11);
  EXPECT_EQ(TagAt<TSWFPlaceObject2>(*reader, 2).CharacterId(), 11);
}

TEST(ShapeMovies, RenumberingFollowsBitmapIdsInFills) {
  // Bitmap 5 is used by a shape's fill, by new fills in a style change of a shape and of a morph
  // shape, and by a morph fill; 65535 (no bitmap) and 9 (not defined here) stay as they are.
  TestMovie movie(6, 100, 100);
  auto& bitmap = movie.Add<TSWFDefineBitsLossless>();
  bitmap.CharacterId = 5;
  bitmap.BitmapWidth = bitmap.BitmapHeight = 1;
  bitmap.SetData(swf_shape_test::Deflate(Bytes{0xFF, 0xFF, 0, 0}));
  const auto bitmapFill = [](std::uint16_t id) {
    auto fill = std::make_unique<TSWFImageFill>();
    fill->BitmapId = id;
    return fill;
  };
  auto& shape = movie.Add<TSWFDefineShape3>();
  shape.ShapeId = 6;
  shape.FillStyles.push_back(bitmapFill(5));
  shape.FillStyles.push_back(bitmapFill(65535));
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  change->GetNewFillStyles().push_back(bitmapFill(5));
  change->GetNewFillStyles().push_back(bitmapFill(9));
  shape.Edges.push_back(std::move(change));
  auto& morph = movie.Add<TSWFDefineMorphShape>();
  morph.CharacterId = 7;
  auto morphFill = std::make_unique<TSWFMorphImageFill>();
  morphFill->BitmapId = 5;
  morph.MorphFillStyles.push_back(std::move(morphFill));
  auto morphChange = std::make_unique<TSWFStyleChangeRecord>();
  morphChange->GetNewFillStyles().push_back(bitmapFill(5));
  morph.StartEdges.push_back(std::move(morphChange));
  auto& place = movie.Add<TSWFPlaceObject2>();
  place.SetCharacterId(6);
  place.Depth = 1;
  movie.ShowFrame();
  const Bytes bytes = movie.Save();
  swf_test::ExpectSwfparserAccepts(bytes);

  auto reader = Read(bytes);
  EXPECT_EQ(reader->RenumberCharacterIds(20), 23);
  reader->BuildBody();
  // Read again from the rebuilt bytes: the ids were written, not only changed in memory.
  auto again = Read(reader->SaveToBytes());
  EXPECT_EQ(TagAt<TSWFDefineBitsLossless>(*again, 0).CharacterId, 20);
  const auto& readShape = TagAt<TSWFDefineShape>(*again, 1);
  EXPECT_EQ(readShape.ShapeId, 21);
  EXPECT_EQ(dynamic_cast<const TSWFImageFill&>(*readShape.FillStyles[0]).BitmapId, 20);
  EXPECT_EQ(dynamic_cast<const TSWFImageFill&>(*readShape.FillStyles[1]).BitmapId, 65535);
  const auto& readChange = dynamic_cast<const TSWFStyleChangeRecord&>(readShape.GetEdgeRecord(0));
  EXPECT_EQ(dynamic_cast<const TSWFImageFill&>(*readChange.NewFillStyles()[0]).BitmapId, 20);
  EXPECT_EQ(dynamic_cast<const TSWFImageFill&>(*readChange.NewFillStyles()[1]).BitmapId, 9);
  const auto& readMorph = TagAt<TSWFDefineMorphShape>(*again, 2);
  EXPECT_EQ(readMorph.CharacterId, 22);
  EXPECT_EQ(dynamic_cast<const TSWFMorphImageFill&>(*readMorph.MorphFillStyles[0]).BitmapId, 20);
  const auto& readMorphChange = dynamic_cast<const TSWFStyleChangeRecord&>(readMorph.GetStartEdgeRecord(0));
  EXPECT_EQ(dynamic_cast<const TSWFImageFill&>(*readMorphChange.NewFillStyles()[0]).BitmapId, 20);
  EXPECT_EQ(TagAt<TSWFPlaceObject2>(*again, 3).CharacterId(), 21);
}

}  // namespace
}  // namespace swf
