// The decoders against ImageMagick's reading of the same files, their refusal of damaged and
// oversized files, and the hand-made BMP forms ImageMagick does not write.

#include <gtest/gtest.h>

#include <zlib.h>

#include "image/picture.h"
#include "image_test_support.h"
#include "test_support.h"

namespace {

using image_testing::ImageMagickPixels;
using image_testing::MakePicture;
using image_testing::MaxDifference;
using image_testing::PicturePixels;
using imaging::DecodePicture;
using imaging::ImageError;

struct FormatCase {
  const char* name;
  const char* file;     // name of the file (its extension picks nothing: decoding sniffs)
  const char* prefix;   // ImageMagick's output format
  const char* options;  // ImageMagick's output options
  imaging::PictureFormat format;
  int tolerance;        // largest difference of one sample against ImageMagick's decoding
};

// Every form of the five formats a user's photos come in. Lossless forms must match
// ImageMagick exactly (1 for its own rounding of transparency and 16-bit samples); JPEG decoders
// may differ by a few steps in their inverse DCT and colour conversion.
const FormatCase kFormats[] = {
    {"Bmp24", "a.bmp", "BMP3:", "", imaging::PictureFormat::Bmp, 0},
    {"Bmp8Palette", "a.bmp", "BMP3:", "-type Palette", imaging::PictureFormat::Bmp, 0},
    {"Bmp4Palette", "a.bmp", "BMP3:", "-colors 16 -type Palette", imaging::PictureFormat::Bmp, 0},
    {"Bmp1", "a.bmp", "BMP3:", "-monochrome", imaging::PictureFormat::Bmp, 0},
    // 5 and 6 bits widen to 8 by rounding here and by bit copying in ImageMagick.
    {"Bmp16", "a.bmp", "BMP:", "-define bmp:subtype=RGB565", imaging::PictureFormat::Bmp, 1},
    {"Bmp32Alpha", "a.bmp", "BMP:", "-alpha set -channel A -fx 'i/w' +channel", imaging::PictureFormat::Bmp, 1},
    {"BmpOs2", "a.bmp", "BMP2:", "", imaging::PictureFormat::Bmp, 0},
    {"Dib", "a.dib", "DIB:", "", imaging::PictureFormat::Dib, 0},
    {"JpegBaseline", "a.jpg", "JPEG:", "-quality 85", imaging::PictureFormat::Jpeg, 3},
    {"JpegProgressive", "a.jpg", "JPEG:", "-interlace Plane", imaging::PictureFormat::Jpeg, 3},
    {"JpegGray", "a.jpg", "JPEG:", "-colorspace Gray", imaging::PictureFormat::Jpeg, 3},
    {"JpegCmyk", "a.jpg", "JPEG:", "-colorspace CMYK", imaging::PictureFormat::Jpeg, 3},
    {"PngRgb", "a.png", "PNG24:", "", imaging::PictureFormat::Png, 0},
    {"PngAlpha", "a.png", "PNG32:", "-alpha set -channel A -fx 'i/w' +channel", imaging::PictureFormat::Png, 1},
    {"PngPalette", "a.png", "PNG8:", "", imaging::PictureFormat::Png, 0},
    {"PngGray16", "a.png", "PNG:", "-colorspace Gray -depth 16", imaging::PictureFormat::Png, 1},
    {"PngInterlaced", "a.png", "PNG24:", "-interlace PNG", imaging::PictureFormat::Png, 0},
    {"TiffNone", "a.tif", "TIFF:", "-depth 8 -compress None", imaging::PictureFormat::Tiff, 0},
    {"TiffLzw", "a.tif", "TIFF:", "-depth 8 -compress LZW", imaging::PictureFormat::Tiff, 0},
    {"TiffZipTiled", "a.tif", "TIFF:", "-depth 8 -compress Zip -define tiff:tile-geometry=16x16", imaging::PictureFormat::Tiff, 0},
    // libtiff hands out transparent colours premultiplied, which costs one more rounding.
    {"TiffAlpha", "a.tif", "TIFF:", "-depth 8 -alpha set -channel A -fx 'i/w' +channel", imaging::PictureFormat::Tiff, 2},
    {"TiffGray16", "a.tif", "TIFF:", "-colorspace Gray -depth 16", imaging::PictureFormat::Tiff, 1},
    {"TiffJpeg", "a.tif", "TIFF:", "-compress JPEG", imaging::PictureFormat::Tiff, 3},
};

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, DecodesAsImageMagickDoes) {
  const FormatCase& c = GetParam();
  // Odd sizes exercise row padding and partial bytes of small depths.
  const auto file = image_testing::SharedPicture(61, 37, c.options, c.prefix, c.file);
  ASSERT_FALSE(file.empty());
  const auto bytes = testing_support::ReadBytes(file);
  ASSERT_EQ(imaging::SniffFormat(bytes), c.format);

  const imaging::Colour background = 0x00336699;  // #996633
  const imaging::Picture picture = imaging::Flatten(DecodePicture(bytes), background);
  EXPECT_LE(MaxDifference(PicturePixels(picture), ImageMagickPixels(file, "#996633")), c.tolerance);
}

TEST_P(FormatTest, RefusesTruncatedFiles) {
  const FormatCase& c = GetParam();
  const auto file = image_testing::SharedPicture(61, 37, c.options, c.prefix, c.file);
  ASSERT_FALSE(file.empty());
  const auto bytes = testing_support::ReadBytes(file);
  for (const double part : {0.02, 0.5, 0.9}) {
    const std::span<const std::uint8_t> cut(bytes.data(), static_cast<std::size_t>(bytes.size() * part));
    EXPECT_THROW(DecodePicture(cut), ImageError) << part;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(Decoder, ReducedJpegScaleCoversTheSizeAskedFor) {
  testing_support::TempDir dir;
  ASSERT_TRUE(MakePicture(1600, 1200, "-quality 90", dir / "big.jpg"));
  const auto bytes = testing_support::ReadBytes(dir / "big.jpg");
  EXPECT_EQ(imaging::ReadJpegSize(bytes), (imaging::Size{1600, 1200}));
  const struct {
    imaging::Size minimum;
    imaging::Size decoded;
  } cases[] = {
      {{640, 480}, {800, 600}},   // 1/2
      {{360, 480}, {800, 600}},   // 1/4 is too small in height: 1/2
      {{200, 150}, {200, 150}},   // 1/8
      {{201, 150}, {400, 300}},   // 1/4
      {{}, {1600, 1200}},         // no minimum: whole
      {{1700, 10}, {1600, 1200}}, // larger than the picture: whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodePicture(bytes, {}, c.minimum).picture.Dimensions(), c.decoded)
        << c.minimum.width << " x " << c.minimum.height;
  }
}

// Patches a 32-bit value into a file image.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
  }
}

TEST(Decoder, RefusesPicturesLargerThanTheCapBeforeDecoding) {
  testing_support::TempDir dir;
  ASSERT_TRUE(MakePicture(16, 16, "", dir / "a.bmp", "BMP3:"));
  ASSERT_TRUE(MakePicture(16, 16, "", dir / "a.png", "PNG24:"));
  ASSERT_TRUE(MakePicture(16, 16, "", dir / "a.jpg"));
  ASSERT_TRUE(MakePicture(16, 16, "-compress LZW", dir / "a.tif"));

  // BMP: width and height of the info header.
  auto bmp = testing_support::ReadBytes(dir / "a.bmp");
  Put32(bmp, 18, 20000, false);
  Put32(bmp, 22, 20000, false);
  // PNG: the IHDR's width and height, with the chunk's CRC made right again.
  auto png = testing_support::ReadBytes(dir / "a.png");
  Put32(png, 16, 20000, true);
  Put32(png, 20, 20000, true);
  Put32(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)), true);
  // JPEG: the frame header's height and width.
  auto jpeg = testing_support::ReadBytes(dir / "a.jpg");
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = jpeg[i + 7] = 0xEA;  // 60000 = 0xEA60
      jpeg[i + 6] = jpeg[i + 8] = 0x60;
      break;
    }
  }
  imaging::DecodeLimits limits;
  for (const auto* bytes : {&bmp, &png, &jpeg}) {
    try {
      DecodePicture(*bytes, limits);
      ADD_FAILURE() << "decoded";
    } catch (const ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("larger than allowed"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(imaging::ReadJpegSize(jpeg), ImageError);
  // A lower cap refuses an ordinary TIFF.
  limits.maxPixels = 255;
  EXPECT_THROW(DecodePicture(testing_support::ReadBytes(dir / "a.tif"), limits), ImageError);
}

TEST(Decoder, RefusesWhatIsNoPicture) {
  const std::vector<std::uint8_t> cases[] = {
      {},
      {'B', 'M'},
      {'G', 'I', 'F', '8', '9', 'a', 0, 0},
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0},
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
      {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0},
  };
  for (const auto& bytes : cases) EXPECT_THROW(DecodePicture(bytes), ImageError) << bytes.size();
}

// A 4 x 3 picture with a four-colour palette, run-length encoded. Bytes of the headers are
// written out field by field; the pixel codes follow.
std::vector<std::uint8_t> RunLengthBmp(bool fourBits, const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> bytes = {
      'B', 'M',        // signature
      0, 0, 0, 0,      // file size (unused)
      0, 0, 0, 0,      // reserved
      70, 0, 0, 0,     // pixel data offset: 14 + 40 + 4 colours * 4
      40, 0, 0, 0,     // info header size
      4, 0, 0, 0,      // width
      3, 0, 0, 0,      // height (bottom-up)
      1, 0,            // planes
      static_cast<std::uint8_t>(fourBits ? 4 : 8), 0,  // bits per pixel
      static_cast<std::uint8_t>(fourBits ? 2 : 1), 0, 0, 0,  // compression: RLE4 or RLE8
      0, 0, 0, 0,      // data size
      0, 0, 0, 0,      // horizontal resolution
      0, 0, 0, 0,      // vertical resolution
      4, 0, 0, 0,      // colours used
      0, 0, 0, 0,      // important colours
      0, 0, 0, 0,      // colour 0: black (B, G, R, unused)
      0, 0, 255, 0,    // colour 1: red
      0, 255, 0, 0,    // colour 2: green
      255, 0, 0, 0,    // colour 3: blue
  };
  for (const std::uint8_t code : codes) bytes.push_back(code);
  return bytes;
}

// Rows from the top as palette indices, for comparison.
std::string Indices(const imaging::Picture& picture) {
  std::string text;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint8_t* p = picture.Row(y) + 3 * x;
      text += p[2] == 255 ? '1' : p[1] == 255 ? '2' : p[0] == 255 ? '3' : '0';
    }
    text += y + 1 < picture.Height() ? "/" : "";
  }
  return text;
}

TEST(Decoder, ReadsRunLengthEncodedBmps) {
  // RLE8: bottom row a run of four 1s, end of line; middle row an absolute block 2,3,2
  // (padded), end of line; a delta of two pixels right on the top row, then one 3.
  const auto rle8 = RunLengthBmp(false, {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 0, 1, 3, 0, 1});
  EXPECT_EQ(Indices(DecodePicture(rle8).picture), "0030/2320/1111");
  // RLE4: a run alternating 1 and 2; an absolute block 3,1,2 packed in two bytes (padded to an
  // even count); the end of the picture leaves the top row at colour 0.
  const auto rle4 = RunLengthBmp(true, {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 0, 0, 1});
  EXPECT_EQ(Indices(DecodePicture(rle4).picture), "0000/3120/1212");
  // Without the end code the data runs out: a truncated file.
  const auto cut = RunLengthBmp(false, {4, 1, 0, 0, 2, 2});
  EXPECT_THROW(DecodePicture(cut), ImageError);
}

}  // namespace
