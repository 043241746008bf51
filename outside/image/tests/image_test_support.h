#pragma once
// Test pictures made by ImageMagick at run time, and pixel comparisons against its decoding.

#include <cstdint>
#include <filesystem>
#include <functional>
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

// A picture that tells which it is: 3 x 3 blocks holding the bits of number (0 to 511), the
// lowest at the top left, row by row; a set bit dark blue, a clear one pale yellow. A thumbnail
// shown in another's place, mirrored or turned reads as another number. Written as a JPEG by our
// own encoder, cheap enough for hundreds of files.
void WriteNumberedPicture(const std::filesystem::path& path, int number, int width = 320, int height = 240);
// The number such a picture shows in the area (left, top, width, height) of an image whose
// pixels pixel(x, y) gives as 0xRRGGBB; -1 when the middle of a block is neither colour.
int ReadNumberedPicture(const std::function<std::uint32_t(int x, int y)>& pixel, int left, int top, int width,
                        int height);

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
