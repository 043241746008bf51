// TBMPReader: row order, formats and masks, RLE decoding, colour counting and palette packing,
// and hostile headers.
#include <gtest/gtest.h>

#include <limits>
#include <system_error>

#include "media_test_files.h"
#include "swf/bmp_reader.h"
#include "swf/media_error.h"
#include "test_support.h"

namespace {

using media_test::BmpLayout;
using media_test::Bytes;
using swf::MediaMemoryInput;
using swf::TBMPReader;

// The input wraps a temporary file image that is gone once the load statement ends, so whatever
// the tests read from the returned reader has to come from storage it keeps itself.
TBMPReader Load(const BmpLayout& layout) {
  TBMPReader reader;
  reader.LoadFromStream(MediaMemoryInput(media_test::BmpFile(layout)));
  return reader;
}

// Copies the whole stored row, padding bytes included, so the expected values must spell the
// padding out as well. Row 0 is the bottom row of the picture.
Bytes RowBytes(const TBMPReader& reader, int row) {
  const auto bytes = reader.Row(row);
  return {bytes.begin(), bytes.end()};
}

// Entries are in file order: blue, green, red, reserved. The reserved byte is 0, so a 255 seen
// there after loading was set by the reader. Entry 5 gives 36, 37, 38. The first byte wraps at 256
// (entry 37 gives 260, stored as 4), yet stays distinct over 256 entries because 7 is odd, so a
// wrongly moved entry shows up.
std::vector<std::array<std::uint8_t, 4>> GreyPalette(int entries) {
  std::vector<std::array<std::uint8_t, 4>> palette;
  for (int i = 0; i < entries; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 7 + 1);
    palette.push_back({v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2), 0});
  }
  return palette;
}

// A 24-bit 3 x 2 picture: bottom row blue, green, red; top row white, black, grey.
const Bytes kBottomRow = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
// Three pixels take 9 bytes and rows are a multiple of 4 bytes, hence the three zeros at the end.
const Bytes kTopRow = {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0};

// The same picture is stored in both row orders. A negative height marks top-down data, and the
// reader turns it over while loading: afterwards Height() and the header both say 2 and row 0 is
// the bottom row, so callers need not look at the sign.
TEST(BmpReader, BottomUpAndTopDownGiveTheSameRows) {
  Bytes bottomUp = kBottomRow;
  bottomUp.insert(bottomUp.end(), kTopRow.begin(), kTopRow.end());
  Bytes topDown = kTopRow;
  topDown.insert(topDown.end(), kBottomRow.begin(), kBottomRow.end());
  for (const auto& [height, pixels] : {std::pair{2, bottomUp}, std::pair{-2, topDown}}) {
    const TBMPReader reader = Load({.width = 3, .height = height, .bitCount = 24, .pixels = pixels});
    EXPECT_EQ(reader.Width(), 3);
    EXPECT_EQ(reader.Height(), 2);
    EXPECT_EQ(reader.Info().header.height, 2);
    EXPECT_EQ(reader.BytesPerRow(), 12u);
    EXPECT_EQ(reader.PaddingBytes(), 3u);
    EXPECT_EQ(RowBytes(reader, 0), kBottomRow) << "height " << height;
    EXPECT_EQ(RowBytes(reader, 1), kTopRow) << "height " << height;
  }
}

TEST(BmpReader, RowSizeAndPaddingByBitCount) {
  // The expected row size is the pixel bits rounded up to whole 32-bit units, and the padding is
  // what remains after the last byte that holds a pixel. For 33 pixels of 1 bit, 33 bits touch 5
  // bytes, the row takes 8, and 3 are padding. Unused bits inside the fifth byte do not count as
  // padding bytes.
  struct Case { int width; std::uint16_t bits; std::uint32_t bytesPerRow, padding; };
  const Case cases[] = {{10, 1, 4, 2}, {33, 1, 8, 3}, {3, 4, 4, 2}, {5, 8, 8, 3},
                        {3, 16, 8, 2}, {3, 24, 12, 3}, {3, 32, 12, 0}, {4, 24, 12, 0}};
  for (const auto& c : cases) {
    TBMPReader reader;
    reader.SetSize(c.width, 3, c.bits);
    EXPECT_EQ(reader.BytesPerRow(), c.bytesPerRow) << c.width << " x " << c.bits;
    EXPECT_EQ(reader.PaddingBytes(), c.padding) << c.width << " x " << c.bits;
    EXPECT_EQ(reader.Info().header.sizeImage, c.bytesPerRow * 3);
    EXPECT_EQ(reader.Pixels().size(), c.bytesPerRow * 3);
  }
}

TEST(BmpReader, OneBitTenPixelsWide) {
  const TBMPReader source = Load({.width = 10, .height = 2, .bitCount = 1, .palette = GreyPalette(2),
                                  .pixels = {0b10100000, 0b01000000, 0, 0, 0b11111111, 0b11000000, 0, 0}});
  // ColorCount() may rewrite the palette and the pixels as it counts, so it runs on a copy and the
  // constant source keeps the rows to compare with.
  TBMPReader reader = source;
  EXPECT_EQ(reader.BytesPerRow(), 4u);
  EXPECT_EQ(reader.PaddingBytes(), 2u);
  EXPECT_EQ(reader.ColorCount(), 2);
  // Loaded entries come out with reserved set to 255, which the RGBA conversion shows as opaque.
  // Entry 2 lies beyond what 1 bit can index and stays 0.
  EXPECT_EQ(reader.Colors()[0].reserved, 255);
  EXPECT_EQ(reader.Colors()[1].reserved, 255);
  EXPECT_EQ(reader.Colors()[2].reserved, 0);
  EXPECT_EQ(RowBytes(reader, 0), RowBytes(source, 0));  // two colours: nothing renumbered
}

// Every pixel 1: a one-entry palette must describe it, so entry 1 moves to entry 0 and the
// pixels become 0. The padding bits do not count.
TEST(BmpReader, OneBitPictureOfOnlyIndexOneIsRenumbered) {
  // Ten pixels fill the first byte and the top two bits of the second. In row 1 the second byte is
  // 11 for the pixels and 011111 for padding, so clearing only the pixels leaves 00011111, and the
  // 0xAA after it is not touched.
  TBMPReader ones = Load({.width = 10, .height = 2, .bitCount = 1, .palette = GreyPalette(2),
                          .pixels = {0xFF, 0b11000000, 0, 0, 0xFF, 0b11011111, 0xAA, 0}});
  // Read before the count, because ColorCount() moves this entry to position 0.
  const auto entryOne = ones.Colors()[1];
  EXPECT_EQ(ones.ColorCount(), 1);
  EXPECT_EQ(ones.Colors()[0].red, entryOne.red);
  EXPECT_EQ(ones.Colors()[0].blue, entryOne.blue);
  EXPECT_EQ(RowBytes(ones, 0), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(RowBytes(ones, 1), (Bytes{0, 0b00011111, 0xAA, 0}));  // padding bits kept

  // The mirror case: the pixels are all 0 but the six padding bits are 1. Counting those bits
  // would report two colours instead of one.
  TBMPReader zeros = Load({.width = 10, .height = 1, .bitCount = 1, .palette = GreyPalette(2),
                           .pixels = {0, 0b00111111, 0, 0}});
  const auto entryZero = zeros.Colors()[0];
  EXPECT_EQ(zeros.ColorCount(), 1);
  EXPECT_EQ(zeros.Colors()[0].red, entryZero.red);
  EXPECT_EQ(RowBytes(zeros, 0), (Bytes{0, 0b00111111, 0, 0}));
}

TEST(BmpReader, FourBitOddWidthPacksAndRenumbersTheLastPixel) {
  // Row 0 holds pixels 5, 9, 12 with F as padding; row 1 holds 9, 5, 5 with A as padding. The used
  // indices are renumbered in ascending order: 5 becomes 0, 9 becomes 1, 12 becomes 2. Row 0 is
  // then 0, 1, 2, F (01 2F) and row 1 is 1, 0, 0, A (10 0A).
  TBMPReader reader = Load({.width = 3, .height = 2, .bitCount = 4, .palette = GreyPalette(16),
                            .pixels = {0x59, 0xCF, 0, 0, 0x95, 0x5A, 0, 0}});  // low nibble of byte 1 is padding
  const auto palette = reader.Colors();
  // Rendering before and after the count checks that palette and pixels were changed together:
  // indices and entries move, but the picture must look the same.
  const Bytes before = media_test::ToRgba(reader);
  EXPECT_EQ(reader.ColorCount(), 3);
  EXPECT_EQ(reader.Colors()[0].red, palette[5].red);
  EXPECT_EQ(reader.Colors()[1].red, palette[9].red);
  EXPECT_EQ(reader.Colors()[2].red, palette[12].red);
  EXPECT_EQ(RowBytes(reader, 0), (Bytes{0x01, 0x2F, 0, 0}));
  EXPECT_EQ(RowBytes(reader, 1), (Bytes{0x10, 0x0A, 0, 0}));
  EXPECT_EQ(media_test::ToRgba(reader), before);
}

TEST(BmpReader, EightBitPackingRenumbersEveryRow) {
  // The used indices 3, 77 and 200 become 0, 1 and 2, so 200, 3, 3, 77, 200 turns into 2, 0, 0, 1,
  // 2. The 0xEE padding would be a fourth colour if it were counted, and must also survive the
  // rewrite.
  TBMPReader reader = Load({.width = 5, .height = 2, .bitCount = 8, .palette = GreyPalette(256),
                            .pixels = {200, 3, 3, 77, 200, 0xEE, 0xEE, 0xEE, 77, 77, 3, 3, 77, 0xEE, 0xEE, 0xEE}});
  const Bytes before = media_test::ToRgba(reader);
  EXPECT_EQ(reader.ColorCount(), 3);
  EXPECT_EQ(RowBytes(reader, 0), (Bytes{2, 0, 0, 1, 2, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(RowBytes(reader, 1), (Bytes{1, 1, 0, 0, 1, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(media_test::ToRgba(reader), before);
}

TEST(BmpReader, FullPaletteIsLeftAlone) {
  Bytes pixels;
  // The pixels run from 255 down to 0, so each index is used once. Numbering in order of value
  // then maps each index to itself; numbering by first appearance would reverse the row and fail
  // the check.
  for (int i = 0; i < 256; ++i) pixels.push_back(static_cast<std::uint8_t>(255 - i));
  TBMPReader reader = Load({.width = 256, .height = 1, .bitCount = 8, .palette = GreyPalette(256), .pixels = pixels});
  EXPECT_EQ(reader.ColorCount(), 256);
  EXPECT_EQ(RowBytes(reader, 0), pixels);
}

TEST(BmpReader, TrueColourCountsIgnoreTheFourthByteAndPadding) {
  // Each 16-bit row is three pixels and two padding bytes. The padding values 0xFFFF and 0xEEEE
  // appear nowhere else, so counting them would give 6 instead of 4.
  TBMPReader sixteen = Load({.width = 3, .height = 2, .bitCount = 16,
                             .pixels = {1, 0, 2, 0, 1, 0, 0xFF, 0xFF, 1, 0, 3, 0, 9, 9, 0xEE, 0xEE}});
  EXPECT_EQ(sixteen.ColorCount(), 4);  // 0x0001, 0x0002, 0x0003, 0x0909
  TBMPReader twentyFour = Load({.width = 2, .height = 2, .bitCount = 24,
                                .pixels = {1, 2, 3, 1, 2, 3, 9, 9, 1, 2, 3, 4, 5, 6, 7, 7}});
  EXPECT_EQ(twentyFour.ColorCount(), 2);
  // The first two pixels differ only in the fourth byte (0 and 255) and count as one colour.
  TBMPReader thirtyTwo = Load({.width = 3, .height = 1, .bitCount = 32, .pixels = {1, 2, 3, 0, 1, 2, 3, 255, 3, 2, 1, 0}});
  EXPECT_EQ(thirtyTwo.ColorCount(), 2);
  EXPECT_EQ(thirtyTwo.BlueBits(), 8);
  EXPECT_EQ(thirtyTwo.Info().header.compression, swf::kBmpRgb);
}

TEST(BmpReader, SixteenBitMasksGiveBitCountsAndShifts) {
  // The bit counts come from the masks, and a shift is what widens a channel to 8 bits: 8 - 6 = 2
  // for green, 8 - 5 = 3 for red.
  const TBMPReader rgb565 = Load({.width = 1, .height = 1, .bitCount = 16, .compression = swf::kBmpBitFields,
                                  .masks = {0xF800, 0x07E0, 0x001F}, .pixels = {0xFF, 0xFF, 0, 0}});
  EXPECT_EQ(rgb565.RedBits(), 5);
  EXPECT_EQ(rgb565.GreenBits(), 6);
  EXPECT_EQ(rgb565.BlueBits(), 5);
  EXPECT_EQ(rgb565.GreenShift(), 2);
  EXPECT_EQ(rgb565.RedShift(), 3);
  EXPECT_EQ(rgb565.Info().header.compression, swf::kBmpBitFields);
  // For this format the first three palette entries hold the red, green and blue masks as raw
  // little-endian bytes. The blue field is byte 0 and green is byte 1, so 0x07E0 reads as blue
  // 0xE0 and green 0x07.
  const auto& colors = rgb565.Colors();
  EXPECT_EQ(colors[0].green, 0xF8);  // red mask 0x0000F800, little-endian
  EXPECT_EQ(colors[1].blue, 0xE0);
  EXPECT_EQ(colors[1].green, 0x07);
  EXPECT_EQ(colors[2].blue, 0x1F);

  // Without masks in the file, 16-bit pixels are taken as 5-5-5. The implied masks are still
  // placed in the palette entries, while the compression field stays at plain RGB.
  const TBMPReader rgb555 = Load({.width = 1, .height = 1, .bitCount = 16, .pixels = {0, 0, 0, 0}});
  EXPECT_EQ(rgb555.RedBits(), 5);
  EXPECT_EQ(rgb555.GreenBits(), 5);
  EXPECT_EQ(rgb555.Info().header.compression, swf::kBmpRgb);
  EXPECT_EQ(rgb555.Colors()[0].green, 0x7C);  // 0x7C00
}

TEST(BmpReader, CoreAndExtendedHeaders) {
  // The 12-byte header goes with palette entries of three bytes, without a reserved one. Pixel
  // bits 0, 1, 0 pick the entries in turn, and the output swaps blue, green, red to red, green,
  // blue.
  const TBMPReader core = Load({.width = 3, .height = 1, .bitCount = 1, .headerSize = 12,
                                .palette = {{10, 20, 30, 0}, {40, 50, 60, 0}}, .pixels = {0b01000000, 0, 0, 0}});
  EXPECT_EQ(media_test::ToRgba(core), (Bytes{30, 20, 10, 255, 60, 50, 40, 255, 30, 20, 10, 255}));

  const TBMPReader v5 = Load({.width = 2, .height = 1, .bitCount = 8, .headerSize = 124,
                              .palette = {{10, 20, 30, 0}, {40, 50, 60, 0}}, .pixels = {1, 0, 0, 0}});
  EXPECT_EQ(media_test::ToRgba(v5), (Bytes{60, 50, 40, 255, 30, 20, 10, 255}));

  // The stored bytes 1, 2, 3, 4 come out as 3, 2, 1, 4: the masks place red in the third byte, and
  // the fourth is passed on as alpha.
  const TBMPReader v4 = Load({.width = 1, .height = 1, .bitCount = 32, .compression = swf::kBmpBitFields,
                              .headerSize = 108, .masks = {0x00FF0000, 0x0000FF00, 0x000000FF}, .pixels = {1, 2, 3, 4}});
  EXPECT_EQ(v4.RedBits(), 8);
  EXPECT_EQ(media_test::ToRgba(v4), (Bytes{3, 2, 1, 4}));
}

TEST(BmpReader, PaletteStopsWhereThePixelsStart) {
  // Index 3 of a two-entry palette: its colour is not taken from the pixel bytes.
  const TBMPReader reader = Load({.width = 2, .height = 1, .bitCount = 8, .palette = GreyPalette(2),
                                  .pixels = {3, 0, 0x77, 0x77}});
  // An entry the file does not supply stays black but is still made opaque, so a pixel that uses
  // it draws as a colour rather than as a hole.
  EXPECT_EQ(reader.Colors()[3].red, 0);
  EXPECT_EQ(reader.Colors()[3].reserved, 255);
}

TEST(BmpReader, TruncatedPixelDataLeavesTheRestBlack) {
  // A full bitmap would be 4 rows of 12 bytes, 48 in all. The 29 bytes given fill rows 0 and 1 and
  // five bytes of row 2, and the remainder reads as zero.
  const TBMPReader reader = Load({.width = 4, .height = 4, .bitCount = 24, .pixels = Bytes(24 + 5, 0x40)});
  EXPECT_EQ(RowBytes(reader, 1), Bytes(12, 0x40));
  EXPECT_EQ(RowBytes(reader, 2), (Bytes{0x40, 0x40, 0x40, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(RowBytes(reader, 3), Bytes(12, 0));
  // Less than half of the rows: refused before a bitmap is made.
  TBMPReader reader2;
  // Half of the 48 bytes is 24, so 23 is the largest amount that falls short of it.
  EXPECT_THROW(reader2.LoadFromStream(MediaMemoryInput(media_test::BmpFile({.width = 4, .height = 4, .bitCount = 24,
                                                                            .pixels = Bytes(23, 0x40)}))),
               swf::MediaError);
}

TEST(BmpReader, RunLengthEightBit) {
  const Bytes rle = {
      3, 7, 0, 3, 1, 2, 3, 0,  // row 0: a run of three 7s, then three literals padded to an even count
      4, 8,                    // a run past the row's end is cut
      0, 0,                    // end of row
      3, 9,                    // row 1: three 9s
      0, 2, 1, 1,              // move right 1 and down 1: row 2, column 4
      2, 5,                    // row 2: two 5s
      0, 0,                    // end of row
      0, 3, 4, 4, 4, 0,        // row 3: literals
      0, 1,                    // end of bitmap
      9, 9,                    // ignored
  };
  const TBMPReader reader = Load({.width = 6, .height = 4, .bitCount = 8, .compression = swf::kBmpRle8,
                                  .palette = GreyPalette(16), .pixels = rle});
  // Run-length data is expanded while loading, and the header is changed to match, so later code
  // only meets plain rows.
  EXPECT_EQ(reader.Info().header.compression, swf::kBmpRgb);
  // Six pixels take 8 bytes. The run of four 8s starts at column 6, so none of it may reach the
  // two padding bytes.
  EXPECT_EQ(RowBytes(reader, 0), (Bytes{7, 7, 7, 1, 2, 3, 0, 0}));
  EXPECT_EQ(RowBytes(reader, 1), (Bytes{9, 9, 9, 0, 0, 0, 0, 0}));
  // The move starts at column 3 of row 1, after the three 9s. The pixels it skips stay 0.
  EXPECT_EQ(RowBytes(reader, 2), (Bytes{0, 0, 0, 0, 5, 5, 0, 0}));
  EXPECT_EQ(RowBytes(reader, 3), (Bytes{4, 4, 4, 0, 0, 0, 0, 0}));
}

TEST(BmpReader, RunLengthFourBit) {
  const Bytes rle = {
      5, 0x12,                          // row 0: 1 2 1 2 1
      0, 0,                             // end of row
      0, 5, 0x34, 0x56, 0x70, 0,        // row 1: five literal nibbles, three bytes padded to four
      0, 1,
  };
  const TBMPReader reader = Load({.width = 5, .height = 2, .bitCount = 4, .compression = swf::kBmpRle4,
                                  .palette = GreyPalette(16), .pixels = rle});
  // A 4-bit run alternates the two nibbles of its value, starting with the high one. Five pixels
  // of 0x12 are 1, 2, 1, 2, 1, and the unused last nibble stays 0.
  EXPECT_EQ(RowBytes(reader, 0), (Bytes{0x12, 0x12, 0x10, 0}));
  EXPECT_EQ(RowBytes(reader, 1), (Bytes{0x34, 0x56, 0x70, 0}));
}

// Runs, literals and moves are bounded by the rows: nothing is written outside the bitmap, and
// the decoder stops at the last row or the data's end.
TEST(BmpReader, RunLengthDataCannotLeaveTheBitmap) {
  const Bytes cases[] = {
      {0, 2, 255, 255, 5, 5},                     // a move far below the last row
      {0, 2, 255, 0, 0, 2, 255, 0, 3, 3, 0, 0},   // moves far to the right are cut at the row's end
      {0, 255, 1, 2, 3},                          // a literal run longer than the data
      {255, 1, 0, 0, 255, 1, 0, 0, 255, 1, 0, 0, 255, 1, 0, 0, 255, 1},  // more rows than the bitmap has
      {0, 0, 0, 0, 0, 0, 0, 0},                   // end of row past the last row
      {0},                                        // data ends inside a pair
  };
  // The same streams go through both decoders, where literal lengths mean bytes in one and nibbles
  // in the other. The check is mainly that the load returns normally with the declared height.
  for (const auto compression : {swf::kBmpRle8, swf::kBmpRle4}) {
    for (const auto& rle : cases) {
      const TBMPReader reader = Load({.width = 3, .height = 2, .bitCount = static_cast<std::uint16_t>(compression == swf::kBmpRle8 ? 8 : 4),
                                      .compression = compression, .palette = GreyPalette(16), .pixels = rle});
      EXPECT_EQ(reader.Height(), 2);
    }
  }
  // Traced: the move to column 255 stops at column 3, the row's end, so the run of three 3s writes
  // nothing. End of row leads to row 1, where two 4s are stored.
  const TBMPReader cut = Load({.width = 3, .height = 2, .bitCount = 8, .compression = swf::kBmpRle8,
                               .palette = GreyPalette(16), .pixels = {0, 2, 255, 0, 3, 3, 0, 0, 2, 4}});
  EXPECT_EQ(RowBytes(cut, 0), Bytes(4, 0));
  EXPECT_EQ(RowBytes(cut, 1), (Bytes{4, 4, 0, 0}));
}

TEST(BmpReader, HostileHeadersAreClearErrors) {
  // The layout describes the file to build, and the patch then overwrites bytes of the result, for
  // headers that must disagree with the data behind them. Offset 0 is the signature, 10 the pixel
  // offset and 14 the header size. The default patch is empty and changes nothing.
  struct Case { const char* what; BmpLayout layout; std::size_t patchAt = 0; Bytes patch{}; };
  const Bytes pixels(64, 0);
  // Several cases guard the arithmetic. INT32_MIN has no positive counterpart in 32 bits, so its
  // sign cannot simply be flipped. A picture of 8199 x 8453 at 24 bits needs 24600 bytes a row,
  // over 200 million in all, against 64 supplied.
  const Case cases[] = {
      {"bad signature", {.pixels = pixels}, 0, {'X', 'X'}},
      {"header size 77", {.pixels = pixels}, 14, {77, 0, 0, 0}},
      {"header size 64 (OS/2)", {.pixels = pixels}, 14, {64, 0, 0, 0}},
      {"width 0", {.width = 0, .pixels = pixels}},
      {"width too large", {.width = 16385, .pixels = pixels}},
      {"negative width", {.width = -3, .pixels = pixels}},
      {"height 0", {.height = 0, .pixels = pixels}},
      {"height INT32_MIN", {.height = std::numeric_limits<std::int32_t>::min(), .pixels = pixels}},
      {"too many bytes", {.width = 16384, .height = 4097, .bitCount = 8, .compression = swf::kBmpRle8, .pixels = pixels}},
      {"a few bytes declaring a huge bitmap", {.width = 8199, .height = 8453, .bitCount = 24, .pixels = pixels}},
      {"7 bits per pixel", {.bitCount = 7, .pixels = pixels}},
      {"0 bits per pixel (JPEG or PNG inside)", {.bitCount = 0, .compression = 4, .pixels = pixels}},
      {"compression 4", {.bitCount = 24, .compression = 4, .pixels = pixels}},
      {"RLE8 with 24 bits", {.bitCount = 24, .compression = swf::kBmpRle8, .pixels = pixels}},
      {"RLE4 with 8 bits", {.bitCount = 8, .compression = swf::kBmpRle4, .pixels = pixels}},
      {"bit fields with 24 bits", {.bitCount = 24, .compression = swf::kBmpBitFields, .pixels = pixels}},
      {"pixel offset inside the header", {.pixels = pixels}, 10, {20, 0, 0, 0}},
      {"pixel offset past the end", {.pixels = pixels}, 10, {0, 1, 0, 0}},
      {"pixel offset far past the end", {.pixels = pixels}, 10, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"bit fields without masks", {.bitCount = 16, .compression = swf::kBmpBitFields, .pixels = Bytes(4, 0)}},
  };
  for (const auto& c : cases) {
    Bytes file = media_test::BmpFile(c.layout);
    std::copy(c.patch.begin(), c.patch.end(), file.begin() + static_cast<std::ptrdiff_t>(c.patchAt));
    // The reader starts out with a good bitmap, so the checks below also prove that a failed load
    // drops the old picture instead of leaving it in place.
    TBMPReader reader = Load({.width = 2, .height = 2, .bitCount = 24, .pixels = Bytes(16, 1)});
    EXPECT_THROW(reader.LoadFromStream(MediaMemoryInput(file)), swf::MediaError) << c.what;
    EXPECT_FALSE(reader.HasBitmap()) << c.what;
    EXPECT_EQ(reader.Width(), 0) << c.what;
  }
  TBMPReader reader;
  // The file header takes 14 bytes and the info header 40. A length of 54 therefore has both
  // complete but no pixels, and must fail as well.
  for (std::size_t length = 0; length <= 54; ++length) {  // the header, cut anywhere
    const Bytes file = media_test::BmpFile({.pixels = {1, 2, 3, 0}});
    EXPECT_THROW(reader.LoadFromStream(MediaMemoryInput(std::span(file).first(length))), swf::MediaError) << length;
  }
}

TEST(BmpReader, FileErrorsNameTheFile) {
  testing_support::TempDir dir;
  TBMPReader reader;
  // A file that cannot be opened is a system error; one that opens but has the wrong content is a
  // MediaError.
  EXPECT_THROW(reader.LoadFromFile(dir / "missing.bmp"), std::system_error);
  testing_support::WriteString(dir / "text.bmp", "hello, not a bitmap");
  try {
    reader.LoadFromFile(dir / "text.bmp");
    FAIL();
  } catch (const swf::MediaError& error) {
    // Only part of the message is searched for, since the temporary directory's path differs from
    // run to run.
    EXPECT_NE(std::string(error.what()).find("text.bmp: not a BMP file (at byte 0)"), std::string::npos) << error.what();
    EXPECT_EQ(error.Offset(), 0u);
  }
}

TEST(BmpReader, SetFormatWithDisplayDepthAndGivenMemory) {
  TBMPReader reader;
  // A bit count of 0 selects the display format, here 32 bits with explicit masks.
  reader.SetSize(2, 2, 0);
  EXPECT_EQ(reader.BitCount(), 32);
  EXPECT_EQ(reader.Info().header.compression, swf::kBmpBitFields);
  EXPECT_EQ(reader.RedBits(), 8);

  // Two 24-bit pixels need 6 bytes, padded to 8, so two rows are exactly 16 bytes.
  Bytes memory(16, 0x11);
  reader.SetFormat(memory, 2, 0, 0, 0, 24, 2);
  // The reader uses the caller's memory in place and does not copy it, so that memory must outlive
  // the reader and any reader it is moved into. Byte 8 is the first byte of row 1, which is why
  // writing it shows through.
  EXPECT_EQ(reader.Pixels().data(), memory.data());
  EXPECT_EQ(reader.Row(1)[0], 0x11);
  const TBMPReader copy = reader;
  memory[8] = 0x99;
  EXPECT_EQ(reader.Row(1)[0], 0x99);
  EXPECT_EQ(copy.Row(1)[0], 0x11);  // a copy owns its pixels
  EXPECT_NE(copy.Pixels().data(), memory.data());

  TBMPReader moved = std::move(reader);
  // A move hands over the same memory and leaves the source without a bitmap, which the next check
  // relies on.
  EXPECT_EQ(moved.Pixels().data(), memory.data());
  EXPECT_FALSE(reader.HasBitmap());

  // One byte less than the 16 that the format needs is refused.
  Bytes small(15);
  EXPECT_THROW(moved.SetFormat(small, 2, 0, 0, 0, 24, 2), swf::MediaError);
  EXPECT_THROW(moved.SetSize(2, 2, 12), swf::MediaError);
}

TEST(BmpReader, SameFormatKeepsThePixels) {
  TBMPReader reader;
  reader.SetSize(4, 4, 8);
  reader.Row(2)[1] = 42;
  const auto* before = reader.Pixels().data();
  // Asking for the format already set is a no-op: neither the address nor the contents change, so
  // pointers into the pixels stay valid. A different height gives zeroed pixels instead, and the
  // 42 is gone.
  reader.SetSize(4, 4, 8);
  EXPECT_EQ(reader.Pixels().data(), before);
  EXPECT_EQ(reader.Row(2)[1], 42);
  reader.SetSize(4, 5, 8);
  EXPECT_EQ(reader.Row(2)[1], 0);
}

TEST(BmpReader, LoadFromBitmapDecodesAndTurnsRows) {
  swf::BitmapInfo info;
  info.header.width = 2;
  info.header.height = -2;
  info.header.bitCount = 8;
  info.colors[5] = {1, 2, 3, 0};
  const Bytes topDown = {5, 5, 0, 0, 0, 5, 0, 0};
  TBMPReader reader;
  // The height is negative, so the first four bytes are the top row and end up as row 1.
  reader.LoadFromBitmap({info, topDown});
  EXPECT_EQ(RowBytes(reader, 0), (Bytes{0, 5, 0, 0}));
  EXPECT_EQ(RowBytes(reader, 1), (Bytes{5, 5, 0, 0}));
  EXPECT_EQ(reader.Colors()[5].reserved, 255);

  info.header.height = 2;
  info.header.compression = swf::kBmpRle8;
  // Two 5s, end of row, one 5, end of bitmap: the second pixel of row 1 is never written and stays
  // 0.
  const Bytes rle = {2, 5, 0, 0, 1, 5, 0, 1};
  reader.LoadFromBitmap({info, rle});
  EXPECT_EQ(RowBytes(reader, 0), (Bytes{5, 5, 0, 0}));
  EXPECT_EQ(RowBytes(reader, 1), (Bytes{5, 0, 0, 0}));

  // As with files, a refused bitmap also clears the one decoded just before.
  info.header.bitCount = 3;
  EXPECT_THROW(reader.LoadFromBitmap({info, rle}), swf::MediaError);
  EXPECT_FALSE(reader.HasBitmap());
}

}  // namespace
