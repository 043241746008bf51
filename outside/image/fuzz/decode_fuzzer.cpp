// Fuzz entry point for one picture decoder, chosen at build time (FUZZ_FORMAT_BMP, _JPEG, _PNG,
// _TIFF). Any input must decode or fail with ImageError; nothing else may happen.

#include <cstddef>
#include <cstdint>
#include <new>

#include "image/picture.h"

namespace {

// Smaller than the library's own limits, so that the fuzzer spends its time on parsing, not on
// filling large pictures.
imaging::DecodeLimits FuzzLimits() {
  imaging::DecodeLimits limits;
  limits.maxPixels = 1 << 22;
  limits.maxSide = 8192;
  return limits;
}

void Decode(std::span<const std::uint8_t> bytes) {
  const imaging::DecodeLimits limits = FuzzLimits();
#if defined(FUZZ_FORMAT_BMP)
  try {
    imaging::ReadBmpSize(bytes, limits);
  } catch (const imaging::ImageError&) {
  }
  // The size a bare BMP pointer declares reads at most the first 70 bytes.
  if (bytes.size() >= 70) {
    try {
      imaging::DeclaredBmpSize(bytes.data(), limits);
    } catch (const imaging::ImageError&) {
    }
  }
  try {
    imaging::Flatten(imaging::DecodeAs(imaging::PictureFormat::Bmp, bytes, limits), imaging::kWhite);
  } catch (const imaging::ImageError&) {
  }
  // The same bytes as a packed DIB (behind the file header when there is one).
  imaging::Flatten(imaging::DecodeAs(imaging::PictureFormat::Dib, bytes.size() > 14 ? bytes.subspan(14) : bytes, limits), 0);
#elif defined(FUZZ_FORMAT_JPEG)
  const imaging::Size size = imaging::ReadJpegSize(bytes, limits);
  // Odd-sized inputs decode whole, even-sized ones at a reduced scale.
  const imaging::Size minimum = bytes.size() % 2 ? imaging::Size{} : imaging::Size{size.width / 3, size.height / 3};
  imaging::DecodeAs(imaging::PictureFormat::Jpeg, bytes, limits, minimum);
#elif defined(FUZZ_FORMAT_PNG)
  imaging::Flatten(imaging::DecodeAs(imaging::PictureFormat::Png, bytes, limits), imaging::kWhite);
#elif defined(FUZZ_FORMAT_TIFF)
  imaging::Flatten(imaging::DecodeAs(imaging::PictureFormat::Tiff, bytes, limits), imaging::kWhite);
#else
#error "choose a format"
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Decode({data, size});
  } catch (const imaging::ImageError&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
