// SaveBitmapAsJpeg's sizing and failures, and ConvertImageFileCenter's thumbnails.

#include <gtest/gtest.h>

#include "image/image.h"
#include "image/picture.h"
#include "image_test_support.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

using image_testing::Identify;

// Callers pass c_str() of the returned temporary, which lives until the end of the full expression
// and so through the call.
std::u16string U16(const std::filesystem::path& path) { return platform::ToUtf16(path.string()); }

TEST(SaveBitmapAsJpeg, SizesThePictureIntoTheBoxByMode) {
  testing_support::TempDir dir;
  imaging::Picture picture(300, 200);
  picture.Fill(0x00406080);
  // Points into the picture's own file image, so picture has to outlive the loop below.
  const std::uint8_t* bmp = picture.FileImage().data();
  // 300 x 200 into 150 x 150 scales by the smaller ratio, 0.5, to 150 x 100 when the aspect is
  // kept. The last case scales by 1/3, and the height of 66.67 is expected cut to 66.
  const struct {
    int width, height, mode;
    const char* expected;
  } cases[] = {
      {150, 150, kJpegSizeStretch, "150 150"},     {150, 150, kJpegSizeKeepAspect, "150 100"},
      {150, 150, kJpegSizeNoEnlarge, "150 150"},   {150, 150, kJpegSizeFitShrinkOnly, "150 100"},
      {600, 600, kJpegSizeStretch, "600 600"},     {600, 600, kJpegSizeKeepAspect, "600 400"},
      {600, 600, kJpegSizeNoEnlarge, "300 200"},   {600, 600, kJpegSizeFitShrinkOnly, "300 200"},
      {100, 400, kJpegSizeFitShrinkOnly, "100 66"},
  };
  for (const auto& c : cases) {
    const auto out = dir / "out.jpg";
    // Every case overwrites the same file, so a failed call must end the test: Identify would
    // otherwise read the picture of the case before.
    ASSERT_EQ(SaveBitmapAsJpeg(U16(out).c_str(), bmp, c.width, c.height, c.mode, 0, 0), 1);
    EXPECT_EQ(Identify(out, "%w %h"), c.expected) << c.width << " x " << c.height << " mode " << c.mode;
  }
}

TEST(SaveBitmapAsJpeg, IgnoresTheImageFlagAndReadsForeignBmps) {
  testing_support::TempDir dir;
  // A 32-bit BMP with transparency written by ImageMagick, left half transparent, right half
  // red: laid over the background colour.
  const auto source = dir / "alpha.bmp";
  // +append sets the two squares side by side, giving 20 x 10 with the seam at x = 10.
  ASSERT_TRUE(image_testing::Convert("-size 10x10 xc:none xc:red +append BMP:" + testing_support::ShellQuote(source.string())));
  const auto bmp = testing_support::ReadBytes(source);
  // The two calls differ only in the last argument, so equal bytes show that it has no effect on
  // the output.
  ASSERT_EQ(SaveBitmapAsJpeg(U16(dir / "a.jpg").c_str(), bmp.data(), 640, 480, 3, 0x0000FF00, 0), 1);
  ASSERT_EQ(SaveBitmapAsJpeg(U16(dir / "b.jpg").c_str(), bmp.data(), 640, 480, 3, 0x0000FF00, 1), 1);
  EXPECT_EQ(testing_support::ReadBytes(dir / "a.jpg"), testing_support::ReadBytes(dir / "b.jpg"));
  const auto pixels = image_testing::ImageMagickPixels(dir / "a.jpg");
  // The picture keeps its 20 x 10 size in the larger box. A fatal check, since the lines below
  // index into the samples.
  ASSERT_EQ(pixels.pixels.size(), 20u * 10 * 3);
  // Pixels 0 and 19 of the top row lie farthest from the seam: the left one must show the green
  // background, the right one red, within 3 steps for JPEG loss.
  EXPECT_NEAR(pixels.pixels[0], 0, 3);
  EXPECT_NEAR(pixels.pixels[1], 255, 3);
  EXPECT_NEAR(pixels.pixels[3 * 19], 255, 3);
  EXPECT_NEAR(pixels.pixels[3 * 19 + 1], 0, 3);
}

TEST(SaveBitmapAsJpeg, FailsWithoutLeavingAFile) {
  testing_support::TempDir dir;
  imaging::Picture picture(30, 20);
  picture.Fill(0);
  const std::uint8_t* bmp = picture.FileImage().data();
  std::vector<std::uint8_t> broken(picture.FileImage().begin(), picture.FileImage().end());
  // Spoils the signature in a copy, so that bmp stays valid for the calls after it.
  broken[0] = 'X';
  const auto out = dir / "out.jpg";
  EXPECT_EQ(SaveBitmapAsJpeg(U16(out).c_str(), nullptr, 64, 48, 3, 0, 0), 0);
  EXPECT_EQ(SaveBitmapAsJpeg(U16(out).c_str(), broken.data(), 64, 48, 3, 0, 0), 0);
  EXPECT_EQ(SaveBitmapAsJpeg(U16(out).c_str(), bmp, 0, 48, 3, 0, 0), 0);
  EXPECT_EQ(SaveBitmapAsJpeg(U16(dir / "no" / "such" / "folder.jpg").c_str(), bmp, 64, 48, 3, 0, 0), 0);
  EXPECT_EQ(SaveBitmapAsJpeg(nullptr, bmp, 64, 48, 3, 0, 0), 0);
  // Checks the whole folder, so a partial file under another name or a newly made "no" folder
  // would fail too.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(ConvertImageFileCenter, CentresTheFittedPictureOnTheCanvas) {
  testing_support::TempDir dir;
  const auto source = dir / "wide.jpg";
  ASSERT_TRUE(image_testing::Convert("-size 400x300 xc:white " + testing_support::ShellQuote(source.string())));
  const auto thumbnail = dir / "thumb.jpg";
  ASSERT_EQ(ConvertImageFileCenter(U16(source).c_str(), U16(thumbnail).c_str(), 220, 100, 0, 3), 1);
  // The default format also reports interlacing; None means the thumbnail is not a progressive
  // JPEG.
  EXPECT_EQ(Identify(thumbnail), "220 100 None");
  // 400 x 300 fits as 133 x 100, from x = 43: black bars left and right, white between.
  const auto pixels = image_testing::ImageMagickPixels(thumbnail);
  // Reads the green sample, enough to tell black from white. The white part spans x = 43 to 175,
  // so 20, 110 and 200 lie well clear of its edges.
  const auto at = [&](int x, int y) { return pixels.pixels[static_cast<std::size_t>(y * 220 + x) * 3 + 1]; };
  EXPECT_LT(at(20, 50), 10);
  EXPECT_GT(at(110, 50), 245);
  EXPECT_LT(at(200, 50), 10);

  // The thumbnail made above is still there, so only the return values are checked.
  EXPECT_EQ(ConvertImageFileCenter(U16(dir / "missing.jpg").c_str(), U16(thumbnail).c_str(), 220, 100, 0, 3), 0);
  EXPECT_EQ(ConvertImageFileCenter(U16(source).c_str(), U16(thumbnail).c_str(), 0, 100, 0, 3), 0);
}

}  // namespace
