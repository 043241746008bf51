#pragma once
// Test pictures made by ImageMagick at run time, and pixel comparisons against its decoding.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/picture.h"

namespace image_testing {

// A photo-like picture (smooth colour fields with some texture) of the given size, written by
// ImageMagick's convert with the extra output options and the output (format prefix and path).
// Fails the test (and returns false) when convert fails.
bool MakePicture(int width, int height, const std::string& options, const std::filesystem::path& output,
                 const std::string& prefix = "");

// The same, made once per test program in a folder shared by its tests; the file is named
// name (with a number before it). Empty when convert failed.
std::filesystem::path SharedPicture(int width, int height, const std::string& options, const std::string& prefix,
                                    const std::string& name);

// Runs convert with the arguments; true when it succeeded.
bool Convert(const std::string& arguments);

// Pixels, 8 bits R, G, B, top-down, as ImageMagick decodes the file (transparency laid over
// the background colour given as "#rrggbb").
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};
Rgb ImageMagickPixels(const std::filesystem::path& file, const std::string& background = "#ffffff");
Rgb PicturePixels(const imaging::Picture& picture);

// Largest difference of one sample, and the root mean square difference (0..255).
int MaxDifference(const Rgb& a, const Rgb& b);
double RmsDifference(const Rgb& a, const Rgb& b);

// ImageMagick's compare -metric RMSE, normalised (0..1); negative when compare failed.
double CompareRmse(const std::filesystem::path& a, const std::filesystem::path& b);

// "%w %h %[interlace]" of a file as identify reports it.
std::string Identify(const std::filesystem::path& file, const std::string& format = "%w %h %[interlace]");

}  // namespace image_testing
