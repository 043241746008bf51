// Font and text tags: byte tables of the writer (read back, copied and written again), the edge
// cases of the format, and files checked by the independent parser.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace swf
