#pragma once
// Reading and writing picture files by the system's UTF-16 paths.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/picture.h"

namespace imaging::detail {

// The whole file, at most limits.maxFileBytes. Throws ImageError naming the path.
std::vector<std::byte> ReadPictureFile(const char16_t* path, const DecodeLimits& limits);

// Writes beside the path and renames over it. Throws ImageError naming the path.
void WritePictureFile(const char16_t* path, std::span<const std::uint8_t> bytes);

inline std::span<const std::uint8_t> AsUnsigned(std::span<const std::byte> bytes) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace imaging::detail
