#pragma once
// Conversion between the UTF-16 texts of the system's interfaces and UTF-8, the platform's
// "ANSI" text. Invalid input never fails: broken sequences and lone surrogates become U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view utf8);

// Length of a NUL-terminated UTF-16 string; 0 for a null pointer.
std::size_t Length16(const char16_t* text) noexcept;

// A view of a NUL-terminated UTF-16 string; empty for a null pointer.
inline std::u16string_view View16(const char16_t* text) noexcept { return {text ? text : u"", Length16(text)}; }

// The text of a fixed array up to its NUL, or the whole array when it holds none.
template <std::size_t N>
std::u16string_view ArrayText(const char16_t (&array)[N]) noexcept {
  std::size_t length = 0;
  while (length < N && array[length] != u'\0') ++length;
  return {array, length};
}

// Copies text into a fixed array: whole when it fits with its NUL, otherwise its first N - 1
// characters and a NUL.
template <std::size_t N>
void CopyCut(std::u16string_view text, char16_t (&array)[N]) noexcept {
  const std::size_t length = text.size() < N ? text.size() : N - 1;
  text.copy(array, length);
  array[length] = u'\0';
}

// Copies text with its NUL into buffer when it fits in size characters; false (buffer untouched)
// otherwise.
bool CopyToBuffer(std::u16string_view text, char16_t* buffer, std::size_t size) noexcept;

// True when text is a valid XML 1.0 element name (no namespace rules).
bool IsXmlName(std::u16string_view text) noexcept;

// The text without the characters XML 1.0 cannot hold: control characters other than tab, CR
// and LF, lone surrogates, U+FFFE and U+FFFF.
std::u16string StripXmlForbidden(std::u16string_view text);

}  // namespace platform
