// The BMP-backed picture, flattening, fitting and the format dispatch.

#include "image/picture.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "decoders.h"
#include "platform/bounded_reader.h"

namespace imaging {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
// Pixel data starts at byte 54, directly after the two headers, because a 24-bit BMP needs no
// palette.
constexpr std::size_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// Rounds a row of 3-byte pixels up to the multiple of four that BMP requires: width 5 gives 15 + 3
// = 18, and clearing the low two bits leaves 16.
std::size_t RowStride(int width) noexcept { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

// A Colour keeps red in its lowest byte, the reverse of the B,G,R order of the pixels. 0x00FF8000
// is therefore red 0, green 128, blue 255.
std::uint8_t Red(Colour colour) noexcept { return static_cast<std::uint8_t>(colour); }
std::uint8_t Green(Colour colour) noexcept { return static_cast<std::uint8_t>(colour >> 8); }
std::uint8_t Blue(Colour colour) noexcept { return static_cast<std::uint8_t>(colour >> 16); }

// a * b / 255, rounded.
std::uint8_t MulDiv255(unsigned a, unsigned b) noexcept {
  // Adding the product's own high byte replaces the division. For 200 and 128: 25600 + 128 =
  // 25728, plus 100 is 25828, and the shift gives 100. For 255 and 255 the result is exactly 255,
  // so full opacity loses nothing.
  const unsigned product = a * b + 128;
  return static_cast<std::uint8_t>((product + (product >> 8)) >> 8);
}

}  // namespace

namespace detail {

// Takes 64-bit sizes so that a decoder can pass what a file declares before narrowing it to int.
// DecodePng relies on this for its later casts.
void CheckPictureSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits,
                      std::string_view format) {
  const std::string name(format);
  if (width < 1 || height < 1) {
    throw ImageError(name + ": picture size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is empty");
  }
  // The sides are tested before the product, so the multiplication only happens for sides within
  // maxSide.
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    throw ImageError(name + ": picture size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is larger than allowed");
  }
}

}  // namespace detail

// Checks nothing itself: the size must not be negative, or the conversions to unsigned would wrap.
// A 5 x 2 picture needs 54 + 16 * 2 = 86 bytes.
std::uint64_t BmpFileSize(Size size) noexcept {
  return kHeaderBytes + static_cast<std::uint64_t>(RowStride(size.width)) * static_cast<std::uint64_t>(size.height);
}

// Builds a complete BMP file image in one block, with the header filled in and the row padding
// cleared. The pixels themselves stay uninitialised, so whoever creates the picture must write
// every one before reading it.
Picture::Picture(int width, int height, const DecodeLimits& limits) {
  detail::CheckPictureSize(width, height, limits, "picture");
  const std::uint64_t fileSize = BmpFileSize({width, height});
  // The header stores the file size in 32 bits. This check also makes the narrowing casts of the
  // sizes below lossless.
  if (fileSize > std::numeric_limits<std::uint32_t>::max()) throw ImageError("picture: too large for a BMP image");
  width_ = width;
  height_ = height;
  stride_ = RowStride(width);
  fileSize_ = static_cast<std::size_t>(fileSize);
  bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(fileSize_);
  pixels_ = bytes_.get() + kHeaderBytes;

  std::uint8_t* header = bytes_.get();
  // Fields not stored below keep this 0, among them the compression field, where 0 means
  // uncompressed.
  std::memset(header, 0, kHeaderBytes);
  header[0] = 'B';
  header[1] = 'M';
  platform::StoreU32LE(header + 2, static_cast<std::uint32_t>(fileSize_));
  platform::StoreU32LE(header + 10, kHeaderBytes);
  platform::StoreU32LE(header + 14, kInfoHeaderBytes);
  platform::StoreU32LE(header + 18, static_cast<std::uint32_t>(width));
  platform::StoreU32LE(header + 22, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  platform::StoreU16LE(header + 26, 1);                                   // planes
  platform::StoreU16LE(header + 28, 24);                                  // bits per pixel
  platform::StoreU32LE(header + 34, static_cast<std::uint32_t>(stride_ * static_cast<std::size_t>(height)));
  platform::StoreU32LE(header + 38, kPixelsPerMetre);
  platform::StoreU32LE(header + 42, kPixelsPerMetre);

  // The padding at the end of each row is part of the file image; keep it deterministic.
  const std::size_t used = static_cast<std::size_t>(width) * 3;
  // Width 5 uses 15 of 16 bytes, leaving one to clear; a width divisible by four has no padding.
  if (used != stride_) {
    for (int y = 0; y < height; ++y) std::memset(Row(y) + used, 0, stride_ - used);
  }
}

// A deep copy. pixels_ points into bytes_, so it has to be computed again from the new block;
// copying the pointer would leave the clone writing into this picture.
Picture Picture::Clone() const {
  Picture copy;
  if (Empty()) return copy;
  copy.width_ = width_;
  copy.height_ = height_;
  copy.stride_ = stride_;
  copy.fileSize_ = fileSize_;
  copy.bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(fileSize_);
  std::memcpy(copy.bytes_.get(), bytes_.get(), fileSize_);
  copy.pixels_ = copy.bytes_.get() + kHeaderBytes;
  return copy;
}

// Builds one row pixel by pixel and copies it to the others. Only the used bytes are copied, so
// the padding is left alone.
void Picture::Fill(Colour colour) noexcept {
  if (Empty()) return;
  std::uint8_t* first = Row(0);
  for (int x = 0; x < width_; ++x) {
    first[3 * x] = Blue(colour);
    first[3 * x + 1] = Green(colour);
    first[3 * x + 2] = Red(colour);
  }
  for (int y = 1; y < height_; ++y) std::memcpy(Row(y), first, static_cast<std::size_t>(width_) * 3);
}

// Blends the picture over the background in place and reuses its buffer. An empty alpha plane
// means fully opaque; otherwise it holds one byte per pixel, in the same row order as Row(y) and
// without padding.
Picture Flatten(DecodedPicture decoded, Colour background) {
  Picture picture = std::move(decoded.picture);
  if (decoded.alpha.empty()) return picture;
  const std::uint8_t back[3] = {Blue(background), Green(background), Red(background)};
  const int width = picture.Width();
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.Row(y);
    const std::uint8_t* alpha = decoded.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const unsigned a = alpha[x];
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c) {
        std::uint8_t& value = row[3 * x + c];
        // With value 200, alpha 128 and background 255, straight colour gives 100 + 127 = 227.
        // Premultiplied colour is already scaled and is added as it is; 200 + 127 would be 327,
        // hence the clamp before the cast to 8 bits.
        const unsigned own = decoded.premultiplied ? value : MulDiv255(value, a);
        value = static_cast<std::uint8_t>(std::min(255u, own + MulDiv255(back[c], 255 - a)));
      }
    }
  }
  return picture;
}

// Scales to touch the box on one axis while keeping the proportions, enlarging small pictures too.
// 4000 x 3000 in 800 x 800 becomes 800 x 600, and 100 x 50 becomes 800 x 400.
Size FitInside(Size picture, Size box) noexcept {
  const std::int64_t w = std::max(picture.width, 1);
  const std::int64_t h = std::max(picture.height, 1);
  // Ratio comparison w/h > W/H without division.
  if (w * box.height > static_cast<std::int64_t>(box.width) * h) {
    // The division rounds down, so a very flat picture could reach 0: 10000 x 1 in 100 x 100 is
    // raised to 100 x 1.
    return {box.width, static_cast<int>(std::max<std::int64_t>(1, h * box.width / w))};
  }
  return {static_cast<int>(std::max<std::int64_t>(1, w * box.height / h)), box.height};
}

std::optional<PictureFormat> SniffFormat(std::span<const std::uint8_t> bytes) noexcept {
  const auto startsWith = [&](std::initializer_list<std::uint8_t> magic) {
    // The length test comes first, so short or empty input simply fails to match instead of being
    // read past its end.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
  };
  if (startsWith({'B', 'M'})) return PictureFormat::Bmp;
  if (startsWith({0xFF, 0xD8, 0xFF})) return PictureFormat::Jpeg;
  if (startsWith({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::Png;
  // II marks little-endian and MM big-endian files; 42 is classic TIFF and 43 is BigTIFF.
  if (startsWith({'I', 'I', 42, 0}) || startsWith({'M', 'M', 0, 42}) || startsWith({'I', 'I', 43, 0}) ||
      startsWith({'M', 'M', 0, 43})) {
    return PictureFormat::Tiff;
  }
  // A packed DIB starts with the size of its info header.
  if (bytes.size() >= 4) {
    const std::uint32_t headerSize = platform::LoadU32LE(bytes.data());
    for (const std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
      if (headerSize == known) return PictureFormat::Dib;
    }
  }
  return std::nullopt;
}

// The byte limit is applied here, before any decoder runs. Only the JPEG decoder receives the
// minimum size; the other formats ignore it.
DecodedPicture DecodeAs(PictureFormat format, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                        Size minimum) {
  if (bytes.size() > limits.maxFileBytes) throw ImageError("picture: the file is larger than allowed");
  switch (format) {
    case PictureFormat::Bmp: return detail::DecodeBmp(bytes, detail::BmpLayout::File, limits);
    case PictureFormat::Dib: return detail::DecodeBmp(bytes, detail::BmpLayout::PackedDib, limits);
    case PictureFormat::Jpeg: return detail::DecodeJpeg(bytes, limits, minimum);
    case PictureFormat::Png: return detail::DecodePng(bytes, limits);
    case PictureFormat::Tiff: return detail::DecodeTiff(bytes, limits);
  }
  // Reached only when format holds a value outside the cases above.
  throw ImageError("picture: unknown format");
}

DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Size minimum) {
  const auto format = SniffFormat(bytes);
  if (!format) throw ImageError("picture: not a BMP, DIB, JPEG, PNG or TIFF file");
  return DecodeAs(*format, bytes, limits, minimum);
}

}  // namespace imaging
