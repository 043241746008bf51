// Font and text tags: byte tables of the writer (read back, copied and written again), the edge
// cases of the format, and files checked by the independent parser.
#include <gtest/gtest.h>

#include <string>

#include "swf/control_tags.h"
#include "swf/font_tags.h"
#include "swf/place_object.h"
#include "swf/shape_tags.h"
#include "swf/swf_error.h"
#include "swf/swf_stream.h"
#include "swf/text_tags.h"
#include "swf_checkers.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

// A record with every style field: font 2 at 240 twips, red, offsets (20, 400), and two glyphs.
void FillStyledRecord(TSWFTextRecord& record) {
  record.SetFontID(2);
  record.SetTextHeight(240);
  record.GetTextColor().SetRGBA({0xFF, 0x00, 0x00, 0x80});
  record.SetXOffset(20);
  record.SetYOffset(400);
  record.GlyphEntries = {{1, 100}, {2, -5}};
}

TEST(TextTags, DefineTextAndDefineText2) {
  {
    TSWFDefineText tag;
    tag.CharacterID = 1;
    tag.GlyphBits = 2;
    tag.AdvanceBits = 8;
    FillStyledRecord(tag.AddTextRecord());
    ExpectTagCase("DefineText", tag,
                  "D7 02 | 01 00 | 00 | 00 | 02 | 08"  // id, empty RECT, identity MATRIX, bit widths
                  " | 8F"                              // record type 1, HasFont, HasColor, HasYOffset, HasXOffset
                  " | 02 00 | FF 00 00 | 14 00 | 90 01 | F0 00"  // font, RGB, x 20, y 400, height 240
                  " | 02 | 59 2F B0"  // 2 glyphs: 01 01100100 10 11111011, padded
                  " | 00",            // end of records
                  1);
  }
  {
    TSWFDefineText2 tag;
    EXPECT_TRUE(tag.HasAlpha);
    tag.CharacterID = 1;
    tag.GlyphBits = 2;
    tag.AdvanceBits = 8;
    FillStyledRecord(tag.AddTextRecord());
    ExpectTagCase("DefineText2: the colour with alpha", tag,
                  "58 08 | 01 00 00 00 02 08 | 8F 02 00 FF 00 00 80 14 00 90 01 F0 00 02 59 2F B0 | 00", 3);
  }
  {
    // A record with no style: only its type bit; offsets are 16-bit fields, also when negative.
    TSWFDefineText tag;
    tag.CharacterID = 7;
    tag.AdvanceBits = 4;
    tag.AddTextRecord().GlyphEntries = {{0, 3}};
    tag.AddTextRecord().SetXOffset(-20);
    ExpectTagCase("plain records", tag, "CE 02 | 07 00 00 00 00 04 | 80 01 30 | 81 EC FF 00 | 00", 1);
    // Read back, the offset is the unsigned field.
    const auto read = ReadTag(WriteTag(tag));
    EXPECT_EQ(dynamic_cast<TSWFDefineText&>(*read).GetTextRecord(1).XOffset(), 0xFFEC);
  }
}

TEST(TextTags, RecordsOfMoreThan255GlyphsContinueInFurtherRecords) {
  const auto text = [](std::size_t glyphs) {
    TSWFDefineText tag;
    tag.CharacterID = 1;
    tag.GlyphBits = 8;
    TSWFTextRecord& record = tag.AddTextRecord();
    record.SetFontID(2);
    record.SetTextHeight(240);
    for (std::size_t i = 0; i < glyphs; ++i) record.GlyphEntries.push_back({static_cast<std::uint32_t>(i % 256), 0});
    return WriteTag(tag);
  };
  // Header (6, long), id, RECT, MATRIX, widths: 12 bytes; the record's style: 5 bytes.
  const Bytes full = text(255);
  ASSERT_EQ(full.size(), 12u + 5 + 1 + 255 + 1);
  EXPECT_EQ(ToHex({full.data() + 12, 6}), "88 02 00 F0 00 FF");
  EXPECT_EQ(full.back(), 0);

  const Bytes more = text(600);
  ASSERT_EQ(more.size(), 12u + 5 + 1 + 255 + (1 + 1 + 255) + (1 + 1 + 90) + 1);
  EXPECT_EQ(ToHex({more.data() + 12 + 6 + 255, 2}), "80 FF");         // a record without style, 255 glyphs
  EXPECT_EQ(ToHex({more.data() + 12 + 6 + 255 + 257, 3}), "80 5A FE");  // 90 glyphs, the first is 510 % 256
  const auto read = ReadTag(more);
  auto& tag = dynamic_cast<TSWFDefineText&>(*read);
  ASSERT_EQ(tag.TextRecords.size(), 3u);
  EXPECT_TRUE(tag.GetTextRecord(0).StyleFlagsHasFont);
  EXPECT_FALSE(tag.GetTextRecord(1).StyleFlagsHasFont);
  EXPECT_EQ(tag.GetTextRecord(2).GlyphEntries.size(), 90u);
  EXPECT_EQ(ToHex(WriteTag(tag)), ToHex(more));
  swf_test::ExpectSwfparserAccepts([&] {
    swf_test::TestMovie movie(6, 100, 100);
    movie.AddRaw(kTagDefineText, Bytes(more.begin() + 6, more.end()));
    return movie.Save();
  }());
}

TEST(TextTags, ValuesBeyondTheirFieldsRaise) {
  const auto fails = [](auto fill) {
    TSWFDefineText tag;
    fill(tag);
    EXPECT_THROW(WriteTag(tag), SwfError);
  };
  fails([](TSWFDefineText& t) { t.AddTextRecord().GlyphEntries = {{4, 0}}; t.GlyphBits = 2; });
  fails([](TSWFDefineText& t) { t.AddTextRecord().GlyphEntries = {{0, 8}}; t.AdvanceBits = 4; });
  fails([](TSWFDefineText& t) { t.AddTextRecord().SetXOffset(70000); });
  fails([](TSWFDefineText& t) { t.AddTextRecord().SetYOffset(-40000); });

  // Bodies cut short, a glyph width beyond 32 bits: error, never a crash.
  for (const char* hex : {"C5 02 01 00 00 00 02", "C7 02 01 00 00 00 02 08 8F", "C8 02 01 00 00 00 21 00 80 01",
                          "C9 02 01 00 00 00 02 08 80 02 FF", "C8 02 01 00 00 00 00 00 80 00"}) {
    EXPECT_THROW(ReadTag(Hex(hex)), SwfError) << hex;
  }
}

TEST(TextTags, DefineEditText) {
  {
    TSWFDefineEditText tag;
    tag.CharacterID = 4;
    ExpectTagCase("minimal edit text", tag, "46 09 | 04 00 | 00 | 00 00 | 00", 4);
  }
  {
    TSWFDefineEditText tag;
    tag.CharacterID = 3;
    tag.HasText = tag.WordWrap = tag.Multiline = tag.Password = tag.ReadOnly = true;
    tag.HasMaxLength = tag.HasFont = true;
    tag.AutoSize = tag.HasLayout = tag.NoSelect = tag.Border = tag.HTML = tag.UseOutlines = true;
    tag.GetTextColor().SetRGBA({10, 20, 30, 40});
    tag.FontID = 2;
    tag.FontHeight = 240;
    tag.MaxLength = 100;
    tag.Align = 1;
    tag.LeftMargin = 5;
    tag.RightMargin = 6;
    tag.Indent = 7;
    tag.Leading = -2;
    tag.VariableName = "v";
    tag.InitialText = "hi";
    ExpectTagCase("every field", tag,
                  "5D 09 | 03 00 | 00 | FF 7B"  // id, RECT, the two flag bytes
                  " | 02 00 F0 00 | 0A 14 1E 28 | 64 00"  // font and height, RGBA, max length
                  " | 01 05 00 06 00 07 00 FE FF"          // align, margins, indent, leading
                  " | 76 00 | 68 69 00",                   // variable, initial text
                  6);
  }
  {
    // A wide initial text is written as UTF-8 with one NUL, instead of the ANSI text.
    TSWFDefineEditText tag;
    tag.CharacterID = 5;
    tag.HasText = true;
    tag.SWFVersion = 6;
    tag.InitialText = "ignored";
    tag.WideInitialText = u"A";
    ExpectTagCase("wide initial text", tag, "48 09 | 05 00 00 80 00 | 00 | 41 00", 4);
    tag.WideInitialText = u"\u00E9\u4E00";
    ExpectTagCase("wide initial text", tag, "4C 09 | 05 00 00 80 00 | 00 | C3 A9 E4 B8 80 00", 4);
  }
}

TEST(TextTags, StringsReadFromAFileAreWrittenBackAsRead) {
  // A version 6 file whose strings are not valid UTF-8 (an ANSI byte E9): written back, the bytes
  // stay what they were, whatever the version and the HTML flag.
  const Bytes bytes = Hex("4D 09 | 06 00 00 80 02 | 76 E9 00 | 74 E9 78 74 00");
  for (const std::uint32_t version : {5u, 6u}) {
    auto read = ReadTag(bytes, {6, false});
    auto& tag = dynamic_cast<TSWFDefineEditText&>(*read);
    EXPECT_EQ(tag.VariableName, "v\xE9");
    tag.SWFVersion = version;
    EXPECT_EQ(ToHex(WriteTag(tag)), ToHex(bytes)) << version;
  }
}

TEST(TextTags, CopiesAndIds) {
  TSWFDefineText2 text;
  text.CharacterID = 1;
  text.GlyphBits = 2;
  text.AdvanceBits = 8;
  FillStyledRecord(text.AddTextRecord());
  text.AddTextRecord().SetFontID(3);
  const auto copy = text.Clone();
  auto& copied = dynamic_cast<TSWFDefineText2&>(*copy);
  text.GetTextRecord(0).GetTextColor().SetRGB({0, 0, 0});  // the copy has colours of its own
  EXPECT_EQ(copied.GetTextRecord(0).TextColor()->GetRGBA(), (TSWFRGBARec{0xFF, 0, 0, 0x80}));
  EXPECT_EQ(copied.GetTextRecord(1).FontID(), 3);

  struct Collect final : TSWFCharacterIdVisitor {
    std::vector<int> defined, used;
    void Defines(std::uint16_t& id) override { defined.push_back(id); }
    void RefersTo(std::uint16_t& id) override { used.push_back(id); }
  } collect;
  text.VisitCharacterIds(collect);
  TSWFDefineEditText edit;
  edit.CharacterID = 9;
  edit.FontID = 4;  // no HasFont: no reference
  edit.VisitCharacterIds(collect);
  edit.HasFont = true;
  edit.VisitCharacterIds(collect);
  EXPECT_EQ(collect.defined, (std::vector<int>{1, 9, 9}));
  EXPECT_EQ(collect.used, (std::vector<int>{2, 3, 4}));

  // Copies of an edit text write what their source writes.
  edit.HasText = true;
  edit.WideInitialText = u"wide";
  edit.SWFVersion = 6;
  EXPECT_EQ(ToHex(WriteTag(*edit.Clone())), ToHex(WriteTag(edit)));
}

// ---------------------------------------------------------------- font tags

std::unique_ptr<TSWFShapeRecord> Edge(std::int32_t dx, std::int32_t dy) {
  return std::make_unique<TSWFStraightEdgeRecord>(dx, dy);
}
std::unique_ptr<TSWFShapeRecord> MoveTo(std::int32_t x, std::int32_t y) {
  auto move = std::make_unique<TSWFStyleChangeRecord>();
  move->SetMoveTo(x, y);
  return move;
}

TEST(FontTags, DefineFont) {
  {
    TSWFDefineFont tag;
    tag.FontID = 1;
    ExpectTagCase("no glyphs: the id and one zero offset", tag, "84 02 | 01 00 | 00 00", 1);
    const auto read = ReadTag(WriteTag(tag));
    EXPECT_TRUE(dynamic_cast<TSWFDefineFont&>(*read).GlyphShapeTable.empty());
  }
  {
    TSWFDefineFont tag;
    tag.FontID = 1;
    tag.AddGlyph().push_back(Edge(0, 100));
    ExpectTagCase("a glyph of one straight edge", tag,
                  "88 02 | 01 00 | 02 00"  // id, the glyph's offset
                  " | 10"                 // one fill-index bit, no line-index bits
                  " | D9 64 00",          // 11 0110 0 1 01100100 (vertical edge of 100), end 000000, pad
                  1);
  }
  {
    // DefineFont writes a first style change as it stands; two glyphs, the second empty.
    TSWFDefineFont tag;
    tag.FontID = 2;
    TSWFShapeRecords& glyph = tag.AddGlyph();
    glyph.push_back(MoveTo(10, -20));
    glyph.push_back(Edge(0, 100));
    tag.AddGlyph();
    ExpectTagCase("two glyphs", tag,
                  "8F 02 | 02 00 | 04 00 0B 00"  // id, offsets 4 and 11
                  " | 10 04 C5 59 B2 C8 00"      // 0 00001 00110 001010 101100 (move only), the edge, end
                  " | 10 00",                    // an empty glyph: the end record
                  1);
  }
}

TEST(FontTags, DefineFontInfo) {
  {
    TSWFDefineFontInfo tag;
    tag.FontID = 1;
    tag.FontName = "Arial";
    tag.FontFlagsANSI = tag.FontFlagsBold = true;
    tag.CodeTable = {'A', 'B', 'C'};
    tag.SWFVersion = 5;
    // The codes are read as many as the DefineFont before has glyphs (see the movie test).
    EXPECT_EQ(ToHex(WriteTag(tag)), ToHex(Hex("4C 03 | 01 00 | 05 41 72 69 61 6C | 0A | 41 42 43")));
    EXPECT_EQ(tag.GetMinVersion(), 1);
    tag.CodeTable.push_back(0x100);
    EXPECT_THROW(WriteTag(tag), SwfError);  // a byte holds no code beyond 255
    tag.FontFlagsWideCodes = true;
    EXPECT_EQ(ToHex(WriteTag(tag)), ToHex(Hex("51 03 | 01 00 | 05 41 72 69 61 6C | 0B | 41 00 42 00 43 00 00 01")));
    // A copy keeps every code, also a single one.
    tag.CodeTable = {'Z'};
    const auto copy = tag.Clone();
    EXPECT_EQ(dynamic_cast<TSWFDefineFontInfo&>(*copy).CodeTable, (std::vector<std::uint16_t>{'Z'}));
  }
  {
    // In-memory names are UTF-8 here: versions below 6 and from 6 write the same bytes.
    for (const std::uint8_t version : {5, 6}) {
      TSWFDefineFontInfo tag;
      tag.FontName = "Caf\xC3\xA9";
      tag.SWFVersion = version;
      EXPECT_EQ(ToHex(WriteTag(tag)), ToHex(Hex("49 03 00 00 05 43 61 66 C3 A9 00")));
    }
  }
  {
    // DefineFontInfo2: the language byte, WideCodes and 16-bit codes always.
    TSWFDefineFontInfo2 tag;
    tag.FontID = 1;
    tag.FontName = "A";
    tag.LanguageCode = 2;
    tag.CodeTable = {'A'};
    EXPECT_EQ(ToHex(WriteTag(tag)), ToHex(Hex("88 0F | 01 00 | 01 41 | 01 | 02 | 41 00")));
    EXPECT_EQ(tag.GetMinVersion(), 6);
    EXPECT_EQ(dynamic_cast<TSWFDefineFontInfo2&>(*tag.Clone()).LanguageCode, 2);
  }
}

TEST(FontTags, DefineFont2) {
  {
    TSWFDefineFont2 tag;
    tag.FontID = 1;
    tag.FontFlagsHasLayout = true;
    tag.FontName = "A";
    tag.SWFVersion = 6;
    ExpectTagCase("no codes: ANSI set, layout clear, one 2-byte offset", tag,
                  "0A 0C | 01 00 | 10 | 00 | 01 41 | 00 00 | 02 00", 3);
  }
  {
    TSWFDefineFont2 tag;
    tag.FontID = 1;
    tag.FontFlagsHasLayout = tag.FontFlagsWideCodes = tag.FontFlagsBold = true;
    tag.LanguageCode = 1;
    tag.FontName = "Syn";
    TSWFShapeRecords& a = tag.AddGlyph();
    a.push_back(MoveTo(10, -20));  // selects no fill: the writer gives it fill style 1
    a.push_back(Edge(0, 100));
    tag.AddGlyph();
    tag.CodeTable = {0x41, 0x4E00};
    tag.FontAscent = 880;
    tag.FontDescent = 220;
    tag.FontAdvanceTable = {550, 250};
    tag.FontBoundsTable.resize(2);
    tag.GetKerningTable().push_back({0x41, 0x4E00, -10});
    ExpectTagCase("two glyphs with layout and wide codes", tag,
                  "31 0C | 01 00 | 85 | 01 | 03 53 79 6E | 02 00"  // id, flags, language, name, count
                  " | 06 00 0D 00 0F 00"                           // offsets of the glyphs and the codes
                  " | 10 34 C5 59 D9 64 00"  // 0 01101 00110 001010 101100 1 (fill 1), the edge, end
                  " | 10 00"                 // the empty glyph
                  " | 41 00 00 4E"           // codes
                  " | 70 03 DC 00 00 00"     // ascent, descent, leading
                  " | 26 02 FA 00 | 00 | 00"  // advances, bounds
                  " | 01 00 | 41 00 00 4E F6 FF",  // one kerning pair
                  3);
    const auto& first = dynamic_cast<const TSWFStyleChangeRecord&>(*a.front());
    EXPECT_TRUE(first.StateFillStyle1 && first.StateLineStyle && !first.StateFillStyle0);
    EXPECT_EQ(first.FillStyle1, 1);

    // Copies without layout leave the layout tables behind.
    tag.FontFlagsHasLayout = false;
    const auto copy = tag.Clone();
    auto& copied = dynamic_cast<TSWFDefineFont2&>(*copy);
    EXPECT_TRUE(copied.FontAdvanceTable.empty());
    EXPECT_EQ(copied.FontKerningTable(), nullptr);
    EXPECT_EQ(copied.GlyphShapeTable.size(), 2u);
    EXPECT_NE(copied.GlyphShapeTable[0], tag.GlyphShapeTable[0]);  // records of its own
  }
  {
    // Tables that do not match are refused.
    TSWFDefineFont2 tag;
    tag.CodeTable = {'A'};
    EXPECT_THROW(WriteTag(tag), SwfError);  // no glyph for the code
    tag.AddGlyph();
    tag.FontFlagsHasLayout = true;
    EXPECT_THROW(WriteTag(tag), SwfError);  // no advance and bounds for the glyph
    tag.FontFlagsHasLayout = false;
    tag.CodeTable = {0x100};
    EXPECT_THROW(WriteTag(tag), SwfError);  // a code beyond a byte without WideCodes
    tag.FontName.assign(256, 'n');
    tag.CodeTable = {'A'};
    EXPECT_THROW(WriteTag(tag), SwfError);  // a name beyond 255 bytes
  }
}

TEST(FontTags, WideOffsetsFollowTheSizeOfTheGlyphs) {
  // Empty glyphs take two bytes each: with n glyphs the code table starts at 2 (n + 1) + 2 n.
  const auto font = [](std::size_t glyphs) {
    TSWFDefineFont2 tag;
    tag.FontID = 1;
    for (std::size_t i = 0; i < glyphs; ++i) {
      tag.AddGlyph();
      tag.CodeTable.push_back(static_cast<std::uint16_t>(i % 256));
    }
    return WriteTag(tag);
  };
  const std::size_t header = 6, fixed = 2 + 1 + 1 + 1 + 2;  // id, flags, language, empty name, count
  const Bytes narrow = font(16383);  // the code table at 65534
  EXPECT_EQ(narrow[header + 2] & 0x08, 0);
  EXPECT_EQ(platform::LoadU16LE(narrow.data() + header + fixed + 2 * 16383), 65534);
  const Bytes wide = font(16384);  // 65538 with 16-bit offsets
  EXPECT_EQ(wide[header + 2] & 0x08, 0x08);
  EXPECT_EQ(platform::LoadU32LE(wide.data() + header + fixed), 4u * 16385);                       // the first glyph
  EXPECT_EQ(platform::LoadU32LE(wide.data() + header + fixed + 4 * 16384), 4u * 16385 + 2 * 16384);  // the codes
  for (const Bytes* bytes : {&narrow, &wide}) {
    const auto read = ReadTag(*bytes);
    EXPECT_EQ(dynamic_cast<TSWFDefineFont2&>(*read).GlyphShapeTable.size(), bytes == &wide ? 16384u : 16383u);
    EXPECT_EQ(WriteTag(*read), *bytes);
  }
  // DefineFont has 16-bit offsets only: glyphs beyond their reach are refused.
  TSWFDefineFont big;
  for (int i = 0; i < 2; ++i) {
    TSWFShapeRecords& glyph = big.AddGlyph();
    for (int e = 0; e < 30000; ++e) glyph.push_back(Edge(100, 100));  // 23 bits each
  }
  EXPECT_THROW(WriteTag(big), SwfError);
}

TEST(FontTags, NamesReadFromAFileAreWrittenBackAsRead) {
  // A name stored with a trailing NUL, and bytes that are not UTF-8, in a version 6 file.
  const Bytes bytes = Hex("0C 0C | 01 00 | 10 | 00 | 03 E9 41 00 | 00 00 | 02 00");
  auto read = ReadTag(bytes, {6, false});
  auto& font = dynamic_cast<TSWFDefineFont2&>(*read);
  EXPECT_EQ(font.FontName, "\xE9" "A");
  EXPECT_EQ(ToHex(WriteTag(font)), ToHex(bytes));
  EXPECT_EQ(ToHex(WriteTag(*font.Clone())), ToHex(bytes));
  font.FontName = "B";  // a name set anew is written as it is
  EXPECT_EQ(ToHex(WriteTag(font)), ToHex(Hex("0A 0C 01 00 10 00 01 42 00 00 02 00")));
}

TEST(FontTags, GlyphsThatNeedStylesOrBytesThatEndEarlyAreRefused) {
  const char* bad[] = {
      "83 02 01 00 04",                          // DefineFont: the first offset cut short
      "88 02 01 00 04 00 06 00 10 00",           // DefineFont: two glyphs announced, one there
      "07 0C 01 00 00 00 00 01 00",              // DefineFont2: one glyph announced, no offsets
      "0B 0C 01 00 00 00 00 01 00 09 00 0B 00",  // DefineFont2: an offset beyond the body
      // DefineFont2: a glyph with two fill-index bits that selects fill style 2 (0 00010 10, end).
      "0F 0C 01 00 00 00 00 01 00 04 00 07 00 | 20 0A 00 | 41",
  };
  swf_test::ExpectReadRaises(bad, std::nullopt);
}

TEST(FontTags, EachReaderCountsTheGlyphsOfItsOwnFonts) {
  // A movie with a DefineFont of three glyphs, then its DefineFontInfo with three codes.
  swf_test::TestMovie withFont(5, 100, 100);
  auto& font = withFont.Add<TSWFDefineFont>();
  font.FontID = 1;
  for (int i = 0; i < 3; ++i) font.AddGlyph().push_back(Edge(0, 100));
  auto& info = withFont.Add<TSWFDefineFontInfo>();
  info.FontID = 1;
  info.FontName = "F";
  info.CodeTable = {'a', 'b', 'c'};
  const Bytes fontMovie = withFont.Save();
  // A movie whose DefineFontInfo comes before any DefineFont: it reads no codes.
  swf_test::TestMovie infoOnly(5, 100, 100);
  auto& lone = infoOnly.Add<TSWFDefineFontInfo>();
  lone.FontID = 1;
  lone.FontName = "F";
  const Bytes infoMovie = infoOnly.Save();

  TSWFStreamReader first, second;
  first.LoadFromStream(fontMovie);
  second.LoadFromStream(infoMovie);
  first.ReadTags(true, false);
  second.ReadTags(true, false);
  ASSERT_EQ(first.TagList.size(), 3u);
  const auto& readInfo = dynamic_cast<TSWFDefineFontInfo&>(*first.GetTagInfo(1).TagObject);
  EXPECT_EQ(readInfo.CodeTable, (std::vector<std::uint16_t>{'a', 'b', 'c'}));
  EXPECT_TRUE(dynamic_cast<TSWFDefineFontInfo&>(*second.GetTagInfo(0).TagObject).CodeTable.empty());
  first.BuildBody();
  EXPECT_EQ(first.SaveToBytes(), fontMovie);
}

TEST(FontTags, MoviesOfFontAndTextTagsPassTheIndependentParser) {
  swf_test::TestMovie movie(6, 200, 100);
  auto& font2 = movie.Add<TSWFDefineFont2>();
  font2.FontID = 1;
  font2.FontFlagsHasLayout = font2.FontFlagsWideCodes = true;
  font2.FontName = "Syn";
  font2.SWFVersion = 6;
  for (const std::uint16_t code : {0x41, 0x42, 0x4E00}) {
    TSWFShapeRecords& glyph = font2.AddGlyph();
    glyph.push_back(MoveTo(50, 0));
    glyph.push_back(Edge(400, 0));
    glyph.push_back(Edge(0, -700));
    glyph.push_back(std::make_unique<TSWFCurvedEdgeRecord>(-200, -100, -200, 100));
    glyph.push_back(Edge(0, 700));
    font2.CodeTable.push_back(code);
    font2.FontAdvanceTable.push_back(550);
    font2.FontBoundsTable.emplace_back().SetRec({50, 450, -800, 0});
  }
  font2.FontAscent = 880;
  font2.FontDescent = 220;
  font2.GetKerningTable().push_back({0x41, 0x42, -20});
  auto& text = movie.Add<TSWFDefineText>();
  text.CharacterID = 2;
  text.TextBounds.SetRec({0, 2000, 0, 1000});
  text.GlyphBits = 2;
  text.AdvanceBits = 11;
  FillStyledRecord(text.AddTextRecord());
  text.GetTextRecord(0).GlyphEntries = {{0, 550}, {1, 550}, {2, 550}};
  auto& text2 = movie.Add<TSWFDefineText2>();
  text2.CharacterID = 3;
  text2.GlyphBits = 2;
  text2.AdvanceBits = 11;
  FillStyledRecord(text2.AddTextRecord());
  EXPECT_THROW(text2.Assign(text), std::invalid_argument);  // a copy needs a source of its own class
  auto& edit = movie.Add<TSWFDefineEditText>();
  edit.CharacterID = 4;
  edit.Bounds.SetRec({0, 2000, 0, 400});
  edit.HasFont = edit.HasText = edit.HasLayout = true;
  edit.FontID = 1;
  edit.FontHeight = 240;
  edit.GetTextColor().SetRGB({0, 0, 255});
  edit.VariableName = "caption";
  edit.WideInitialText = u"AB\u4E00";
  edit.SWFVersion = 6;
  auto& font1 = movie.Add<TSWFDefineFont>();
  font1.FontID = 5;
  font1.AddGlyph().push_back(Edge(0, 100));
  auto& info = movie.Add<TSWFDefineFontInfo2>();
  info.FontID = 5;
  info.CodeTable = {'x'};
  auto& place = movie.Add<TSWFPlaceObject2>();
  place.Depth = 1;
  place.SetCharacterId(2);
  movie.ShowFrame();
  const Bytes bytes = movie.Save();
  swf_test::ExpectSwfparserAccepts(bytes);

  // Read and written again, the movie keeps its bytes.
  TSWFStreamReader reader;
  reader.LoadFromStream(bytes);
  reader.ReadTags(true, false);
  for (const TSWFTagInfo& entry : reader.TagList) {
    EXPECT_NE(entry.TagCode, kTagError) << dynamic_cast<TSWFErrorTag&>(*entry.TagObject).ErrorText;
  }
  reader.BuildBody();
  EXPECT_EQ(ToHex(reader.SaveToBytes()), ToHex(bytes));
}

}  // namespace
}  // namespace swf
