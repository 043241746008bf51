// Photos converted while their rows stream: the same pixels as decoding whole and resampling, the
// memory each format says it needs, special files refused at once, and write errors named.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "image/photo_stream.h"
#include "image/picture.h"
#include "image_test_support.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using image_testing::MaxDifference;
using image_testing::PicturePixels;
using image_testing::SharedPicture;
using imaging::ImageError;
using imaging::PhotoStream;
using imaging::Size;

constexpr imaging::Colour kBackground = 0x00336699;

imaging::Picture Streamed(const fs::path& file, Size target) {
  imaging::StreamScratch scratch;
  const auto photo = PhotoStream::Open(file, scratch);
  imaging::PictureSink sink(target);
  photo->Read(target, kBackground, sink);
  return sink.Take();
}

// The way the whole picture goes: decoded (a JPEG at the scale that covers target), laid over
// the background, resampled.
imaging::Picture Whole(const fs::path& file, Size target) {
  const auto bytes = testing_support::ReadBytes(file);
  imaging::Picture picture = imaging::Flatten(imaging::DecodePicture(bytes, {}, target), kBackground);
  return picture.Dimensions() == target ? std::move(picture) : imaging::Resample(picture, target);
}

struct StreamCase {
  const char* name;
  const char* prefix;
  const char* options;
};

const StreamCase kStreamCases[] = {
    {"JpegBaseline", "JPEG:", "-quality 90"},
    {"JpegProgressive", "JPEG:", "-interlace Plane"},
    {"JpegCmyk", "JPEG:", "-colorspace CMYK"},
    {"PngRgb", "PNG24:", ""},
    {"PngAlpha", "PNG32:", "-alpha set -channel A -fx 'i/w' +channel"},
    {"PngInterlaced", "PNG24:", "-interlace PNG"},
    {"TiffStrips", "TIFF:", "-depth 8 -compress LZW -define tiff:rows-per-strip=7"},
    {"TiffTiled", "TIFF:", "-depth 8 -compress Zip -define tiff:tile-geometry=16x16"},
    {"TiffAlpha", "TIFF:", "-depth 8 -alpha set -channel A -fx 'i/w' +channel"},
    {"Bmp", "BMP3:", ""},
};

TEST(PhotoStream, GivesThePixelsOfTheWholePicture) {
  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(c.name);
    const fs::path file = SharedPicture(640, 427, c.options, c.prefix, std::string(c.name) + ".pic");
    ASSERT_FALSE(file.empty());
    // Shrunk in both directions (by more and by less than half), in one, kept at its size, grown.
    for (const Size target : {Size{201, 134}, Size{600, 400}, Size{640, 300}, Size{640, 427}, Size{700, 480}}) {
      const imaging::Picture streamed = Streamed(file, target);
      ASSERT_EQ(streamed.Dimensions(), target);
      EXPECT_EQ(MaxDifference(PicturePixels(streamed), PicturePixels(Whole(file, target))), 0);
    }
  }
}

TEST(PhotoStream, SaysWhatMemoryItsFormatHolds) {
  const Size photo{1600, 1200};
  const Size target{400, 300};
  const std::uint64_t picture = 1600ull * 1200 * 3;
  imaging::StreamScratch scratch;
  const auto needed = [&](const char* prefix, const char* options, const char* name) {
    const fs::path file = SharedPicture(photo.width, photo.height, options, prefix, name);
    return PhotoStream::Open(file, scratch)->MemoryNeeded(target);
  };
  // Rows only: far below the picture.
  EXPECT_LT(needed("JPEG:", "", "mem.jpg"), picture / 2);
  EXPECT_LT(needed("TIFF:", "-compress LZW", "mem.tif"), picture / 2);
  // A progressive JPEG keeps its coefficients (2 bytes each, 1.5 samples a pixel at 4:2:0), an
  // interlaced PNG its rows.
  EXPECT_GT(needed("JPEG:", "-interlace Plane", "mem-progressive.jpg"), 1600ull * 1200 * 3);
  EXPECT_GT(needed("PNG24:", "-interlace PNG", "mem-interlaced.png"), picture);
  EXPECT_LT(needed("PNG24:", "", "mem.png"), picture / 2);
}

TEST(PhotoStream, RefusesWhatIsNoRegularFileAtOnce) {
  testing_support::TempDir dir;
  for (const auto& special : testing_support::MakeSpecialFiles(dir)) {
    SCOPED_TRACE(special.kind);
    std::string message;
    ASSERT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(5), [&] {
      imaging::StreamScratch scratch;
      try {
        PhotoStream::Open(special.path, scratch);
      } catch (const ImageError& e) {
        message = e.what();
      }
    }));
    EXPECT_FALSE(message.empty());
  }
}

TEST(JpegStreamWriter, AFullDiskIsNamedAsSuch) {
  const platform::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (!full.Valid()) GTEST_SKIP() << "no /dev/full";
  imaging::FileOutput output(full.Get());
  imaging::StreamScratch scratch;
  std::string message;
  try {
    const imaging::Size size{800, 600};
    imaging::JpegStreamWriter writer(output, size, 90, scratch);
    std::vector<std::uint8_t> row(800 * 3, 128);
    for (int y = 0; y < size.height; ++y) writer.Row(row.data());
    writer.Finish();
  } catch (const ImageError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
}

}  // namespace
