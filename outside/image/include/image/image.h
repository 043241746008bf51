#pragma once
// The picture library as its callers use it: BitmapImage (load a photo, shrink it, hand it out
// as a BMP file image), its flat BI functions, SaveBitmapAsJpeg and ConvertImageFileCenter.
//
// Pictures load from BMP, DIB, JPEG (baseline and progressive), PNG and TIFF, found by their
// content, not their file name. Transparent parts are laid over the background colour (white
// unless SetBackColor says otherwise). JPEG files are written baseline, quality 90, 4:2:0.
// All paths are UTF-16. Flat functions never throw; a null handle gives 0 or a null pointer.

#include <cstdint>
#include <memory>
#include <string>

// How SaveBitmapAsJpeg and ConvertImageFileCenter size a picture into their width x height box,
// as two bits: callers pass 3 (keep the proportions, never enlarge).
enum JpegSizeMode : int {
  kJpegSizeStretch = 0,     // exactly the box
  kJpegSizeKeepAspect = 1,  // as large as fits in the box with the picture's proportions
  kJpegSizeNoEnlarge = 2,   // never larger than the picture itself
  kJpegSizeFitShrinkOnly = kJpegSizeKeepAspect | kJpegSizeNoEnlarge,
};

// One photo being loaded and shrunk. A JPEG is decoded only when its pixels are first needed,
// at the smallest of libjpeg's scales that still covers the size asked for, which makes
// shrinking a large photo several times faster than decoding it whole. Objects are independent
// and may be used on different threads at the same time.
class BitmapImage {
 public:
  BitmapImage();
  ~BitmapImage();
  BitmapImage(const BitmapImage&) = delete;
  BitmapImage& operator=(const BitmapImage&) = delete;

  // Reads the file and its header (pixels of other formats than JPEG are decoded now). False,
  // with LastError() set and the object empty, when the file is missing, unreadable, not a
  // picture, larger than the pixel cap (100 megapixels) or damaged.
  bool Load(const char16_t* path);
  // Size of the picture in pixels; 0 when empty.
  int GetBitmapWidth() const;
  int GetBitmapHeight() const;
  // Colour (0x00BBGGRR) that transparent parts are laid over; applies to pixels not yet handed
  // out, so call it before Resize or GetBitmapData.
  void SetBackColor(std::uint32_t colour);
  // Resamples the picture to exactly width x height (area averaging when shrinking). False when
  // the size is below 1 or past the cap, nothing is loaded, or the pixels cannot be decoded (a
  // damaged JPEG is found here; LastError() says what, and the object is then empty).
  bool Resize(int width, int height);
  // A complete 24-bit BMP file image of the picture and its size in bytes; owned by the object
  // and valid until the next Load, Resize or destruction. Null (size 0) when nothing is loaded
  // or the pixels cannot be decoded.
  const std::uint8_t* GetBitmapData(int* size);
  // Why the last Load, Resize or GetBitmapData failed; empty after a success.
  const std::string& LastError() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

extern "C" {

// A new empty BitmapImage; null when memory runs out. Freed with BIDestroy.
BitmapImage* BICreate();
void BIDestroy(BitmapImage* image);
// Non-zero when loaded (see BitmapImage::Load).
int BILoad(BitmapImage* image, const char16_t* path);
int BIGetBitmapWidth(BitmapImage* image);
int BIGetBitmapHeight(BitmapImage* image);
// Non-zero when resized (see BitmapImage::Resize).
int BIResize(BitmapImage* image, int width, int height);
// See BitmapImage::GetBitmapData; *size receives the byte count (0 on failure) when not null.
const std::uint8_t* BIGetBitmapData(BitmapImage* image, int* size);

// Writes a baseline JPEG of a BMP file image in memory. The image must be complete as its own
// headers describe it (the pointer carries no size); transparent parts go over backColour. The
// picture is sized into width x height by sizeMode (JpegSizeMode; callers pass 3, so a
// picture that fits keeps its size). imageFlag is accepted for the callers' sake and changes
// nothing. The file is written beside the path and renamed over it, so a failure never leaves a
// partial JPEG. Non-zero when the JPEG was written.
std::uint8_t SaveBitmapAsJpeg(const char16_t* path, const std::uint8_t* bmp, int width, int height,
                              int sizeMode, std::uint32_t backColour, int imageFlag);

// Makes a thumbnail: the picture file at source, sized into width x height by sizeMode, centred
// on a canvas of exactly width x height filled with backColour, written to target as a baseline
// JPEG. Non-zero on success.
int ConvertImageFileCenter(const char16_t* source, const char16_t* target, int width, int height,
                           std::uint32_t backColour, int sizeMode);

}  // extern "C"
