#pragma once
// Base64 with the standard alphabet, "=" padding and no line breaks.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace projara {

std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// True when text is strict Base64: a non-zero multiple of 4 characters of the alphabet, with at
// most two "=" and only at the end.
bool IsBase64(std::u16string_view text);
// The byte count a text that IsBase64 accepts decodes to.
std::size_t Base64DecodedSize(std::u16string_view text);
// Decodes a text that IsBase64 accepts.
std::vector<std::uint8_t> DecodeBase64(std::u16string_view text);

}  // namespace projara
