// Texts of the builder played by a real Flash-compatible player (swf-render): DefineFont2 glyphs
// of Liberation Sans drawn by static texts in a box, anchored and centred, and with alpha, land
// inside the boxes the font's own outline puts them in; a static text longer than one text record
// carries on where the first record stopped.
#include <gtest/gtest.h>

#include "builder_test_support.h"
#include "fonts/synthetic_font_source.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_text.h"
#include "swf/font_reader.h"
#include "test_support.h"

namespace swf {
namespace {

using builder_test::PlayerRun;

std::unique_ptr<TFlashMovie> WhiteStage(int width, int height) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, width, height, 12, true);
  movie->GetBackgroundColor().SetRGB({255, 255, 255});
  return movie;
}

TEST(BuilderFontPlayer, TextGlyphsLandInsideTheirBoxes) {
  SetFontSource(nullptr);
  if (GetFontSource()->EnumFaces("Liberation Sans").empty()) GTEST_SKIP() << "fonts-liberation2 is not installed";
  testing_support::TempDir dir;
  PlayerRun run;

  // Liberation Sans 'H' (2048 units per em): stems at x 168-359 and 1121-1312, crossbar at y
  // 653-813, top 1409, advance 1479. At 60 pixels: stems 4.9-10.5 and 32.8-38.4 pixels right of
  // the glyph's origin, crossbar 19.1-23.8 and top 41.3 pixels above the baseline, advance 43.35.
  // The baseline lies round(927 / 1024 x 1200) twips = 54.3 pixels below a text's top.
  auto liberation = WhiteStage(240, 160);
  TFlashFont& font = liberation->AddFont();
  font.Name = "Liberation Sans";
  font.AsDevice = false;
  font.SetSize(60);
  // "HH" from (10, 10): baseline at 64.3.
  TFlashText& boxed = liberation->AddText("HH", {0, 0, 0, 255}, &font, {10, 10, 230, 90});
  // "H" centred on x 160 from y 95: 867 twips wide, so its origin is at 138.35; baseline 149.3.
  TFlashText& centred = liberation->AddTextW(u"H", {255, 0, 0, 255}, &font, 160, 95, kTextAlignCenter);
  // "H" in blue at alpha 128 from (180, 10): a DefineText2.
  TFlashText& translucent = liberation->AddText("H", {0, 0, 255, 128}, &font, {180, 10, 240, 90});
  std::uint16_t depth = 1;
  for (TFlashText* text : {&boxed, &centred, &translucent}) liberation->PlaceObject(text, depth++);
  liberation->ShowFrame();
  run.Add(dir.Path(), "liberation.swf", *liberation,
      {{18, 50, "000000", "first H, left stem"},
       {32, 32, "FFFFFF", "first H, above the crossbar"},
       {32, 43, "000000", "first H, crossbar"},
       {32, 55, "FFFFFF", "first H, below the crossbar"},
       {46, 50, "000000", "first H, right stem"},
       {61, 50, "000000", "second H, left stem"},
       {120, 50, "FFFFFF", "right of the text"},
       {18, 18, "FFFFFF", "above the text"},
       {18, 70, "FFFFFF", "below the baseline"},
       {146, 130, "FF0000", "centred H, left stem"},
       {160, 118, "FFFFFF", "centred H, above the crossbar"},
       {174, 130, "FF0000", "centred H, right stem"},
       {135, 130, "FFFFFF", "left of the centred H"},
       {188, 50, "7F7FFF", "blue H at alpha 128 over white"}});

  // 299 narrow glyphs without outline (advance 16 of 1024, 6 twips at 20 pixels) and then a
  // square of one em: 300 glyphs, so the run goes on in a second text record and the square
  // starts at 20 + 299 x 6 / 20 = 109.7 pixels, from 17.2 to 37.2 pixels down.
  auto synthetic = std::make_shared<fonts::SyntheticFontSource>();
  synthetic->SetGlyph('.', {}, 16);
  fonts::GlyphOutline square;
  square.Polygons.push_back(
      {{0, 0},
       {{fonts::CurveType::Line,
         {{fonts::FixedFromInt(1024), 0}, {fonts::FixedFromInt(1024), fonts::FixedFromInt(1024)},
          {0, fonts::FixedFromInt(1024)}, {0, 0}}}}});
  synthetic->SetGlyph('#', square, 1024);
  SetFontSource(synthetic);
  auto longText = WhiteStage(200, 60);
  TFlashFont& squares = longText->AddFont();
  squares.Name = "Synthetic Sans";
  squares.SetSize(20);
  TFlashText& line = longText->AddText(std::string(299, '.') + "#", {0, 0, 0, 255}, &squares, {20, 20, 200, 60});
  longText->PlaceObject(&line, 1);
  longText->ShowFrame();
  run.Add(dir.Path(), "long.swf", *longText,
      {{120, 27, "000000", "the 300th glyph"},
       {105, 27, "FFFFFF", "left of the 300th glyph"},
       {135, 27, "FFFFFF", "right of the 300th glyph"}});
  SetFontSource(nullptr);

  run.PlayAndExpect();
}

}  // namespace
}  // namespace swf
