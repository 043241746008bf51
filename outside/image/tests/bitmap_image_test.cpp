// BitmapImage and the BI functions as the pre-processing and the photo editor use them.

#include <gtest/gtest.h>

#include "image/image.h"
#include "image/picture.h"
#include "image_test_support.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

using image_testing::MakePicture;
using image_testing::SharedPicture;

std::u16string U16(const std::filesystem::path& path) { return platform::ToUtf16(path.string()); }

// The pixel at (x, y) of a BMP file image as 0x00BBGGRR.
imaging::Colour PixelOf(const std::uint8_t* bmp, int size, int x, int y) {
  // Decodes the whole BMP on each call, which is fine for a few probes. Rows hold B, G, R, so pure
  // red (0, 0, 255) comes back as 0x000000FF and pure blue as 0x00FF0000.
  const imaging::Picture picture = imaging::Flatten(imaging::DecodePicture({bmp, static_cast<std::size_t>(size)}), 0);
  const std::uint8_t* p = picture.Row(y) + 3 * x;
  return static_cast<imaging::Colour>(p[2] | p[1] << 8 | p[0] << 16);
}

TEST(BitmapImage, ShrinksAndSavesAsThePreProcessingDoes) {
  testing_support::TempDir dir;
  // The box is 640 x 480. 1600 x 1200 shrinks by 0.4 to fill it, 1200 x 1600 is bound by its
  // height (480 / 1600 = 0.3, so 360 wide), and 320 x 240 fits already and skips Resize.
  const struct {
    int width, height;
    const char* expected;
  } cases[] = {{1600, 1200, "640 480 None"}, {1200, 1600, "360 480 None"}, {320, 240, "320 240 None"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto source = SharedPicture(c.width, c.height, "-quality 92", "", "photo.jpg");
    const auto output = dir / "out.jpg";
    const int boxWidth = 640, boxHeight = 480;

    BitmapImage image;
    ASSERT_TRUE(image.Load(U16(source).c_str())) << image.LastError();
    ASSERT_EQ(image.GetBitmapWidth(), c.width);
    int width = image.GetBitmapWidth(), height = image.GetBitmapHeight();
    if (width > boxWidth || height > boxHeight) {
      const imaging::Size fitted = imaging::FitInside({width, height}, {boxWidth, boxHeight});
      image.SetBackColor(0);
      ASSERT_TRUE(image.Resize(fitted.width, fitted.height)) << image.LastError();
    }
    int size = 0;
    const std::uint8_t* bmp = image.GetBitmapData(&size);
    ASSERT_NE(bmp, nullptr) << image.LastError();
    // The save gets the box, not the picture's size, so the 360 x 480 case also shows that nothing
    // is padded out to 640.
    ASSERT_EQ(SaveBitmapAsJpeg(U16(output).c_str(), bmp, boxWidth, boxHeight, kJpegSizeFitShrinkOnly, 0, 0), 1);

    // Baseline for the movie writer, exactly the shrunk size, and close to ImageMagick's own
    // shrinking of the photo.
    EXPECT_EQ(image_testing::Identify(output), c.expected);
    const auto bytes = testing_support::ReadBytes(output);
    // FF C0 starts a baseline frame and FF C2 a progressive one. In compressed JPEG data an FF is
    // followed by 00 or a restart marker, so the plain byte search does not hit there by chance.
    const std::uint8_t sof0[] = {0xFF, 0xC0}, sof2[] = {0xFF, 0xC2};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), sof0, sof0 + 2), bytes.end());
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), sof2, sof2 + 2), bytes.end());
    const auto reference = dir / "reference.png";
    ASSERT_TRUE(image_testing::Convert(testing_support::ShellQuote(source.string()) + " -resize '640x480>' " +
                                       testing_support::ShellQuote(reference.string())));
    // The '>' in the reference's geometry makes ImageMagick shrink only, matching the size test
    // above. The reference is a lossless PNG while the output went through JPEG, so the bound has
    // to leave room for compression loss.
    const double rmse = image_testing::CompareRmse(output, reference);
    EXPECT_LT(rmse, 0.02);
    std::printf("RMSE against ImageMagick's resize: %.4f\n", rmse);
  }
}

TEST(BitmapImage, DecodesAJpegOnlyWhenItsPixelsAreNeeded) {
  testing_support::TempDir dir;
  const auto source = SharedPicture(1600, 1200, "-quality 92", "", "photo.jpg");
  // Cut at 60 %: the header is whole, the pixels are not.
  const auto bytes = testing_support::ReadBytes(source);
  const auto cut = dir / "cut.jpg";
  testing_support::WriteString(cut, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 6 / 10)));

  BitmapImage image;
  // Load succeeds on the whole header alone, and the width is known. Resize is the first call to
  // need pixels, so the damage shows up there and empties the image.
  ASSERT_TRUE(image.Load(U16(cut).c_str()));
  EXPECT_EQ(image.GetBitmapWidth(), 1600);
  EXPECT_FALSE(image.Resize(400, 300));
  EXPECT_NE(image.LastError().find("Premature end of JPEG file"), std::string::npos) << image.LastError();
  EXPECT_EQ(image.GetBitmapWidth(), 0);
  // Starts at a value other than 0, so the check below proves that the failing call wrote the
  // size.
  int size = 7;
  EXPECT_EQ(image.GetBitmapData(&size), nullptr);
  EXPECT_EQ(size, 0);

  // The flat functions report the same.
  BitmapImage* handle = BICreate();
  ASSERT_EQ(BILoad(handle, U16(cut).c_str()), 1);
  // No Resize comes before this, so here fetching the bitmap is itself the call that triggers the
  // decoding and fails.
  EXPECT_EQ(BIGetBitmapData(handle, &size), nullptr);
  EXPECT_EQ(BIGetBitmapWidth(handle), 0);
  BIDestroy(handle);
}

TEST(BitmapImage, FailsOnMissingDamagedAndForeignFiles) {
  testing_support::TempDir dir;
  testing_support::WriteString(dir / "text.jpg", "not a picture at all");
  const auto png = testing_support::ReadBytes(SharedPicture(64, 48, "", "PNG24:", "a.png"));
  // 300 bytes hold the PNG signature and header chunk (8 + 25 bytes), so the size is readable, yet
  // Load must already fail, unlike for the cut JPEG above. The source PNG has to be at least 300
  // bytes long, or the end iterator would run past it.
  testing_support::WriteString(dir / "cut.png", std::string(png.begin(), png.begin() + 300));
  for (const char* name : {"missing.bmp", "text.jpg", "cut.png", ""}) {
    BitmapImage image;
    EXPECT_FALSE(image.Load(U16(dir / name).c_str())) << name;
    EXPECT_FALSE(image.LastError().empty()) << name;
    EXPECT_EQ(image.GetBitmapWidth(), 0);
    // Resizing after a failed load must report failure too, as there is no picture to work on.
    EXPECT_FALSE(image.Resize(10, 10));
  }
  BitmapImage image;
  EXPECT_FALSE(image.Load(nullptr));
}

TEST(BitmapImage, FlatFunctionsTakeNullHandles) {
  // Not 0 at first, so the check after BIGetBitmapData shows that the size is cleared even without
  // an image.
  int size = 5;
  EXPECT_EQ(BILoad(nullptr, u"x.jpg"), 0);
  EXPECT_EQ(BIGetBitmapWidth(nullptr), 0);
  EXPECT_EQ(BIGetBitmapHeight(nullptr), 0);
  EXPECT_EQ(BIResize(nullptr, 10, 10), 0);
  EXPECT_EQ(BIGetBitmapData(nullptr, &size), nullptr);
  EXPECT_EQ(size, 0);
  // Nothing to compare: the test passes if this returns.
  BIDestroy(nullptr);
}

TEST(BitmapImage, HandsOutAWholeBmpThatImageMagickReads) {
  testing_support::TempDir dir;
  // The odd width matters: at 24 bits a row is 61 * 3 = 183 bytes, which BMP pads to 184, so wrong
  // padding would shift the rows. PNG is lossless, so the comparison below can demand a difference
  // of 0.
  const auto source = SharedPicture(61, 37, "", "PNG24:", "a.png");
  BitmapImage* image = BICreate();
  ASSERT_EQ(BILoad(image, U16(source).c_str()), 1);
  int size = 0;
  const std::uint8_t* bmp = BIGetBitmapData(image, &size);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(static_cast<std::uint64_t>(size), imaging::BmpFileSize({61, 37}));
  const auto copy = dir / "copy.bmp";
  testing_support::WriteString(copy, std::string(reinterpret_cast<const char*>(bmp), static_cast<std::size_t>(size)));
  EXPECT_EQ(image_testing::MaxDifference(image_testing::ImageMagickPixels(copy), image_testing::ImageMagickPixels(source)), 0);

  // A wrong size keeps the picture; enlarging works too.
  EXPECT_EQ(BIResize(image, 0, 10), 0);
  // Still the loaded width, so the refused resize to width 0 changed nothing.
  EXPECT_EQ(BIGetBitmapWidth(image), 61);
  EXPECT_EQ(BIResize(image, 100, 80), 1);
  EXPECT_EQ(BIGetBitmapHeight(image), 80);
  BIDestroy(image);
}

TEST(BitmapImage, LaysTransparencyOverTheBackColour) {
  testing_support::TempDir dir;
  const auto file = dir / "half.png";
  // Left half opaque red, right half fully transparent.
  ASSERT_TRUE(image_testing::Convert("-size 20x20 xc:red xc:none +append PNG32:" + testing_support::ShellQuote(file.string())));
  BitmapImage image;
  ASSERT_TRUE(image.Load(U16(file).c_str()));
  // Set after Load on purpose: the colour must still count when the pixels are fetched.
  image.SetBackColor(0x00FF0000);  // blue
  int size = 0;
  const std::uint8_t* bmp = image.GetBitmapData(&size);
  ASSERT_NE(bmp, nullptr);
  // +append sets the two 20 x 20 squares side by side, making a 40 x 20 picture: x = 5 lies in the
  // red half, x = 35 in the transparent one.
  EXPECT_EQ(PixelOf(bmp, size, 5, 5), 0x000000FFu);
  EXPECT_EQ(PixelOf(bmp, size, 35, 5), 0x00FF0000u);

  BitmapImage plain;  // white unless told otherwise
  ASSERT_TRUE(plain.Load(U16(file).c_str()));
  ASSERT_TRUE(plain.Resize(20, 10));
  bmp = plain.GetBitmapData(&size);
  // Halved to 20 x 10, pixel 18 covers source columns 36 and 37, well inside the transparent half,
  // so no red is mixed in.
  EXPECT_EQ(PixelOf(bmp, size, 18, 5), 0x00FFFFFFu);
}

TEST(Resample, AveragesAreasAndKeepsFlatColours) {
  imaging::Picture checker(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) std::fill_n(checker.Row(y) + 3 * x, 3, (x + y) % 2 ? 255 : 0);
  }
  const imaging::Picture half = imaging::Resample(checker, {2, 2});
  for (int y = 0; y < 2; ++y) EXPECT_EQ(half.Row(y)[0], 128);  // (0 + 255 * 2 + 0) / 4 rounded
  // Each target pixel covers 4/3 columns and all four rows. Every column holds two 0s and two
  // 255s, so it averages 127.5 whatever the column weights, and rounds to 128. Index 3 is the
  // first byte of the middle pixel.
  const imaging::Picture third = imaging::Resample(checker, {3, 1});
  EXPECT_EQ(third.Row(0)[3], 128);

  imaging::Picture flat(37, 23);
  flat.Fill(0x00123456);
  // Shrinking both ways, growing both ways, and keeping the width while the height falls to one
  // row. Weights that did not sum to exactly one would shift the flat colour, so the match has to
  // be exact.
  for (const imaging::Size size : {imaging::Size{5, 3}, imaging::Size{90, 71}, imaging::Size{37, 1}}) {
    const imaging::Picture resized = imaging::Resample(flat, size);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const std::uint8_t* p = resized.Row(y) + 3 * x;
        // Fill takes 0x00BBGGRR, so 0x12 is blue and comes first in the row; putting p[0] on top
        // rebuilds the same number.
        ASSERT_EQ(p[0] << 16 | p[1] << 8 | p[2], 0x123456) << size.width << " x " << size.height;
      }
    }
  }
}

}  // namespace
