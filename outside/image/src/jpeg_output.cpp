// SaveBitmapAsJpeg and ConvertImageFileCenter: a picture sized into a box and written as a
// baseline JPEG.

#include <algorithm>
#include <cstring>
#include <new>

#include "image/image.h"
#include "image/photo_stream.h"
#include "image/picture.h"
#include "decoders.h"
#include "picture_file.h"

namespace {

using imaging::Picture;
using imaging::Size;

Size SizeInBox(Size picture, Size box, int mode) {
  // An empty box is refused here, before any scaling is worked out; both exported functions turn
  // the exception into a return value of 0.
  if (box.width < 1 || box.height < 1) throw imaging::ImageError("JPEG: the box " + std::to_string(box.width) + " x " + std::to_string(box.height) + " is empty");
  const bool keepAspect = (mode & kJpegSizeKeepAspect) != 0;
  const bool noEnlarge = (mode & kJpegSizeNoEnlarge) != 0;
  if (keepAspect) {
    // A picture that passes the box in just one direction still goes to FitInside.
    if (noEnlarge && picture.width <= box.width && picture.height <= box.height) return picture;
    return imaging::FitInside(picture, box);
  }
  // Each side is cut on its own, so the proportions may change: 100 x 300 in a box of 200 x 200
  // becomes 100 x 200.
  if (noEnlarge) return {std::min(picture.width, box.width), std::min(picture.height, box.height)};
  return box;
}

Picture SizedInto(Picture picture, Size box, int mode) {
  const Size size = SizeInBox(picture.Dimensions(), box, mode);
  if (size == picture.Dimensions()) return picture;
  return imaging::Resample(picture, size);
}

void WriteJpeg(const char16_t* path, const Picture& picture) {
  // The whole JPEG is encoded in memory first, so a failed encoding throws before WritePictureFile
  // is called for the target.
  const std::vector<std::uint8_t> jpeg = imaging::EncodeJpeg(picture, imaging::kJpegWriteQuality);
  imaging::detail::WritePictureFile(path, jpeg);
}

}  // namespace

extern "C" {

std::uint8_t SaveBitmapAsJpeg(const char16_t* path, const std::uint8_t* bmp, int width, int height, int sizeMode,
                              std::uint32_t backColour, int /*imageFlag*/) {
  try {
    if (bmp == nullptr) return 0;
    const imaging::DecodeLimits limits;
    // No length comes with the pointer: the byte count is taken from the image's own headers, so
    // the caller's buffer must hold as many bytes as they declare.
    const std::uint64_t size = imaging::DeclaredBmpSize(bmp, limits);
    Picture picture = imaging::Flatten(imaging::DecodeAs(imaging::PictureFormat::Bmp, {bmp, static_cast<std::size_t>(size)}, limits), backColour);
    WriteJpeg(path, SizedInto(std::move(picture), {width, height}, sizeMode));
    return 1;
  } catch (...) {
    return 0;
  }
}

int ConvertImageFileCenter(const char16_t* source, const char16_t* target, int width, int height,
                           std::uint32_t backColour, int sizeMode) {
  try {
    const imaging::DecodeLimits limits;
    const Size box{width, height};
    // The box is also the canvas size, so it is checked before the source file is read.
    imaging::detail::CheckPictureSize(width, height, limits, "thumbnail");
    const std::vector<std::byte> file = imaging::detail::ReadPictureFile(source, limits);
    // A JPEG is decoded only as large as the thumbnail needs.
    Picture picture = imaging::Flatten(imaging::DecodePicture(imaging::detail::AsUnsigned(file), limits, box), backColour);
    const Picture inner = SizedInto(std::move(picture), box, sizeMode);
    Picture canvas(width, height);
    canvas.Fill(backColour);
    // The division rounds down, so an odd pixel goes to the right or the bottom: 133 in 200 leaves
    // 33 on the left and 34 on the right.
    const int left = (width - inner.Width()) / 2;
    const int top = (height - inner.Height()) / 2;
    for (int y = 0; y < inner.Height(); ++y) {
      // Only the inner picture's columns are overwritten; the margins keep the fill.
      std::memcpy(canvas.Row(top + y) + 3 * left, inner.Row(y), static_cast<std::size_t>(inner.Width()) * 3);
    }
    WriteJpeg(target, canvas);
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
