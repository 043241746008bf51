/*
 * Turns numbers into the project file's text and back. Decimal forms go through the platform's
 * formatters and hexadecimal is built here, while both unsigned readers share one scanner and
 * differ only in the base they pass. The readers report no errors, so a caller cannot tell a
 * missing number from a real 0.
 */
#include "value_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/numbers.h"

namespace projara {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// The start value 99 lies above both bases, so one comparison rejects other characters and digits
// of a larger base alike: 'a' is 10 in base 16 but -1 in base 10.
int DigitValue(char16_t c, int base) {
  int value = 99;
  if (c >= u'0' && c <= u'9') value = c - u'0';
  if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
  if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  return value < base ? value : -1;
}

std::uint32_t LeadingNumber(std::u16string_view text, int base) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // The prefix counts only when a hexadecimal digit follows: "0x1F" gives 31, while "0xg" reads
  // its 0 and stops at the x.
  if (base == 16 && i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      DigitValue(text[i + 2], 16) >= 0) {
    i += 2;
  }
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  for (; i < text.size() && DigitValue(text[i], base) >= 0; ++i) {
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(text[i], base));
    // Checked after each digit, so value * base + digit stays far below the 64-bit limit.
    if (value > kMax) return static_cast<std::uint32_t>(kMax);  // out of range: saturated, sign ignored
  }
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

}  // namespace

std::string FormatDouble(double value) { return platform::FormatShortest(std::isfinite(value) ? value : 0.0); }

std::string FormatHex(std::uint32_t value) {
  char buffer[16];
  // std::to_chars writes lower-case digits and no NUL, so result.ptr marks the end.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string FormatUnsigned(std::int32_t value) { return platform::FormatInt(static_cast<std::uint32_t>(value)); }

std::string FormatIntList(std::span<const std::int32_t> values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += platform::FormatInt(values[i]);
  }
  return text;
}

std::uint32_t LeadingUnsigned(std::u16string_view text) { return LeadingNumber(text, 10); }

std::uint32_t LeadingHex(std::u16string_view text) { return LeadingNumber(text, 16); }

void ReadIntList(std::u16string_view text, std::span<std::int32_t> values) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) {
      // The comma must touch the number before it: "1 ,2" stores 1 and stops.
      if (i >= text.size() || text[i] != u',') return;
      ++i;
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t end = i;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-')) ++end;
    const std::size_t digits = end;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
    if (end == digits) return;
    values[k] = platform::LeadingInt(text.substr(i, end - i));
    i = end;
  }
}

}  // namespace projara
