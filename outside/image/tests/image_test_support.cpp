/*
 * Makes test pictures with ImageMagick's command-line tools and turns pictures into plain R, G, B
 * samples for comparison. MakePicture derives its output from a base picture cached by size, and
 * SharedPicture lays a second cache over it, keyed by size, options, prefix and name; both caches
 * keep their files in one temporary folder. ImageMagickPixels and PicturePixels bring a file and a
 * decoded picture into the same Rgb layout, which MaxDifference and RmsDifference then measure.
 * Numbered pictures are drawn and read back without ImageMagick.
 */
#include "image_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "test_support.h"

namespace image_testing {

using testing_support::RunCommand;
using testing_support::ShellQuote;

// The arguments reach the shell as they stand, so callers quote paths themselves. Standard error
// is folded into the output so that a failure shows ImageMagick's message; the check does not end
// the test, so callers must look at the result.
bool Convert(const std::string& arguments) {
  std::string output;
  const int status = RunCommand("convert " + arguments + " 2>&1", &output);
  EXPECT_EQ(status, 0) << "convert " << arguments << "\n" << output;
  return status == 0;
}

namespace {

constexpr int kNumberBlocks = 3;
constexpr std::uint32_t kSetBit = 0x203A8C;    // dark blue, 0xRRGGBB
constexpr std::uint32_t kClearBit = 0xF2E08C;  // pale yellow

// 48 steps per channel absorb the loss of JPEG, yet no colour can be near both block colours:
// their reds alone lie 210 apart (0x20 and 0xF2).
bool NearColour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 48) return false;
  }
  return true;
}

}  // namespace

void WriteNumberedPicture(const std::filesystem::path& path, int number, int width, int height) {
  imaging::Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      // The order of operations matters: y * 3 / height is cut to a whole block row before it is
      // multiplied by 3. At 320 x 240, pixel (107, 80) gives 1 * 3 + 1 = bit 4, the middle block.
      const int bit = y * kNumberBlocks / height * kNumberBlocks + x * kNumberBlocks / width;
      const std::uint32_t rgb = (number >> bit) & 1 ? kSetBit : kClearBit;
      row[3 * x] = static_cast<std::uint8_t>(rgb);  // B, G, R
      row[3 * x + 1] = static_cast<std::uint8_t>(rgb >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
  }
  testing_support::WriteBytes(path, imaging::EncodeJpeg(picture, 90));
}

int ReadNumberedPicture(const std::function<std::uint32_t(int x, int y)>& pixel, int left, int top, int width,
                        int height) {
  int number = 0;
  for (int bit = 0; bit < kNumberBlocks * kNumberBlocks; ++bit) {
    const int column = bit % kNumberBlocks;
    const int row = bit / kNumberBlocks;
    // Reads the middle of the block, away from edges that compression or scaling blurs: at width
    // 320 the columns are sampled at 53, 160 and 266. The mask drops whatever the top byte holds.
    const std::uint32_t colour = pixel(left + (2 * column + 1) * width / (2 * kNumberBlocks),
                                       top + (2 * row + 1) * height / (2 * kNumberBlocks)) & 0xFFFFFF;
    if (NearColour(colour, kSetBit)) {
      number |= 1 << bit;
    } else if (!NearColour(colour, kClearBit)) {
      return -1;
    }
  }
  return number;
}

namespace {

// Created on first use and kept until the program ends, because the paths cached below point into
// it.
testing_support::TempDir& SharedFolder() {
  static testing_support::TempDir folder;
  return folder;
}

// The base pictures, made once per size for the whole test program: plasma is slow to draw.
std::filesystem::path BasePicture(int width, int height) {
  static std::map<std::pair<int, int>, std::filesystem::path> made;
  const auto known = made.find({width, height});
  if (known != made.end()) return known->second;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const auto path = SharedFolder() / ("base-" + size + ".miff");
  // A diagonal gradient under a blurred fractal: smooth areas, edges and texture like a photo.
  if (!Convert("-size " + size + " -seed 7 plasma:fractal -blur 0x1.5 \\( -size " + size +
               " gradient:orange-navy \\) -compose blend -define compose:args=50 -composite " +
               ShellQuote(path.string()))) {
    // A failure is not cached, so the next call for this size tries again.
    return {};
  }
  return made[{width, height}] = path;
}

}  // namespace

bool MakePicture(int width, int height, const std::string& options, const std::filesystem::path& output,
                 const std::string& prefix) {
  const auto base = BasePicture(width, height);
  return !base.empty() && Convert(ShellQuote(base.string()) + " " + options + " " + ShellQuote(prefix + output.string()));
}

Rgb ImageMagickPixels(const std::filesystem::path& file, const std::string& background) {
  Rgb rgb;
  std::string ppm;
  RunCommand("convert " + ShellQuote(file.string() + "[0]") + " -background " + ShellQuote(background) +
                 " -alpha remove -alpha off -colorspace sRGB -depth 8 ppm:-",
             &ppm);
  // "P6", width, height, 255, each followed by one white space, then the samples.
  int headerBytes = 0;
  // sscanf does not count %n in its result, and headerBytes stays 0 unless the 255 matched, hence
  // both checks. For "P6 61 37 255" it becomes 12 and the samples start at 13; skipping just one
  // byte matters, since a first sample may itself look like white space.
  if (std::sscanf(ppm.c_str(), "P6 %d %d 255%n", &rgb.width, &rgb.height, &headerBytes) != 2 || headerBytes == 0) {
    ADD_FAILURE() << "ImageMagick cannot read " << file;
    return rgb;
  }
  rgb.pixels.assign(ppm.begin() + headerBytes + 1, ppm.end());
  EXPECT_EQ(rgb.pixels.size(), static_cast<std::size_t>(rgb.width) * rgb.height * 3) << file;
  return rgb;
}

Rgb PicturePixels(const imaging::Picture& picture) {
  Rgb rgb{picture.Width(), picture.Height(), {}};
  rgb.pixels.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 3);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x) {
      rgb.pixels.push_back(row[3 * x + 2]);
      rgb.pixels.push_back(row[3 * x + 1]);
      rgb.pixels.push_back(row[3 * x]);
    }
  }
  return rgb;
}

int MaxDifference(const Rgb& a, const Rgb& b) {
  // 256 is above any difference two 8-bit samples can have, so mismatched sizes exceed every
  // tolerance up to 255.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) most = std::max(most, std::abs(a.pixels[i] - b.pixels[i]));
  return most;
}

double RmsDifference(const Rgb& a, const Rgb& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 256;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = a.pixels[i] - b.pixels[i];
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(a.pixels.size()));
}

double CompareRmse(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::string output;
  // compare writes its figures to standard error and exits 1 when the pictures differ.
  RunCommand("compare -metric RMSE " + ShellQuote(a.string()) + " " + ShellQuote(b.string()) + " null: 2>&1", &output);
  // The normalised figure stands in parentheses after the absolute one: "655.35 (0.01)" yields
  // 0.01, as atof stops at the closing parenthesis.
  const auto open = output.find('(');
  if (open == std::string::npos) {
    ADD_FAILURE() << "compare: " << output;
    return -1;
  }
  return std::atof(output.c_str() + open + 1);
}

std::string Identify(const std::filesystem::path& file, const std::string& format) {
  std::string output;
  RunCommand("identify -format " + ShellQuote(format) + " " + ShellQuote(file.string()), &output);
  return output;
}

}  // namespace image_testing

namespace image_testing {

std::filesystem::path SharedPicture(int width, int height, const std::string& options, const std::string& prefix,
                                    const std::string& name) {
  static std::map<std::string, std::filesystem::path> made;
  const std::string key = std::to_string(width) + "x" + std::to_string(height) + " " + options + " " + prefix + name;
  const auto known = made.find(key);
  if (known != made.end()) return known->second;
  // The count of pictures cached so far keeps equal names apart, as in 0-a.bmp and 1-a.bmp, and
  // leaves the extension in place.
  const auto path = SharedFolder() / (std::to_string(made.size()) + "-" + name);
  if (!MakePicture(width, height, options, path, prefix)) return {};
  return made[key] = path;
}

}  // namespace image_testing
