#pragma once
// The JPEG (JFIF) size probe: width and height from the first baseline (SOF0) or extended
// sequential (SOF1) frame marker, without decoding the picture. A progressive picture (SOF2)
// reports no size.

#include <cstdint>
#include <filesystem>

#include "swf/media_input.h"

namespace swf {

// Writes width and height only when a SOF0 or SOF1 marker gives them, and says whether it did.
// A file that is not a JPEG, or whose markers are damaged, reports nothing. Throws
// std::system_error when the file cannot be opened or read.
bool GetJPEGSize(const std::filesystem::path& fileName, std::uint16_t& width, std::uint16_t& height);
bool GetJPEGSize(const MediaInput& input, std::uint16_t& width, std::uint16_t& height);

}  // namespace swf
