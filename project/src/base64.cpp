/*
 * Converts bytes to padded Base64 text and back. The encoder returns narrow text, while the check
 * and the decoder read UTF-16 and share a reverse table built from the encoder's own alphabet at
 * compile time. IsBase64 has to accept a text before the size and decode functions get it, because
 * they report no errors and rely on its length and padding rules.
 */
#include "base64.h"

#include <array>

namespace projara {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 128> MakeDecodeTable() {
  std::array<std::int8_t, 128> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr std::array<std::int8_t, 128> kDecode = MakeDecodeTable();

// The range test comes first because the table has only 128 entries; "=" also gives -1.
int SixBits(char16_t c) { return c < 128 ? kDecode[c] : -1; }

std::size_t PaddingOf(std::u16string_view text) {
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == u'=') ++padding;
  return padding;
}

}  // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  // One byte left, 0x41, makes the group 0x410000, whose top two indexes are both 16: "QQ==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

bool IsBase64(std::u16string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  const std::size_t padding = PaddingOf(text);
  if (padding > 2) return false;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (SixBits(text[i]) < 0) return false;
  }
  return true;
}

std::size_t Base64DecodedSize(std::u16string_view text) { return text.size() / 4 * 3 - PaddingOf(text); }

std::vector<std::uint8_t> DecodeBase64(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(Base64DecodedSize(text));
  std::uint32_t group = 0;
  int bits = 0;
  for (const char16_t c : text) {
    const int value = SixBits(c);
    if (value < 0) break;  // the padding
    group = (group << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    // Four characters bring 6, 12, 10 and 8 pending bits; the last three each release a byte,
    // leaving 4, 2 and 0.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
      group &= (1u << bits) - 1;
    }
  }
  return bytes;
}

}  // namespace projara
