#include "image_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "test_support.h"

namespace image_testing {

using testing_support::RunCommand;
using testing_support::ShellQuote;

bool Convert(const std::string& arguments) {
  std::string output;
  const int status = RunCommand("convert " + arguments + " 2>&1", &output);
  EXPECT_EQ(status, 0) << "convert " << arguments << "\n" << output;
  return status == 0;
}

namespace {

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
  const auto path = SharedFolder() / (std::to_string(made.size()) + "-" + name);
  if (!MakePicture(width, height, options, path, prefix)) return {};
  return made[key] = path;
}

}  // namespace image_testing
