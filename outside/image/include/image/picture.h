#pragma once
// The picture model shared by the picture library and the photo filters: a 24-bit picture held
// as a complete BMP file image, the decoders of the photo formats (BMP, DIB, JPEG, PNG, TIFF),
// flattening of transparency, resampling and JPEG writing.
//
// Everything here works on values the caller owns; different objects may be used on different
// threads at the same time. Failures are ImageError exceptions that name the format, the byte
// offset where one is known, and what was wrong.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace imaging {

// A picture or picture file that cannot be read, made or written.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A colour as callers pass it: 0x00BBGGRR (the top byte is ignored).
using Colour = std::uint32_t;
inline constexpr Colour kWhite = 0x00FFFFFF;

// Limits against decompression bombs and oversized files: a picture whose declared size passes
// them is refused before its pixels are allocated or decoded.
struct DecodeLimits {
  std::int64_t maxPixels = 100'000'000;  // a 100-megapixel camera photo still loads
  int maxSide = 32768;
  std::uint64_t maxFileBytes = 512ull << 20;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A 24-bit picture held as a complete BMP file image (file header, 40-byte info header, then
// bottom-up B,G,R rows padded to 4 bytes), so that handing it out as a BMP costs no copy.
// Move-only: copies are made on purpose with Clone().
class Picture {
 public:
  Picture() = default;
  // A picture of the given size with undefined pixels (row padding is zeroed). Throws ImageError
  // when a side is below 1 or the size passes the limits.
  Picture(int width, int height, const DecodeLimits& limits = {});
  Picture(Picture&&) noexcept = default;
  Picture& operator=(Picture&&) noexcept = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  Picture Clone() const;

  bool Empty() const noexcept { return width_ == 0; }
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  Size Dimensions() const noexcept { return {width_, height_}; }
  // Bytes from one row to the next (a multiple of 4).
  std::size_t Stride() const noexcept { return stride_; }

  // Row y counted from the top: Width() pixels of three bytes B, G, R.
  std::uint8_t* Row(int y) noexcept { return pixels_ + static_cast<std::size_t>(height_ - 1 - y) * stride_; }
  const std::uint8_t* Row(int y) const noexcept {
    return pixels_ + static_cast<std::size_t>(height_ - 1 - y) * stride_;
  }

  void Fill(Colour colour) noexcept;

  // The whole BMP file image; valid while the picture lives and is not moved from.
  std::span<const std::uint8_t> FileImage() const noexcept { return {bytes_.get(), fileSize_}; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::size_t stride_ = 0;
  std::size_t fileSize_ = 0;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint8_t* pixels_ = nullptr;
};

// Size of the BMP file image of a picture of this size: 54 header bytes plus the padded rows.
std::uint64_t BmpFileSize(Size size) noexcept;

// A decoded picture whose transparency has not been flattened yet.
struct DecodedPicture {
  Picture picture;
  // One byte per pixel, rows from the top; empty for an opaque picture.
  std::vector<std::uint8_t> alpha;
  // Whether the colours are already multiplied by their alpha (as TIFF's RGBA reader gives them).
  bool premultiplied = false;
};

// Lays the picture over the background colour; an opaque picture is returned as it is.
Picture Flatten(DecodedPicture decoded, Colour background);

enum class PictureFormat { Bmp, Dib, Jpeg, Png, Tiff };

// The format by its first bytes (a packed DIB by its header size); nothing when unknown.
std::optional<PictureFormat> SniffFormat(std::span<const std::uint8_t> bytes) noexcept;

// Reads a JPEG's header only and returns the size it declares, checked against the limits.
Size ReadJpegSize(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// Reads a BMP file image's headers only and returns the size they declare, checked against the
// limits.
Size ReadBmpSize(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// Decodes a picture of any supported format (found with SniffFormat). A JPEG is decoded at the
// smallest of libjpeg's scales (1/8, 1/4, 1/2, 1) whose size still covers minimum in both
// directions; a zero minimum means full size. Other formats always decode at full size.
DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {},
                             Size minimum = {});
// The same for a format known beforehand (the fuzz entry points use it).
DecodedPicture DecodeAs(PictureFormat format, std::span<const std::uint8_t> bytes,
                        const DecodeLimits& limits = {}, Size minimum = {});

// The number of bytes a BMP file image in memory declares for itself, from its headers: the
// pixel offset plus the padded rows (or the declared data size for compressed data). For callers
// handed a bare pointer to a BMP image; throws ImageError when the headers are not sane.
std::uint64_t DeclaredBmpSize(const std::uint8_t* header, const DecodeLimits& limits = {});

// Resamples to exactly width x height: area averaging where a direction shrinks, linear
// interpolation where it grows. Throws ImageError for a size below 1 or past the limits.
Picture Resample(const Picture& source, Size size, const DecodeLimits& limits = {});

// The size a picture gets inside a box when it keeps its proportions: when its width/height
// ratio is greater than the box's it takes the box's width, else the box's height, the other
// side by integer arithmetic (at least 1). Pictures are enlarged as well as shrunk.
Size FitInside(Size picture, Size box) noexcept;

// Encodes a baseline JPEG (JFIF, 4:2:0, quality 1..100).
std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality);

}  // namespace imaging
