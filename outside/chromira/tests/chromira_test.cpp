// The filters through TavConvertBitmap, loaded by file name as the export loads them, checked
// against ImageMagick on the same picture where it has the same operation.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include "chromira/chromira.h"
#include "image/picture.h"
#include "image_test_support.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

using testing_support::ShellQuote;

// Starts from a zeroed record, so a name shorter than the array stays terminated and unused
// parameters are 0. The copy has no bounds check: a name must not exceed the array's 64
// characters.
FilterParam Record(std::u16string_view name, std::int32_t p1 = 0, std::int32_t p2 = 0, std::int32_t p3 = 0,
                   std::int32_t p4 = 0) {
  FilterParam param{};
  std::copy(name.begin(), name.end(), param.name);
  param.p1 = p1;
  param.p2 = p2;
  param.p3 = p3;
  param.p4 = p4;
  return param;
}

// The library as the export finds it: by file name in the program's folder.
class Chromira {
 public:
  // A failed dlopen or dlsym leaves convert_ null instead of stopping here, because a constructor
  // cannot use ASSERT. The fixture tests Loaded() and prints dlerror().
  Chromira() {
    handle_ = dlopen((platform::ProgramDir() / kChromiraLibraryFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) convert_ = reinterpret_cast<TavConvertBitmapProc>(dlsym(handle_, kTavConvertBitmapName));
  }
  // convert_ points into the library and is dead after this, so no call may outlive the object.
  ~Chromira() {
    if (handle_) dlclose(handle_);
  }
  // A copy would share handle_ and close it a second time, giving up a reference it never took.
  Chromira(const Chromira&) = delete;
  Chromira& operator=(const Chromira&) = delete;

  bool Loaded() const { return convert_ != nullptr; }

  // Runs one filter the way the photo editor does: ask for the size, then convert.
  std::vector<std::uint8_t> Apply(const std::vector<std::uint8_t>& bmp, const FilterParam& filter) const {
    // With a null target and 1 as the last argument, the call answers the byte size of the result
    // and writes nothing. The second call, with 0, converts and answers a result code instead.
    const int size = convert_(bmp.data(), static_cast<int>(bmp.size()), nullptr, 0, &filter, 1);
    EXPECT_GT(size, 0);
    // EXPECT lets the function go on after a failed size query, so a negative size is raised to 0
    // here; cast directly, it would become a huge allocation.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(size, 0)));
    EXPECT_EQ(convert_(bmp.data(), static_cast<int>(bmp.size()), out.data(), size, &filter, 0), kChromiraOk);
    return out;
  }

 private:
  void* handle_ = nullptr;
  TavConvertBitmapProc convert_ = nullptr;
};

// Googletest builds a new fixture for each test, so the library is loaded and closed around each
// one and no test sees another's files in dir_.
class ChromiraTest : public testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so Apply is not reached with a
    // null convert_.
    ASSERT_TRUE(chromira_.Loaded()) << dlerror();
    source_ = image_testing::SharedPicture(64, 48, "-depth 8", "BMP3:", "photo.bmp");
    ASSERT_FALSE(source_.empty());
    bmp_ = testing_support::ReadBytes(source_);
  }

  // Our filter and ImageMagick's operation on the same picture, compared by ImageMagick.
  double RmseAgainstImageMagick(const FilterParam& filter, const std::string& operation) {
    // The cases of one test reuse these two file names, each overwriting the pair before it.
    const auto ours = dir_ / "ours.bmp";
    const auto theirs = dir_ / "theirs.png";
    const auto out = chromira_.Apply(bmp_, filter);
    testing_support::WriteString(ours, std::string(out.begin(), out.end()));
    // When ImageMagick cannot run the operation, the answer 1 fails both kinds of caller, those
    // expecting exactly 0 and those expecting less than 0.005.
    if (!image_testing::Convert(ShellQuote(source_.string()) + " " + operation + " " + ShellQuote(theirs.string()))) return 1;
    EXPECT_EQ(image_testing::Identify(ours, "%w %h"), image_testing::Identify(theirs, "%w %h")) << operation;
    return image_testing::CompareRmse(ours, theirs);
  }

  imaging::Picture Decode(const std::vector<std::uint8_t>& bmp) { return imaging::DecodePicture(bmp).picture; }

  Chromira chromira_;
  testing_support::TempDir dir_;
  std::filesystem::path source_;
  std::vector<std::uint8_t> bmp_;
};

// ImageMagick turns clockwise for positive angles, hence the opposite signs for the quarter turns.
// The cut edges are ten-thousandths of a side: 1000 of width 64 is 6.4. Each edge is rounded by
// itself and the size is the difference, here 38 - 6 = 32 by 43 - 10 = 33.
TEST_F(ChromiraTest, GeometryAndNegativeMatchImageMagickExactly) {
  const struct {
    FilterParam filter;
    const char* operation;
  } cases[] = {
      {Record(u"negative"), "-negate"},
      {Record(u"rotate", 90, 1), "-rotate -90"},   // 90° Left
      {Record(u"rotate", -90, 1), "-rotate 90"},   // 90° Right
      {Record(u"rotate", 180, 1), "-rotate 180"},
      // Left 6.4 -> 6, top 9.6 -> 10, right 38.4 -> 38, bottom 43.2 -> 43.
      {Record(u"cutrect", 1000, 2000, 6000, 9000), "-crop 32x33+6+10 +repage"},
      // Halves go to the even pixel: 0.5 * 64 / ... left 32.5 -> 32, right 48.
      {Record(u"cutrect", 5078, 0, 7500, 10000), "-crop 16x48+32+0 +repage"},
  };
  for (const auto& c : cases) EXPECT_EQ(RmseAgainstImageMagick(c.filter, c.operation), 0.0) << c.operation;
}

// ImageMagick's argument is brightness x contrast, so 30x0 changes brightness alone and 0x40
// contrast alone. The results need not be identical, so a small error is allowed.
TEST_F(ChromiraTest, BrightnessAndContrastAreCloseToImageMagick) {
  const struct {
    FilterParam filter;
    const char* operation;
  } cases[] = {
      {Record(u"bright", 30), "-brightness-contrast 30x0"},
      {Record(u"bright", -45), "-brightness-contrast -45x0"},
      {Record(u"contrast", 40), "-brightness-contrast 0x40"},
      {Record(u"contrast", -60), "-brightness-contrast 0x-60"},
  };
  for (const auto& c : cases) EXPECT_LT(RmseAgainstImageMagick(c.filter, c.operation), 0.005) << c.operation;
}

// The gray result serves as the reference for the other two: blackwhite with 1 must give 255 from
// gray 128 upwards and 0 below, so 127 turns black, and with 0 it must give the exact opposite.
TEST_F(ChromiraTest, ColourFilters) {
  const imaging::Picture gray = Decode(chromira_.Apply(bmp_, Record(u"gray")));
  const imaging::Picture black = Decode(chromira_.Apply(bmp_, Record(u"blackwhite", 1)));
  const imaging::Picture white = Decode(chromira_.Apply(bmp_, Record(u"blackwhite", 0)));
  int blackCount = 0;
  for (int y = 0; y < gray.Height(); ++y) {
    for (int x = 0; x < gray.Width(); ++x) {
      const std::uint8_t* g = gray.Row(y) + 3 * x;
      const std::uint8_t* b = black.Row(y) + 3 * x;
      const std::uint8_t* w = white.Row(y) + 3 * x;
      // ASSERT ends the test at the first wrong pixel instead of reporting thousands.
      ASSERT_TRUE(g[0] == g[1] && g[1] == g[2]);
      ASSERT_TRUE((b[0] == 0 || b[0] == 255) && b[0] == b[1] && b[1] == b[2]);
      ASSERT_EQ(b[0], g[0] >= 128 ? 255 : 0);
      ASSERT_EQ(w[0], 255 - b[0]);
      blackCount += b[0] == 0;
    }
  }
  // Both tones must occur; on a photo wholly on one side of the threshold, the loop would have
  // checked just one branch.
  EXPECT_GT(blackCount, 0);
  EXPECT_LT(blackCount, 64 * 48);

  // Sepia of white and of mid grey.
  imaging::Picture two(2, 1);
  std::fill_n(two.Row(0), 3, 255);
  std::fill_n(two.Row(0) + 3, 3, 128);
  const auto image = two.FileImage();
  const imaging::Picture sepia = Decode(chromira_.Apply({image.begin(), image.end()}, Record(u"oldfilm")));
  const std::uint8_t* p = sepia.Row(0);
  // Bytes lie blue, green, red, so the indexes run backwards to list red first. Grey 128 becomes
  // 173, 154, 120. The same ratios on white would give about 345, 307 and 239, so red and green
  // stop at 255.
  EXPECT_EQ((std::vector<int>{p[2], p[1], p[0], p[5], p[4], p[3]}), (std::vector<int>{255, 255, 239, 173, 154, 120}));
}

// Mean absolute difference between neighbours: how sharp a picture is.
double Sharpness(const imaging::Picture& picture) {
  double sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    // Byte i - 3 is the same colour channel of the pixel to the left, so i starts at the second
    // pixel. Vertical neighbours are not compared.
    for (int i = 3; i < picture.Width() * 3; ++i) sum += std::abs(picture.Row(y)[i] - picture.Row(y)[i - 3]);
  }
  // Divides by the number of differences added. The picture needs a row and at least two columns,
  // or the divisor is 0.
  return sum / (picture.Height() * (picture.Width() - 1) * 3);
}

TEST_F(ChromiraTest, BlurAndSharpenFollowTheirStrength) {
  // At the photo editor's working size, for which the strengths are given.
  const auto large = testing_support::ReadBytes(image_testing::SharedPicture(720, 540, "-depth 8", "BMP3:", "large.bmp"));
  const double original = Sharpness(Decode(large));
  const double blur1 = Sharpness(Decode(chromira_.Apply(large, Record(u"blur", 1))));
  const double blur10 = Sharpness(Decode(chromira_.Apply(large, Record(u"blur", 10))));
  const double sharpen = Sharpness(Decode(chromira_.Apply(large, Record(u"sharpen", 100))));
  EXPECT_LT(blur1, original);
  EXPECT_LT(blur10, blur1);
  EXPECT_GT(sharpen, original * 1.2);
  // Strength 0 (a blur track position under 10 is stored so) and unknown names change nothing.
  for (const FilterParam& filter : {Record(u"blur", 0), Record(u"sharpen", 0), Record(u"sepia", 50), Record(u"rotate", 45)}) {
    // Compares decoded pixels, not file bytes, so a rewritten header would not count as a change.
    const auto out = chromira_.Apply(bmp_, filter);
    EXPECT_EQ(image_testing::MaxDifference(image_testing::PicturePixels(Decode(out)), image_testing::PicturePixels(Decode(bmp_))), 0);
  }
}

// These tests call the linked function directly, without dlopen. A size query answers 0 on
// failure, a conversion a kChromira code.
TEST(TavConvertBitmap, RefusesBadArgumentsAndBitmaps) {
  imaging::Picture picture(10, 8);
  picture.Fill(0);
  const auto image = picture.FileImage();
  const std::vector<std::uint8_t> bmp(image.begin(), image.end());
  const FilterParam rotate = Record(u"rotate", 90);
  std::vector<std::uint8_t> out(4096, 0xAB);

  // A quarter turn swaps the sides. With rows padded to four bytes, 8 x 10 needs 240 bytes of
  // pixels and 10 x 8 needs 256, so an unswapped size would show.
  EXPECT_EQ(TavConvertBitmap(bmp.data(), static_cast<int>(bmp.size()), nullptr, 0, &rotate, 1),
            static_cast<int>(imaging::BmpFileSize({8, 10})));
  EXPECT_EQ(TavConvertBitmap(nullptr, 10, nullptr, 0, &rotate, 1), 0);
  EXPECT_EQ(TavConvertBitmap(bmp.data(), static_cast<int>(bmp.size()), nullptr, 0, nullptr, 1), 0);
  // 20 bytes end inside the BMP headers.
  EXPECT_EQ(TavConvertBitmap(bmp.data(), 20, nullptr, 0, &rotate, 1), 0);
  EXPECT_EQ(TavConvertBitmap(bmp.data(), static_cast<int>(bmp.size()), nullptr, 100, &rotate, 0), kChromiraBadArgument);
  EXPECT_EQ(TavConvertBitmap(bmp.data(), static_cast<int>(bmp.size()), out.data(), 100, &rotate, 0), kChromiraTargetTooSmall);
  // A refused conversion must leave the target's first byte as it was.
  EXPECT_EQ(out[0], 0xAB);
  // Truncated pixels and a foreign format.
  EXPECT_EQ(TavConvertBitmap(bmp.data(), static_cast<int>(bmp.size()) - 40, out.data(), 4096, &rotate, 0), kChromiraBadBitmap);
  const char text[] = "GIF89a and some more bytes of no picture";
  EXPECT_EQ(TavConvertBitmap(text, sizeof text, out.data(), 4096, &rotate, 0), kChromiraBadBitmap);
  EXPECT_EQ(TavConvertBitmap(text, sizeof text, nullptr, 0, &rotate, 1), 0);
}

TEST(TavConvertBitmap, ReadsNamesOfAllSixtyFourCharacters) {
  // A name filling the whole array without a terminator is read to its end, not past it.
  FilterParam filter{};
  std::fill(std::begin(filter.name), std::end(filter.name), u'x');
  imaging::Picture picture(3, 2);
  picture.Fill(0x00102030);
  const auto image = picture.FileImage();
  // An unknown name keeps the picture's size, so the input's length is enough, and the output must
  // equal the input byte for byte.
  std::vector<std::uint8_t> out(image.size());
  EXPECT_EQ(TavConvertBitmap(image.data(), static_cast<int>(image.size()), out.data(), static_cast<int>(out.size()), &filter, 0),
            kChromiraOk);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), image.begin()));
}

}  // namespace
