#pragma once
// A bounded printf for UTF-16 format strings. %s, %ls and %ws take UTF-16 strings
// (const char16_t*), %hs a UTF-8 one; %c takes a UTF-16 code unit. Numbers are formatted in the
// C locale whatever the process locale is. The result never holds more than maxChars - 1
// characters (the room a buffer of maxChars characters leaves for its NUL); longer output is cut.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace platform {

std::u16string FormatV16(const char16_t* format, std::va_list args, std::size_t maxChars);
std::u16string Format16(std::size_t maxChars, const char16_t* format, ...);

// The same rules for UTF-8 format strings, %s taking a UTF-8 string.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
