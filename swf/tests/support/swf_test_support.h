#pragma once
// Byte-table helpers for the SWF tests: hex texts to bytes and back, and writing one object or one
// action list into bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swf_test {

using Bytes = std::vector<std::uint8_t>;

// "BF E0 34 12" (blanks, line breaks and "|" between bytes are ignored) to bytes.
Bytes Hex(std::string_view text);
// Bytes to "BF E0 34 12".
std::string ToHex(std::span<const std::uint8_t> bytes);

// Appends bytes to a vector.
void Append(Bytes& to, std::span<const std::uint8_t> bytes);

}  // namespace swf_test
