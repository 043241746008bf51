// Bitmap tags as byte tables: the JPEG tags' markers and the JPEG3 alpha offset, the lossless
// layouts, data written through events or views, copies, and bodies the reader must refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "swf/bitmap_tags.h"
#include "swf/swf_error.h"
#include "swf/swf_stream.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

TEST(BitmapTags, JpegTagsWriteTheirMarkers) {
  {
    TSWFDefineBits tag;
    tag.CharacterId = 5;
    tag.SetData(Hex("01 02 03"));
    ExpectTagCase("DefineBits", tag, "89 01 | 05 00 | FF D8 | 01 02 03 | FF D9", 1);
  }
  {
    TSWFJPEGTables tag;
    tag.SetData(Hex("AA"));
    ExpectTagCase("JPEGTables", tag, "05 02 | FF D8 | AA | FF D9", 1);
    TSWFJPEGTables empty;
    ExpectTagCase("empty JPEGTables", empty, "04 02 | FF D8 FF D9", 1);
  }
  {
    TSWFDefineBitsJPEG2 tag;
    tag.CharacterId = 7;
    tag.SetData(Hex("01 02"));
    ExpectTagCase("DefineBitsJPEG2", tag, "48 05 | 07 00 | FF D8 01 02 FF D9", 2);
  }
  {
    // AlphaDataOffset counts the JPEG part with its markers.
    TSWFDefineBitsJPEG3 tag;
    tag.CharacterId = 3;
    tag.SetData(Hex("01"));
    tag.SetAlphaData(Hex("AB CD"));
    ExpectTagCase("DefineBitsJPEG3", tag, "CD 08 | 03 00 | 05 00 00 00 | FF D8 01 FF D9 | AB CD", 3);
  }
  {
    // A JPEG part of 1000 bytes, markers included.
    TSWFDefineBitsJPEG3 tag;
    tag.SetData(Bytes(996, 0x11));
    tag.SetAlphaData(Hex("78 9C 03 00 00 00 00 01"));
    const Bytes bytes = WriteTag(tag);
    EXPECT_EQ(ToHex({bytes.data() + 6, 8}), "00 00 E8 03 00 00 FF D8");
    const auto read = ReadTag(bytes);
    const auto& readTag = dynamic_cast<const TSWFDefineBitsJPEG3&>(*read);
    EXPECT_EQ(readTag.DataSize(), 996u);
    EXPECT_EQ(ToHex(readTag.AlphaData()), "78 9C 03 00 00 00 00 01");
    EXPECT_TRUE(readTag.OwnsData());
  }
}

TEST(BitmapTags, ReadingSkipsAnEndAndStartPairBeforeTheData) {
  // A DefineBits body that begins FF D9 FF D8: the data starts after the second pair, and writing
  // it back puts FF D8 right after the id.
  const auto read = ReadTag(Hex("8B 01 | 05 00 | FF D9 FF D8 | 01 02 03 | FF D9"));
  const auto& tag = dynamic_cast<const TSWFDefineBits&>(*read);
  EXPECT_EQ(tag.CharacterId, 5);
  EXPECT_EQ(ToHex(tag.Data()), "01 02 03");
  EXPECT_EQ(ToHex(WriteTag(*read)), "89 01 05 00 FF D8 01 02 03 FF D9");

  // A whole JPEG stream is written as it stands, from the bytes or from a data event: a second
  // pair of markers would make players refuse the picture.
  const Bytes stream = Hex("FF D8 FF DB 00 02 FF D9");
  TSWFDefineBitsJPEG2 whole;
  whole.SetDataView(stream);
  EXPECT_FALSE(whole.OwnsData());
  EXPECT_EQ(ToHex(WriteTag(whole)), "4A 05 00 00 FF D8 FF DB 00 02 FF D9");
  whole.OnDataWrite = [&stream](TSWFDataObject&, TBitsEngine& engine) { engine.WriteBytes(stream); };
  EXPECT_EQ(ToHex(WriteTag(whole)), "4A 05 00 00 FF D8 FF DB 00 02 FF D9");
  // A tag that carries the markers twice (as older writers made it) keeps the inner stream and is
  // written with them once.
  const auto twice = ReadTag(Hex("4E 05 00 00 FF D8 FF D8 FF DB 00 02 FF D9 FF D9"));
  EXPECT_EQ(ToHex(dynamic_cast<const TSWFDefineBits&>(*twice).Data()), ToHex(stream));
  EXPECT_EQ(ToHex(WriteTag(*twice)), "4A 05 00 00 FF D8 FF DB 00 02 FF D9");
}

TEST(BitmapTags, LosslessLayouts) {
  {
    // Colour-mapped: the table size byte follows the height. Always the long header.
    TSWFDefineBitsLossless tag;
    tag.CharacterId = 1;
    tag.BitmapFormat = kBitmapColorMapped;
    tag.BitmapWidth = 2;
    tag.BitmapHeight = 1;
    tag.BitmapColorTableSize = 1;
    tag.SetData(Hex("78 9C"));
    ExpectTagCase("DefineBitsLossless format 3", tag, "3F 05 0A 00 00 00 | 01 00 | 03 | 02 00 | 01 00 | 01 | 78 9C", 2);
  }
  {
    TSWFDefineBitsLossless2 tag;
    tag.CharacterId = 2;
    tag.BitmapFormat = kBitmap32Bit;
    tag.BitmapWidth = 1;
    tag.BitmapHeight = 1;
    tag.BitmapColorTableSize = 9;  // not written for this format
    tag.SetData(Hex("AA BB"));
    ExpectTagCase("DefineBitsLossless2 format 5", tag, "3F 09 09 00 00 00 | 02 00 | 05 | 01 00 | 01 00 | AA BB", 3);
  }
}

TEST(BitmapTags, DataEventsWriteInPlaceOfTheBytes) {
  TSWFDefineBitsLossless tag;
  tag.CharacterId = 4;
  tag.BitmapWidth = tag.BitmapHeight = 1;
  tag.SetData(Hex("00 00"));  // not written: the event stands in for them
  int calls = 0;
  tag.OnDataWrite = [&calls](TSWFDataObject& self, TBitsEngine& engine) {
    ++calls;
    EXPECT_EQ(dynamic_cast<TSWFDefineBitsLossless&>(self).CharacterId, 4);
    engine.WriteBytes(Hex("78 9C 01"));
  };
  EXPECT_EQ(ToHex(WriteTag(tag)), "3F 05 0A 00 00 00 04 00 05 01 00 01 00 78 9C 01");
  EXPECT_EQ(calls, 1);
  // A copy takes the event and no bytes.
  const auto copy = tag.Clone();
  EXPECT_EQ(dynamic_cast<TSWFDataObject&>(*copy).DataSize(), 0u);
  EXPECT_EQ(ToHex(WriteTag(*copy)), ToHex(WriteTag(tag)));
  EXPECT_EQ(calls, 3);

  // JPEG3: both events; data without markers gets the tag's own, and the offset counts them.
  TSWFDefineBitsJPEG3 jpeg;
  jpeg.OnDataWrite = [](TSWFDataObject&, TBitsEngine& engine) { engine.WriteBytes(Hex("01 02 03")); };
  jpeg.OnAlphaDataWrite = [](TSWFDataObject&, TBitsEngine& engine) { engine.WriteBytes(Hex("EE")); };
  EXPECT_EQ(ToHex(WriteTag(jpeg)), "CE 08 00 00 07 00 00 00 FF D8 01 02 03 FF D9 EE");

  // Without an event a copy holds its own bytes, also of data the source only refers to.
  Bytes caller = Hex("0A 0B");
  TSWFDefineBits view;
  view.SetDataView(caller);
  const auto owned = view.Clone();
  caller[0] = 0xFF;
  EXPECT_TRUE(dynamic_cast<TSWFDataObject&>(*owned).OwnsData());
  EXPECT_EQ(ToHex(dynamic_cast<TSWFDataObject&>(*owned).Data()), "0A 0B");
  TSWFDefineBitsJPEG3 alphaView;
  alphaView.SetAlphaDataView(caller);
  const auto alphaCopy = alphaView.Clone();
  caller[1] = 0xFF;
  EXPECT_EQ(ToHex(dynamic_cast<TSWFDefineBitsJPEG3&>(*alphaCopy).AlphaData()), "FF 0B");
}

TEST(BitmapTags, BadBodiesBecomeErrorTagsThatKeepTheirBytes) {
  const char* bad[] = {
      "86 01 | 05 00 | 01 02 03 04",                    // DefineBits without a start marker
      "85 01 | 05 00 | FF D8 | 01",                     // no two end bytes after it
      "00 02",                                          // empty JPEGTables
      "CB 08 | 03 00 | 03 00 00 00 | FF D8 01 FF D9",   // JPEG3 offset below the two markers
      "CB 08 | 03 00 | 06 00 00 00 | FF D8 01 FF D9",   // JPEG3 offset beyond the body
      "CB 08 | 03 00 | FF FF FF FF | FF D8 01 FF D9",   // JPEG3 offset that wraps 32 bits
      "C3 08 | 03 00 | 05",                             // JPEG3 offset cut short
      "3F 05 04 00 00 00 | 01 00 | 03 | 02",            // lossless fields cut short
  };
  for (const char* hex : bad) {
    const Bytes tagBytes = Hex(hex);
    EXPECT_THROW(ReadTag(tagBytes), SwfError) << hex;

    // In a movie the reader keeps the tag's bytes and writes them back unchanged.
    swf_test::TestMovie movie(6, 10, 10);
    ByteCursor cursor(tagBytes);
    const TSWFTagHeader header = ReadTagHeader(cursor);
    movie.AddRaw(header.TagCode, Bytes(tagBytes.begin() + static_cast<std::ptrdiff_t>(header.HeaderSize()),
                                       tagBytes.end()));
    const Bytes file = movie.Save();
    TSWFStreamReader reader;
    reader.LoadFromStream(file);
    reader.ReadTags(true, false);
    ASSERT_GE(reader.TagList.size(), 1u) << hex;
    EXPECT_EQ(reader.TagList[0].TagCode, kTagError) << hex;
    reader.BuildBody();
    EXPECT_EQ(ToHex(reader.SaveToBytes()), ToHex(file)) << hex;
  }
}

}  // namespace
}  // namespace swf
