#pragma once
// The decoders of the single formats, behind DecodePicture.

#include <cstdint>
#include <span>
#include <string_view>

#include "image/picture.h"

namespace imaging::detail {

// Refuses a declared picture size that is not positive or passes the limits.
void CheckPictureSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits,
                      std::string_view format);

// A BMP file ("BM" header), or a packed DIB: one without the file header (info header, colour
// table and pixels, as on the clipboard).
enum class BmpLayout { File, PackedDib };
DecodedPicture DecodeBmp(std::span<const std::uint8_t> bytes, BmpLayout layout, const DecodeLimits& limits);
DecodedPicture DecodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Size minimum);
DecodedPicture DecodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
DecodedPicture DecodeTiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace imaging::detail
