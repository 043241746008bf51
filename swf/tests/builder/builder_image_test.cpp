// The builder's images: BMP files in each lossless layout (worked byte values), JPEG files
// embedded as they stand, with an alpha plane, cut at their end marker and converted from
// progressive, and the failures of unsupported, missing and shrinking files.
#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

#include "builder_test_support.h"
#include "media_test_files.h"
#include "swf/bitmap_tags.h"
#include "swf/flash_movie.h"
#include "swf/jpeg_size.h"
#include "swf/media_input.h"
#include "swf/swf_error.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using builder_test::Bytes;
using swf_test::Hex;
using swf_test::ToHex;

// Turns an image file into a one-image movie, saves it and parses the result, so that a test can
// compare the tag read back with bytes worked out by hand. Write puts a file into the fixture's
// temporary directory and Embed runs the round trip on it, handing out the reader and, on request,
// the live image inside the movie. Pointers found through a reader are used only while that reader
// is held. Tests that need steps between adding and saving, or a load that fails, build their own
// movie or image instead.
class BuilderImage : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const auto path = dir_ / name;
    testing_support::WriteBytes(path, bytes);
    return path;
  }
  // The movie with the image alone, saved, checked and read back. The movie stays with the
  // fixture until the next Embed, so the image handed out stays valid.
  std::unique_ptr<TSWFStreamReader> Embed(const std::filesystem::path& file, TFlashImage** image = nullptr) {
    movie_ = std::make_unique<TFlashMovie>(0, 0, 100, 100, 12, true);
    TFlashImage& added = movie_->AddImage(file);
    if (image) *image = &added;
    return builder_test::ReadBack(builder_test::SaveChecked(*movie_));
  }

  // Declared before the movie, so it is destroyed after it: members go in reverse order, and an
  // image may still refer to a file in this directory.
  testing_support::TempDir dir_;
  std::unique_ptr<TFlashMovie> movie_;
};

// The second file row is the top one and comes out first. Its first pixel, 00 00 FF in blue,
// green, red order, becomes FF FF 00 00: a filler byte of FF, then red, green, blue. The three
// padding bytes of the file row disappear, since four bytes per pixel already keep rows aligned.
TEST_F(BuilderImage, TwentyFourBitRowsTopRowFirst) {
  // Rows bottom first, three pixels of blue, green, red, padded to 12 bytes.
  const auto file = Write("rgb.bmp", media_test::BmpFile({.width = 3, .height = 2, .bitCount = 24,
                                                          .pixels = Hex("FF FF FF | 00 00 00 | 80 80 80 | 00 00 00"
                                                                        "00 00 FF | 00 FF 00 | FF 00 00 | 00 00 00")}));
  const auto reader = Embed(file);
  const auto* tag = builder_test::FindTag<TSWFDefineBitsLossless>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->TagCode, kTagDefineBitsLossless);
  EXPECT_EQ(tag->BitmapFormat, 5);
  EXPECT_EQ(tag->BitmapWidth, 3);
  EXPECT_EQ(tag->BitmapHeight, 2);
  EXPECT_EQ(ToHex(builder_test::Inflate(tag->Data())),
            ToHex(Hex("FF FF 00 00 | FF 00 FF 00 | FF 00 00 FF | FF FF FF FF | FF 00 00 00 | FF 80 80 80")));
}

TEST_F(BuilderImage, ColourMappedLayouts) {
  const struct {
    const char* name;
    media_test::BmpLayout layout;
    // One less than the number of entries in the table, so 1 stands for two colours and 2 for
    // three.
    int colorTableSize;
    const char* data;  // palette (red, green, blue per entry), then rows of index bytes
  } cases[] = {
      {"1 bit, 10 wide: rows of 12",
       {.width = 10, .height = 2, .bitCount = 1, .palette = {{0, 0, 0, 0}, {255, 255, 255, 0}},
        .pixels = Hex("F8 00 00 00 | AA 80 00 00")},
       1,
       "00 00 00 FF FF FF | 01 00 01 00 01 00 01 00 01 00 00 00 | 01 01 01 01 01 00 00 00 00 00 00 00"},
      {"4 bits: used entries packed, high nibble first",
       {.width = 3, .height = 1, .bitCount = 4,
        .palette = {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 2, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {6, 5, 4, 0}},
        .pixels = Hex("25 20 00 00")},
       1,
       "01 02 03 04 05 06 | 00 01 00 00"},
      {"8 bits",
       {.width = 5, .height = 1, .bitCount = 8,
        .palette = [] {
          // The vector zero-fills its 256 entries, so index 0 is black. The pixels use 0, 7 and
          // 200, which are renumbered 0, 1 and 2 in palette order rather than in order of first
          // use: the row 07 07 C8 00 07 becomes 01 01 02 00 01, then three zeros to reach a
          // multiple of four.
          std::vector<std::array<std::uint8_t, 4>> palette(256);
          palette[7] = {70, 71, 72, 0};
          palette[200] = {20, 21, 22, 0};
          return palette;
        }(),
        .pixels = Hex("07 07 C8 00 07 00 00 00")},
       2,
       "00 00 00 48 47 46 16 15 14 | 01 01 02 00 01 00 00 00"},
  };
  // In the 1-bit case AA 80 is the top row, 1010101010, widened to one byte per pixel and padded
  // from 10 to 12. In the 4-bit case 25 20 gives indices 2, 5, 2; only those two entries are kept,
  // so the row becomes 00 01 00 plus one padding byte, and entry 2, stored as blue 3, green 2, red
  // 1, is written 01 02 03.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashImage* image = nullptr;
    const auto reader = Embed(Write("indexed.bmp", media_test::BmpFile(c.layout)), &image);
    const auto* tag = builder_test::FindTag<TSWFDefineBitsLossless>(*reader);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->BitmapFormat, 3);
    EXPECT_EQ(tag->BitmapColorTableSize, c.colorTableSize);
    EXPECT_EQ(ToHex(builder_test::Inflate(tag->Data())), ToHex(Hex(c.data)));
  }
}

// The second pixel is blue 100, green 50, red 200 at alpha 128. Scaling by 128/255 gives red 100,
// green 25 and blue 50, written alpha first as 80 64 19 32. The first pixel has alpha 0, so its
// colours vanish altogether.
TEST_F(BuilderImage, ThirtyTwoBitsWithAlpha) {
  // A transparent pixel, and one at alpha 128 whose colours the player takes multiplied by it.
  TFlashImage* image = nullptr;
  const auto reader = Embed(Write("alpha.bmp", media_test::BmpFile({.width = 2, .height = 1, .bitCount = 32,
                                                                    .pixels = Hex("0A 14 1E 00 | 64 32 C8 80")})),
                            &image);
  EXPECT_TRUE(image->HasAlpha());
  EXPECT_EQ(image->GetMinVersion(), 3);
  const auto* tag = builder_test::FindTag<TSWFDefineBitsLossless2>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->BitmapFormat, 5);
  EXPECT_EQ(ToHex(builder_test::Inflate(tag->Data())), ToHex(Hex("00 00 00 00 | 80 64 19 32")));
  EXPECT_GE(reader->Version(), 3);
}

// The fourth byte is zero in both pixels, which is taken to mean that the file carries no alpha;
// reading it literally would make the whole picture invisible. The previous test has one non-zero
// alpha, and there the zero is honoured. The tag is still the one with alpha, filled with FF and
// unscaled colours.
TEST_F(BuilderImage, ThirtyTwoBitsWithoutAnyAlphaAreOpaque) {
  const auto reader = Embed(Write("noalpha.bmp", media_test::BmpFile({.width = 2, .height = 1, .bitCount = 32,
                                                                      .pixels = Hex("0A 14 1E 00 | 28 32 3C 00")})));
  const auto* tag = builder_test::FindTag<TSWFDefineBitsLossless2>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(ToHex(builder_test::Inflate(tag->Data())), ToHex(Hex("FF 1E 14 0A | FF 3C 32 28")));
}

// The file stores 7C00 as 00 7C and the tag swaps it to 7C 00. Three pixels take 6 bytes, so a
// fourth, zero pixel brings the row to 8.
TEST_F(BuilderImage, SixteenBitPixelsHighByteFirst) {
  // 555: the values as they stand, rows padded to an even width.
  auto reader = Embed(Write("555.bmp", media_test::BmpFile({.width = 3, .height = 1, .bitCount = 16,
                                                            .pixels = Hex("00 7C E0 03 1F 00 00 00")})));
  const auto* tag = builder_test::FindTag<TSWFDefineBitsLossless>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->BitmapFormat, 4);
  EXPECT_EQ(ToHex(builder_test::Inflate(tag->Data())), ToHex(Hex("7C 00 03 E0 00 1F 00 00")));

  // 565: green narrowed to five bits.
  reader = Embed(Write("565.bmp", media_test::BmpFile({.width = 2, .height = 1, .bitCount = 16, .compression = 3,
                                                       .masks = {0xF800, 0x07E0, 0x001F},
                                                       .pixels = Hex("00 F8 10 04")})));
  // The tag has to be looked up again, because assigning the new reader destroyed the one the old
  // pointer came from. The second pixel, 0x0410, holds green 32 and blue 16; green halves to 16,
  // giving 0x0210, while full red F800 moves down to 7C00.
  tag = builder_test::FindTag<TSWFDefineBitsLossless>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(ToHex(builder_test::Inflate(tag->Data())), ToHex(Hex("7C 00 02 10")));
}

// Adding the image only reads its dimensions and leaves the data state at None; the first build
// produces the pixel data. The second build must give identical bytes, which also shows that it
// replaces the body instead of appending to it.
TEST_F(BuilderImage, LosslessDataIsBuiltOnceAndKept) {
  const auto file = Write("once.bmp", media_test::BmpFile({.width = 1, .height = 1, .bitCount = 24,
                                                           .pixels = Hex("01 02 03 00")}));
  TFlashMovie movie(0, 0, 10, 10, 12, true);
  TFlashImage& image = movie.AddImage(file);
  EXPECT_EQ(image.DataState(), TImageDataState::None);
  EXPECT_EQ(image.RowWidth(), 1);
  movie.BuildBody();
  const Bytes first = movie.Body.ToVector();
  EXPECT_EQ(image.DataState(), TImageDataState::LosslessData);
  EXPECT_FALSE(image.MemoryData().empty());
  movie.BuildBody();
  EXPECT_EQ(movie.Body.ToVector(), first);
}

// Red grows with x and green with y, eight per pixel, and blue stays at 90. The cast wraps at 256,
// so in the 40-wide picture red falls from 248 at x = 31 back to 0 at x = 32.
Bytes Gradient(int width, int height, bool progressive) {
  return builder_test::MakeJpeg(width, height, [](int x, int y) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 90};
  }, progressive);
}

// The upper-case extension is accepted as well. The data state is read after the save and is still
// JpegFile, so embedding does not turn the picture into an in-memory copy. The comparison drops
// two bytes at either end, the FF D8 and FF D9 markers.
TEST_F(BuilderImage, JpegBytesGoInAsTheyStand) {
  const Bytes jpeg = Gradient(16, 8, false);
  TFlashImage* image = nullptr;
  const auto reader = Embed(Write("photo.JPG", jpeg), &image);
  EXPECT_EQ(image->GetWidth(), 16);
  EXPECT_EQ(image->GetHeight(), 8);
  EXPECT_EQ(image->DataState(), TImageDataState::JpegFile);
  EXPECT_EQ(image->GetMinVersion(), 2);
  const auto* tag = builder_test::FindTag<TSWFDefineBitsJPEG2>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->TagCode, kTagDefineBitsJPEG2);
  // The tag reads its data between the stream's own start and end markers.
  EXPECT_EQ(Bytes(tag->Data().begin(), tag->Data().end()), Bytes(jpeg.begin() + 2, jpeg.end() - 2));
}

TEST_F(BuilderImage, BytesAfterTheEndMarkerAreLeftOut) {
  const Bytes jpeg = Gradient(16, 8, false);
  // A few bytes, and more than the first short look at the file's end covers.
  for (const std::size_t extra : {std::size_t{0}, std::size_t{10000}}) {
    SCOPED_TRACE(extra);
    // The tail is 7 bytes in one round and 10007 in the other. None of them is FF, so the
    // picture's own end marker remains the last one in the file.
    Bytes padded = jpeg;
    padded.insert(padded.end(), {0, 0, 0, 'j', 'u', 'n', 'k'});
    padded.resize(padded.size() + extra, 0x55);
    const auto reader = Embed(Write("padded.jpeg", padded));
    const auto* tag = builder_test::FindTag<TSWFDefineBitsJPEG2>(*reader);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(Bytes(tag->Data().begin(), tag->Data().end()), Bytes(jpeg.begin() + 2, jpeg.end() - 2));
  }
}

// The alpha plane holds one byte per pixel, 16 * 8 = 128 bytes of 200, and travels compressed
// beside the untouched JPEG data. The image itself asks for version 3 while the saved movie
// reports 5, so the image's minimum is a lower bound and not the final version.
TEST_F(BuilderImage, FillAlphaMakesAJpeg3) {
  const Bytes jpeg = Gradient(16, 8, false);
  const auto file = Write("alpha.jpg", jpeg);
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashImage& image = movie.AddImage(file);
  image.FillAlpha(200);
  EXPECT_EQ(image.GetMinVersion(), 3);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* tag = builder_test::FindTag<TSWFDefineBitsJPEG3>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(Bytes(tag->Data().begin(), tag->Data().end()), Bytes(jpeg.begin() + 2, jpeg.end() - 2));
  EXPECT_EQ(builder_test::Inflate(tag->AlphaData()), Bytes(16 * 8, 200));
  EXPECT_EQ(reader->Version(), 5);

  // A BMP has no alpha plane to fill.
  TFlashImage& bmp = movie.AddImage(Write("a.bmp", media_test::BmpFile({.pixels = Hex("01 02 03 00")})));
  // The call is accepted without an error and leaves the plane empty.
  bmp.FillAlpha(10);
  EXPECT_TRUE(bmp.AlphaData().empty());
}

TEST_F(BuilderImage, ProgressiveJpegsAreConvertedWhenAsked) {
  const auto file = Write("progressive.jpg", Gradient(40, 30, true));
  // Relies on GetJPEGSize finding no size in a progressive file, as the zero width below shows, so
  // a successful read with the right dimensions marks the bytes as baseline.
  const auto isBaseline = [](std::span<const std::uint8_t> bytes, int width, int height) {
    std::uint16_t w = 0, h = 0;
    const MediaMemoryInput input(bytes);
    return GetJPEGSize(input, w, h) && w == width && h == height;
  };

  // Left alone: no size from the probe, the file embedded as it is.
  TFlashImage asIs(nullptr, file);
  EXPECT_EQ(asIs.GetWidth(), 0);
  EXPECT_EQ(asIs.DataState(), TImageDataState::JpegFile);

  // Converted while loading: a baseline picture in memory, its size from the decoder.
  TFlashImage converted;
  // Must come before the load here, since the conversion then happens inside LoadFromFile. Set on
  // an already loaded image, as further down, it converts at once.
  converted.SetConvertProgressive(true);
  converted.LoadFromFile(file);
  EXPECT_EQ(converted.DataState(), TImageDataState::JpegInMemory);
  EXPECT_EQ(converted.GetWidth(), 40);
  EXPECT_EQ(converted.GetHeight(), 30);
  EXPECT_TRUE(isBaseline(converted.MemoryData(), 40, 30));

  // Converted when the setting is turned on later.
  asIs.SetConvertProgressive(true);
  EXPECT_EQ(asIs.DataState(), TImageDataState::JpegInMemory);
  EXPECT_TRUE(isBaseline(asIs.MemoryData(), 40, 30));

  // A baseline file stays embedded from its file.
  TFlashImage baseline(nullptr, Write("baseline.jpg", Gradient(8, 8, false)));
  // Progressive input is what triggers the conversion, not the setting alone, so this picture
  // keeps its original bytes and is not compressed a second time.
  baseline.SetConvertProgressive(true);
  EXPECT_EQ(baseline.DataState(), TImageDataState::JpegFile);

  // The image joins the movie empty, so the setting can be in place before the file is loaded;
  // AddImage would load straight away. The movie owns the image, and the reference stays usable
  // for the shape that shows it.
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashImage& image = movie.AddCharacter(std::make_unique<TFlashImage>());
  image.SetConvertProgressive(true);
  image.LoadFromFile(file);
  movie.AddShapeImage(image);
  builder_test::SaveChecked(movie);
}

// Converting means decoding the picture, so half a file is noticed during the load. The same image
// object is then given the second file with the setting still on.
TEST_F(BuilderImage, BrokenProgressiveJpegFailsToConvert) {
  Bytes cut = Gradient(40, 30, true);
  cut.resize(cut.size() / 2);
  const auto file = Write("cut.jpg", cut);
  TFlashImage image;
  image.SetConvertProgressive(true);
  EXPECT_THROW(image.LoadFromFile(file), SwfError);
  // Bytes that are no JPEG at all cannot be converted either.
  const auto junk = Write("junk.jpg", Bytes(100, 0x42));
  EXPECT_THROW(image.LoadFromFile(junk), SwfError);
}

TEST_F(BuilderImage, UnsupportedMissingAndShrinkingFiles) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  // Caught by hand because the wording of the message is checked too, which EXPECT_THROW cannot
  // do. The ADD_FAILURE line reports the case where nothing is thrown.
  try {
    movie.AddImage(Write("photo.gif", Bytes{'G', 'I', 'F'}));
    ADD_FAILURE() << "a GIF was accepted";
  } catch (const SwfError& error) {
    EXPECT_STREQ(error.what(), "Image format \"GIF\" not supported!");
  }
  EXPECT_THROW(movie.AddImage(dir_ / "missing.jpg"), std::system_error);
  EXPECT_THROW(movie.AddImage(Write("broken.bmp", Bytes{'B', 'M', 0})), std::exception);
  // After three failed additions the movie holds no half-made object and no character id has been
  // used up.
  EXPECT_TRUE(movie.GetObjectList().empty());
  EXPECT_EQ(movie.NextCharacterId, 1);

  const auto file = Write("shrinks.jpg", Gradient(16, 8, false));
  movie.AddImage(file);
  // The order matters: the file is intact when added and shrinks before the build. JPEG data is
  // read from disk again while building, so a file that no longer matches what was found earlier
  // has to raise an error instead of yielding a short tag.
  std::filesystem::resize_file(file, 100);
  EXPECT_THROW(movie.BuildBody(), SwfError);
}

// The source names the movie as its owner but is never added to it, so only the copy is written.
TEST_F(BuilderImage, ACopyReadsTheFileOnItsOwn) {
  const Bytes jpeg = Gradient(16, 8, false);
  const auto file = Write("copied.jpg", jpeg);
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  auto source = std::make_unique<TFlashImage>(&movie, file);
  source->SetCharacterId(7);
  source->FillAlpha(9);
  auto& copy = movie.AddObject(std::make_unique<TFlashImage>());
  copy.Assign(*source);
  // Destroyed before the save, so the copy cannot lean on anything the source held. Finding a
  // JPEG3 tag afterwards shows that the alpha plane was copied along with the id and the file.
  source.reset();
  EXPECT_EQ(copy.GetCharacterId(), 7);
  EXPECT_EQ(copy.Owner(), &movie);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* tag = builder_test::FindTag<TSWFDefineBitsJPEG3>(*reader);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->CharacterId, 7);
  EXPECT_EQ(Bytes(tag->Data().begin(), tag->Data().end()), Bytes(jpeg.begin() + 2, jpeg.end() - 2));
}

}  // namespace
}  // namespace swf
