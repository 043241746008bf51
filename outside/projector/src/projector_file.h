#pragma once
// The blocks of a projector file: the program, then the movie, each followed by an 8-byte trailer
// (its size + 4 as a 32-bit little-endian value, then "TVRF"). The reader checks every size
// against the file before it trusts it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace projector {

inline constexpr std::size_t kTrailerSize = 8;

struct BlockSpan {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

struct ProjectorLayout {
  BlockSpan program;
  BlockSpan movie;
};

// Reads the trailer that ends at `end` within a file of fileSize bytes (trailer = the 8 bytes
// before end): the block before it, or nothing when the marker is missing or the size does not fit.
std::optional<BlockSpan> BlockBefore(std::span<const std::uint8_t, kTrailerSize> trailer, std::uint64_t end);

// The layout of a file of fileSize bytes whose bytes readAt gives: the movie block at its end and
// the program block right before it, starting at the file's first byte. Nothing for any other
// layout.
std::optional<ProjectorLayout> ReadLayout(std::uint64_t fileSize,
                                          const std::function<bool(std::uint64_t, std::span<std::uint8_t>)>& readAt);

// The movie appended to the file, or nothing with the reason in error.
std::optional<std::vector<std::uint8_t>> ReadAppendedMovie(const std::filesystem::path& file, std::string& error);

}  // namespace projector
