// The builder's fonts and texts: characters and charsets, glyph outlines and metrics from the font
// source, exact DefineFont2 bytes with the synthetic source, static and edit texts with their
// bounds, tags and records, and the installed fonts against the font file's own metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "builder_test_support.h"
#include "fonts/synthetic_font_source.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_text.h"
#include "swf/font_reader.h"
#include "swf/platform_font.h"
#include "swf/swf_error.h"
#include "swf/text_tags.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using builder_test::RecordTexts;
using Strings = std::vector<std::string>;

constexpr TSWFRGBARec kBlack{0, 0, 0, 255};

// The whole DefineFont2 (or text) tag a builder object writes.
swf_test::Bytes Written(TBasedSWFObject& object) {
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  object.WriteToStream(engine);
  return {buffer.Bytes().begin(), buffer.Bytes().end()};
}

std::vector<std::uint16_t> Codes(const TFlashFont& font) {
  std::vector<std::uint16_t> codes;
  for (const auto& c : font.GetCharList()) codes.push_back(c->Code);
  return codes;
}

// Every test reads its fonts from a synthetic source of its own and logs what the source logs.
class BuilderFont : public testing::Test {
 protected:
  void SetUp() override { UseSource({"Synthetic Sans", "Other Face"}); }
  void TearDown() override { SetFontSource(nullptr); }

  fonts::SyntheticFontSource& UseSource(std::vector<std::string> faces) {
    auto source = std::make_shared<fonts::SyntheticFontSource>(
        std::move(faces), [this](const std::string& line) { log_.push_back(line); });
    source_ = source.get();
    SetFontSource(std::move(source));
    return *source_;
  }

  fonts::SyntheticFontSource* source_ = nullptr;
  Strings log_;
};

TEST_F(BuilderFont, CharactersStaySortedAndUnique) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashFont& font = movie.AddFont();
  font.AddChars("BAB");
  EXPECT_EQ(Codes(font), (std::vector<std::uint16_t>{'A', 'B'}));
  EXPECT_FALSE(font.AddChar('A'));
  EXPECT_TRUE(font.AddChar(' '));
  EXPECT_EQ(Codes(font), (std::vector<std::uint16_t>{' ', 'A', 'B'}));
  EXPECT_EQ(font.FindChar('B'), &font.GetChar(2));
  EXPECT_EQ(font.FindChar('C'), nullptr);
  // UTF-8 text gives one character per code point below U+10000, not one per byte.
  font.AddChars("\xC3\xA9");
  EXPECT_EQ(Codes(font).back(), 0xE9);
  EXPECT_FALSE(font.IsWide());
  EXPECT_EQ(movie.Version(), 5);

  // A wide text raises the movie to version 6.
  TFlashFont& wide = movie.AddFont();
  wide.AddCharsW(u"AB");
  EXPECT_TRUE(wide.HasWideChars());
  EXPECT_TRUE(wide.IsWide());
  EXPECT_EQ(movie.Version(), 6);
  EXPECT_EQ(movie.GetFontList().Count(), 2u);
  EXPECT_EQ(movie.GetFontList().GetItem(1), &wide);

  // A code from 256 on makes a font wide too.
  TFlashMovie other(0, 0, 100, 100, 12, true);
  TFlashFont& greek = other.AddFont();
  greek.AddChars("\xCE\xA9");  // U+03A9
  EXPECT_TRUE(greek.IsWide());
  EXPECT_EQ(other.Version(), 6);
}

TEST_F(BuilderFont, CharsetsGiveLanguageAndEncoding) {
  struct Case {
    std::uint8_t charset, language, encoding;
  };
  // Encoding 9 marks "left as it was".
  for (const Case c : {Case{0, 0, 0}, Case{2, 0, 0}, Case{1, 0, 2}, Case{128, 2, 1}, Case{129, 3, 9},
                       Case{134, 4, 9}, Case{136, 5, 9}, Case{204, 64, 2}}) {
    for (const std::uint8_t before : {kFontEncodingAnsi, kFontEncodingShiftJis}) {
      TFlashFont font;
      font.SetCharset(before == kFontEncodingAnsi ? 0 : 128);
      font.SetCharset(c.charset);
      EXPECT_EQ(font.Charset(), c.charset);
      EXPECT_EQ(font.Language(), c.language) << int(c.charset);
      EXPECT_EQ(font.Encoding(), c.encoding == 9 ? before : c.encoding) << int(c.charset);
    }
  }
  // The same charset again changes nothing.
  TFlashFont font;
  font.SetCharset(129);
  font.SetCharset(129);
  EXPECT_EQ(font.Encoding(), kFontEncodingAnsi);
}

TEST_F(BuilderFont, SizesFollowTheUnitsFactor) {
  TFlashMovie pixels(0, 0, 100, 100, 12, true);
  TFlashFont font(&pixels, false, "Synthetic Sans", true, false, 30);
  EXPECT_EQ(font.Size, 600);
  EXPECT_EQ(font.ScaleToSize(1024), 600);
  EXPECT_EQ(font.ScaleToSize(2), 1);    // 1.17
  EXPECT_EQ(font.ScaleToSize(512), 300);
  EXPECT_THROW(font.SetSize(4000), SwfError);
  TFlashFont unowned;
  unowned.SetSize(30);
  EXPECT_EQ(unowned.Size, 30);

  TFont platformFont;
  platformFont.Name = "Synthetic Sans";
  platformFont.SetSize(13);
  EXPECT_EQ(platformFont.Height, -17);
  EXPECT_EQ(platformFont.GetSize(), 13);
  platformFont.Style = fsBold | fsItalic;
  platformFont.Charset = 0;
  TFlashFont& added = pixels.AddFontFromTFont(platformFont, true);
  EXPECT_EQ(added.Name, "Synthetic Sans");
  EXPECT_EQ(added.Size, 340);
  EXPECT_TRUE(added.Bold);
  EXPECT_TRUE(added.Italic);
  EXPECT_TRUE(added.AsDevice);
  EXPECT_EQ(added.Encoding(), kFontEncodingAnsi);
  EXPECT_EQ(added.GetCharacterId(), 1);
}

TEST_F(BuilderFont, GlyphsComeFromTheOutlineSource) {
  TFlashFont font(nullptr, false, "Synthetic Sans", false, false, 1024);
  font.AddChars("A ");
  font.BuildGlyphs();
  EXPECT_EQ(font.Ascent, 880);
  EXPECT_EQ(font.Descent, 220);
  EXPECT_EQ(font.Leading, 76);
  const TFlashChar& space = *font.FindChar(' ');
  EXPECT_TRUE(space.GlyphBuilt);
  EXPECT_TRUE(space.Records()->empty());
  EXPECT_EQ(space.Advance, 250);
  // 'A' (advance 550): the outer contour with its spline through the control points' midpoint
  // (275, 700), the inner one at 151.5 and 350.5 rounded to even (152, 350); y flipped.
  const TFlashChar& a = *font.FindChar('A');
  EXPECT_EQ(a.Advance, 550);
  EXPECT_EQ(RecordTexts(*a.Records()),
            (Strings{"S move 50 0 f1 0", "L 450 0", "L 0 -600", "C 0 -100 -225 0", "C -225 0 0 100", "L 0 600",
                     "S move 152 -100", "L 0 -200", "L 198 0", "L 0 200", "L -198 0"}));
  // Built once.
  source_->SetGlyph('A', {}, 999);
  font.BuildGlyphs();
  EXPECT_EQ(font.FindChar('A')->Advance, 550);
}

TEST_F(BuilderFont, DefineFont2Bytes) {
  // 'I': a contour from (10, 0) right to (110, 0), up to (110, 200), a spline through (60, 300)
  // back down to (10, 200), and down to the start; advance 130. A space has no outline.
  fonts::GlyphOutline outline;
  outline.Polygons.push_back({{fonts::FixedFromInt(10), 0},
                              {{fonts::CurveType::Line, {{fonts::FixedFromInt(110), 0},
                                                         {fonts::FixedFromInt(110), fonts::FixedFromInt(200)}}},
                               {fonts::CurveType::QSpline, {{fonts::FixedFromInt(60), fonts::FixedFromInt(300)},
                                                            {fonts::FixedFromInt(10), fonts::FixedFromInt(200)}}},
                               {fonts::CurveType::Line, {{fonts::FixedFromInt(10), 0}}}}});
  source_->SetGlyph('I', outline, 130);

  TFlashMovie movie(0, 0, 2000, 2000, 12, false);
  TFlashFont& font = movie.AddFont();
  font.Name = "Synthetic Sans";
  font.AsDevice = false;
  font.SetSize(240);
  font.SetLayout(true);
  font.AddChars("I I");
  EXPECT_EQ(swf_test::ToHex(Written(font)),
            swf_test::ToHex(swf_test::Hex(
                "3D 0C"        // DefineFont2 (48), 61 bytes
                " 01 00"       // FontID 1
                " 90"          // HasLayout, ANSI
                " 00"          // language
                " 0E 53 79 6E 74 68 65 74 69 63 20 53 61 6E 73"  // "Synthetic Sans"
                " 02 00"       // two glyphs
                " 06 00 08 00 18 00"  // offsets of the glyphs and of the code table
                " 10 00"       // space: 1 fill bit, end record
                // 'I': 1 fill bit; style change (fill style 1 = 1, move 10 0 in 5 bits); line 100 0
                // (8 bits, horizontal); line 0 -200 (9 bits, vertical); curve -50 -100 -50 100
                // (8 bits); line 0 200; end record
                " 10 34 AA 07 61 93 76 71 36 74 E6 73 26 EB 20 00"
                " 20 49"       // codes, one byte each
                " 70 03 DC 00 4C 00"  // ascent 880, descent 220, leading 76
                " FA 00 82 00"  // advances 250, 130
                " 00 00"       // two empty bounds
                " 00 00")));   // no kerning pairs
  // The movie with it passes the independent parser and reads back.
  movie.ShowFrame();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* tag = builder_test::FindTag<TSWFDefineFont2>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->CodeTable, (std::vector<std::uint16_t>{' ', 'I'}));
  EXPECT_EQ(tag->FontAdvanceTable, (std::vector<std::int32_t>{250, 130}));
}

TEST_F(BuilderFont, AnchoredTextsMoveByTheirWidth) {
  // 'W' is one em wide: 600 twips at 30 pixels.
  source_->SetGlyph('W', {}, 1024);
  struct Case {
    std::uint8_t align;
    std::int32_t left;
  };
  for (const Case c : {Case{kTextAlignLeft, 2000}, Case{kTextAlignRight, 1400}, Case{kTextAlignCenter, 1700},
                       Case{kTextAlignJustify, 1700}}) {
    TFlashMovie movie(0, 0, 200, 100, 12, true);
    TFlashFont& font = movie.AddFont();
    font.Name = "Synthetic Sans";
    font.SetSize(30);
    TFlashText& text = movie.AddTextW(u"W", kBlack, &font, 100, 20, c.align);
    EXPECT_TRUE(text.Anchored);
    EXPECT_TRUE(text.AutoSize);
    EXPECT_TRUE(font.HasLayout());
    EXPECT_EQ(text.GetCharacterId(), 2);
    EXPECT_EQ(movie.GetTextList().GetItem(0), &text);
    movie.PlaceObject(&text, 1);
    movie.ShowFrame();
    const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
    const auto* tag = builder_test::FindTag<TSWFDefineText>(*reader);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->TagCode, kTagDefineText);
    EXPECT_EQ(tag->TextBounds.GetRec(), (TSWFRectRec{c.left, c.left + 600, 400, 400 + 645})) << int(c.align);
    ASSERT_EQ(tag->TextRecords.size(), 1u);
    const TSWFTextRecord& record = tag->TextRecords[0];
    EXPECT_EQ(record.FontID(), 1);
    EXPECT_EQ(record.TextHeight(), 600);
    EXPECT_EQ(record.XOffset(), c.left);
    EXPECT_EQ(record.YOffset(), 516 + 400);  // round(880 / 1024 x 600) below the top
    EXPECT_EQ(record.GlyphEntries, (std::vector<TSWFGlyphEntry>{{0, 600}}));
    // The static text's font is written with its glyph although it is a device font.
    const auto* fontTag = builder_test::FindTag<TSWFDefineFont2>(*reader);
    ASSERT_NE(fontTag, nullptr);
    EXPECT_EQ(fontTag->CodeTable, (std::vector<std::uint16_t>{'W'}));
    EXPECT_TRUE(fontTag->FontFlagsWideCodes);
  }
}

TEST_F(BuilderFont, StaticTextsInABox) {
  TFlashMovie movie(0, 0, 200, 100, 12, true);
  TFlashFont& font = movie.AddFont();
  font.Name = "Synthetic Sans";
  font.AsDevice = false;
  font.SetSize(20);
  // Opaque text: DefineText; a colour with alpha 150: DefineText2.
  TFlashText& opaque = movie.AddText("BAB", kBlack, &font, {10, 5, 110, 45});
  TFlashText& translucent = movie.AddText("A", {255, 0, 0, 150}, &font, {0, 50, 100, 90});
  EXPECT_EQ(font.Usage, kFontUsedByStaticText);
  EXPECT_TRUE(opaque.UseOutlines());
  EXPECT_EQ(opaque.GetMinVersion(), 3);
  movie.PlaceObject(&opaque, 1);
  movie.PlaceObject(&translucent, 2);
  movie.ShowFrame();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (std::vector<std::uint16_t>{kTagDefineFont2, kTagDefineText, kTagDefineText2, kTagPlaceObject2,
                                        kTagPlaceObject2, kTagShowFrame, kTagEnd}));
  const auto* text = builder_test::FindTag<TSWFDefineText>(*reader);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->TextBounds.GetRec(), (TSWFRectRec{200, 2200, 100, 900}));
  const TSWFTextRecord& record = text->TextRecords.at(0);
  EXPECT_EQ(record.XOffset(), 200);
  EXPECT_EQ(record.YOffset(), 344 + 100);  // round(880 / 1024 x 400) below the top
  ASSERT_NE(record.TextColor(), nullptr);
  EXPECT_EQ(record.TextColor()->GetRGBA(), kBlack);
  // B (advance 560) is glyph 1, A (550) glyph 0: 219 and 215 twips at 400.
  EXPECT_EQ(record.GlyphEntries, (std::vector<TSWFGlyphEntry>{{1, 219}, {0, 215}, {1, 219}}));
  EXPECT_EQ(text->GlyphBits, 1);
  EXPECT_EQ(text->AdvanceBits, 9);
  const auto* text2 = builder_test::FindTag<TSWFDefineText2>(*reader);
  ASSERT_NE(text2, nullptr);
  EXPECT_EQ(text2->TextRecords.at(0).TextColor()->GetRGBA(), (TSWFRGBARec{255, 0, 0, 150}));
  // A box at the origin has no x offset; only index 0: no index bits.
  EXPECT_FALSE(text2->TextRecords.at(0).StyleFlagsHasXOffset);
  EXPECT_EQ(text2->GlyphBits, 0);
}

TEST_F(BuilderFont, LongStaticTextContinuesInFurtherRecords) {
  TFlashMovie movie(0, 0, 400, 100, 12, true);
  TFlashFont& font = movie.AddFont();
  font.Name = "Synthetic Sans";
  font.SetSize(4);
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('A' + i % 26);
  TFlashText& text = movie.AddText(line, kBlack, &font, {0, 0, 400, 20});
  movie.PlaceObject(&text, 1);
  movie.ShowFrame();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* tag = builder_test::FindTag<TSWFDefineText>(*reader);
  ASSERT_NE(tag, nullptr);
  // The run goes on in a record without style, so the glyphs continue where the first stopped.
  ASSERT_EQ(tag->TextRecords.size(), 2u);
  EXPECT_EQ(tag->TextRecords[0].GlyphEntries.size(), 255u);
  EXPECT_EQ(tag->TextRecords[1].GlyphEntries.size(), 45u);
  EXPECT_FALSE(tag->TextRecords[1].StyleFlagsHasFont);
  EXPECT_FALSE(tag->TextRecords[1].StyleFlagsHasXOffset);
  EXPECT_EQ(tag->TextRecords[1].GlyphEntries[0].GlyphIndex, static_cast<std::uint32_t>(255 % 26));
}

TEST_F(BuilderFont, EditTexts) {
  TFlashMovie movie(0, 0, 200, 100, 12, true);
  TFlashFont& device = movie.AddFont();
  device.Name = "Synthetic Sans";
  device.SetSize(13);
  TFlashText& field = movie.AddDynamicText("ftSwf", "0", kBlack, &device, {0, 0, 68, 25});
  field.ReadOnly = true;
  field.NoSelect = true;
  field.SetAlign(kTextAlignCenter);
  field.SetLeftMargin(2);
  field.SetMaxLength(8);
  // Only the edit text uses the font: written without glyphs.
  EXPECT_EQ(device.Usage, kFontUsedByEditText);
  EXPECT_TRUE(field.IsEditText());
  EXPECT_EQ(field.GetMinVersion(), 4);
  EXPECT_FALSE(field.UseOutlines());

  // A font used by a static text before keeps that mark; HTML makes an edit text.
  TFlashFont& shared = movie.AddFont();
  shared.Name = "Synthetic Sans";
  shared.SetSize(10);
  movie.AddText("x", kBlack, &shared, {0, 30, 50, 50});
  TFlashText& html = movie.AddDynamicText("", "", kBlack, &shared, {0, 60, 50, 80});
  EXPECT_EQ(shared.Usage, kFontUsedByStaticText | kFontUsedByEditText);
  TFlashText& other = movie.AddText("y", kBlack, &shared, {0, 80, 50, 100});
  other.ReadOnly = true;
  other.SetHTML(true);
  EXPECT_TRUE(other.IsEditText());
  EXPECT_FALSE(other.ReadOnly);
  html.SetEditText(true);
  movie.ShowFrame();

  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* font = builder_test::FindTag<TSWFDefineFont2>(*reader);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->CodeTable.empty());
  EXPECT_TRUE(font->GlyphShapeTable.empty());
  const auto* sharedFont = builder_test::FindTag<TSWFDefineFont2>(*reader, 1);
  ASSERT_NE(sharedFont, nullptr);
  EXPECT_EQ(sharedFont->CodeTable, (std::vector<std::uint16_t>{'x', 'y'}));
  EXPECT_TRUE(sharedFont->FontFlagsHasLayout);

  const auto* edit = builder_test::FindTag<TSWFDefineEditText>(*reader);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Bounds.GetRec(), (TSWFRectRec{0, 1360, 0, 500}));
  EXPECT_TRUE(edit->HasFont);
  EXPECT_EQ(edit->FontID, device.GetCharacterId());
  EXPECT_EQ(edit->FontHeight, 260);
  EXPECT_TRUE(edit->HasTextColor);
  EXPECT_TRUE(edit->ReadOnly);
  EXPECT_TRUE(edit->NoSelect);
  EXPECT_FALSE(edit->UseOutlines);
  EXPECT_TRUE(edit->HasLayout);
  EXPECT_EQ(edit->Align, kTextAlignCenter);
  EXPECT_EQ(edit->LeftMargin, 40);
  EXPECT_TRUE(edit->HasMaxLength);
  EXPECT_EQ(edit->MaxLength, 8);
  EXPECT_EQ(edit->VariableName, "ftSwf");
  EXPECT_TRUE(edit->HasText);
  EXPECT_EQ(edit->InitialText, "0");
  const auto* htmlTag = builder_test::FindTag<TSWFDefineEditText>(*reader, 2);
  ASSERT_NE(htmlTag, nullptr);
  EXPECT_TRUE(htmlTag->HTML);
  EXPECT_EQ(htmlTag->InitialText, "y");
}

TEST_F(BuilderFont, AWideFontsEditTextKeepsItsText) {
  TFlashMovie movie(0, 0, 200, 100, 12, true);
  TFlashFont& font = movie.AddFont();
  font.Name = "Synthetic Sans";
  font.SetSize(12);
  movie.AddTextW(u"\u03A9", kBlack, &font, 0, 0, kTextAlignLeft);
  TFlashText& wide = movie.AddTextW(u"\u03A9x", kBlack, &font, 0, 20, kTextAlignLeft);
  wide.SetEditText(true);
  // An edit text with only a UTF-8 text on a font that turned wide.
  movie.AddDynamicText("v", "abc", kBlack, &font, {0, 40, 100, 60});
  movie.ShowFrame();
  EXPECT_EQ(movie.Version(), 6);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  EXPECT_EQ(reader->Version(), 6);
  const auto* first = builder_test::FindTag<TSWFDefineEditText>(*reader);
  const auto* second = builder_test::FindTag<TSWFDefineEditText>(*reader, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->InitialText, "\xCE\xA9x");
  EXPECT_EQ(first->Bounds.GetRec(), (TSWFRectRec{0, 0, 400, 400}));
  EXPECT_TRUE(first->AutoSize);
  EXPECT_EQ(second->InitialText, "abc");
}

TEST_F(BuilderFont, CopiesTakeEveryProperty) {
  TFlashMovie movie(0, 0, 200, 100, 12, true);
  TFlashFont& font = movie.AddFont();
  font.Name = "Synthetic Sans";
  font.SetSize(10);
  font.SetCharset(128);
  font.AddChars("AB");
  font.BuildGlyphs();
  TFlashFont copy;
  copy.Assign(font);
  EXPECT_EQ(copy.Name, "Synthetic Sans");
  EXPECT_EQ(copy.Size, 200);
  EXPECT_EQ(copy.Encoding(), kFontEncodingShiftJis);
  EXPECT_EQ(copy.Language(), 2);
  EXPECT_EQ(copy.GetCharacterId(), font.GetCharacterId());
  ASSERT_EQ(Codes(copy), Codes(font));
  EXPECT_TRUE(copy.GetChar(0).GlyphBuilt);
  EXPECT_EQ(RecordTexts(*copy.GetChar(0).Records()), RecordTexts(*font.GetChar(0).Records()));
  EXPECT_NE(copy.GetChar(0).Records(), font.GetChar(0).Records());

  TFlashText& text = movie.AddText("AB", {1, 2, 3, 4}, &font, {1, 2, 3, 4});
  text.GetMatrix().SetScale(2, 2);
  text.VariableName = "v";
  TFlashText sameMovie(&movie);
  sameMovie.Assign(text);
  EXPECT_EQ(sameMovie.Font(), &font);
  EXPECT_EQ(sameMovie.Text(), "AB");
  EXPECT_EQ(sameMovie.Bounds().GetRec(), text.Bounds().GetRec());
  EXPECT_EQ(sameMovie.GetMatrix().GetRec(), text.GetMatrix().GetRec());
  EXPECT_EQ(sameMovie.VariableName, "v");
  TFlashMovie otherMovie(0, 0, 200, 100, 12, true);
  TFlashText elsewhere(&otherMovie);
  elsewhere.Assign(text);
  EXPECT_EQ(elsewhere.Font(), nullptr);
}

TEST_F(BuilderFont, AFaceNotInstalledIsDescribedOnItsOwn) {
  // A font of an installed face, then one of a face not installed: the second must not take the
  // first one's description (face or charset).
  TFlashFont installed(nullptr, false, "Other Face", true, false, 20);
  installed.SetCharset(0);
  installed.ReadMetrics();
  const auto description = DescribeFont(*source_, {.Name = "Missing Face", .Charset = 128});
  EXPECT_EQ(description.FaceName, "Missing Face");
  EXPECT_EQ(description.Charset, 128);
  EXPECT_EQ(description.Height, -1024);
  EXPECT_EQ(description.Weight, fonts::kWeightNormal);
  EXPECT_EQ(description.Quality, fonts::FontQuality::Antialiased);
  const auto other = DescribeFont(*source_, {.Name = "other face", .Bold = true, .SmallText = true});
  EXPECT_EQ(other.FaceName, "Other Face");
  EXPECT_EQ(other.Weight, fonts::kWeightBold);
  EXPECT_EQ(other.Quality, fonts::FontQuality::NonAntialiased);

  // No name: the source's default face, not the first family it lists.
  EXPECT_EQ(DescribeFont(*source_, {.Name = ""}).FaceName, "");

  TFlashFont missing(nullptr, false, "Missing Face", false, false, 20);
  missing.AddChars("A");
  missing.BuildGlyphs();
  EXPECT_EQ(missing.FindChar('A')->Advance, 550);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Missing Face"), std::string::npos);
}

// --- The installed fonts (fontconfig and FreeType).

class BuilderInstalledFont : public testing::Test {
 protected:
  void SetUp() override {
    SetFontSource(nullptr);
    if (GetFontSource()->EnumFaces("Liberation Sans").empty()) GTEST_SKIP() << "fonts-liberation2 is not installed";
  }
};

TEST_F(BuilderInstalledFont, MetricsAndAdvancesAreTheFontFilesOwn) {
  // LiberationSans-Regular.ttf: 2048 units per em, winAscent 1854, winDescent 434; advances
  // 'A' 1366, 'V' 1366, 'W' 1933 (halved on the 1024-unit em).
  TFlashFont font(nullptr, false, "Liberation Sans", false, false, 1024);
  font.AddChars("AVW");
  font.BuildGlyphs();
  EXPECT_EQ(font.Ascent, 927);
  EXPECT_EQ(font.Descent, 217);
  EXPECT_EQ(font.Leading, (1854 + 434 - 2048) / 2);
  EXPECT_EQ(font.FindChar('A')->Advance, 683);
  EXPECT_EQ(font.FindChar('V')->Advance, 683);
  EXPECT_NEAR(font.FindChar('W')->Advance, 966.5, 0.5);
  EXPECT_FALSE(font.FindChar('A')->Records()->empty());
  const fonts::TextSize extent = font.GetTextExtent("AV");
  EXPECT_EQ(extent.Width, 1366);
  EXPECT_EQ(extent.Height, 927 + 217);
}

TEST_F(BuilderInstalledFont, FontsOfTwoMoviesBuildOnTwoThreads) {
  // Each export job builds its own movies; the font source serialises its FreeType calls.
  const auto build = [](std::vector<std::vector<std::string>>& outlines) {
    for (int round = 0; round < 3; ++round) {
      TFlashFont font(nullptr, false, "Liberation Sans", round == 1, round == 2, 1024);
      font.AddChars("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
      font.BuildGlyphs();
      for (const auto& c : font.GetCharList()) outlines.push_back(RecordTexts(*c->Records()));
    }
  };
  std::vector<std::vector<std::string>> first, second;
  std::thread other([&] { build(second); });
  build(first);
  other.join();
  EXPECT_EQ(first, second);
}

TEST_F(BuilderInstalledFont, AFaceNotInstalledFallsBackWithALogLine) {
  const std::string name = "Tavrino Missing Face 7";
  std::vector<std::string> lines;
  SetLogFunction([&lines](const std::string& line) { lines.push_back(line); });
  TFlashFont font(nullptr, false, name, false, false, 20);
  font.AddChars("A");
  font.BuildGlyphs();
  SetLogFunction(nullptr);
  EXPECT_GT(font.FindChar('A')->Advance, 0);
  EXPECT_FALSE(font.FindChar('A')->Records()->empty());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&name](const std::string& line) {
    return line.find(name) != std::string::npos;
  }));
}

}  // namespace
}  // namespace swf
