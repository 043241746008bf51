/*
 * Converts between numbers and text and rounds doubles to 32-bit integers. The Format and Parse
 * functions build on to_chars and from_chars, so the locale plays no part; the Parse functions
 * want the whole text to be a number, while the Leading functions read what they can from the
 * start and fall back to 0. LeadingInt, RoundToInt and TruncToInt share SaturateToInt.
 */
#include "platform/numbers.h"

#include <charconv>
#include <cfenv>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// The limits are tested before the cast, because converting an out-of-range double to an integer
// is undefined. 3e9 gives 2147483647, and NaN, which fails both comparisons, is caught first.
std::int32_t SaturateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// The ASCII prefix of text that can start a number; other characters end it.
std::string NumberPrefix(std::u16string_view text, bool allowFloat) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::string ascii;
  // Characters are picked by kind, not by grammar: "12-3px" yields "12-3", and from_chars then
  // stops after 12. The cap bounds the work on long input.
  for (; i < text.size() && ascii.size() < 400; ++i) {
    const char16_t c = text[i];
    const bool digit = c >= u'0' && c <= u'9';
    const bool floatMark = allowFloat && (c == u'.' || c == u'e' || c == u'E');
    if (!digit && !floatMark && c != u'+' && c != u'-') break;
    ascii += static_cast<char>(c);
  }
  // from_chars takes a leading minus but no plus.
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  return ascii;
}

}  // namespace

std::string FormatInt(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, result.ptr};
}

std::string FormatFixed(double value, int digits) {
  // The largest double has 309 digits before the point, so with sign and point up to 89 decimals
  // fit. A result that does not fit becomes "0".
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  if (result.ec != std::errc{}) return "0";
  return {buffer, result.ptr};
}

// Gives the fewest digits that still read back as the same double, so 0.1 stays "0.1".
std::string FormatShortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, result.ptr};
}

std::optional<std::int64_t> ParseInt(std::string_view text) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of the text: "12" passes, while "12x", " 12" and "+12" give
  // none.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// from_chars also takes "inf" and "nan", so the result need not be finite.
std::optional<double> ParseDouble(std::string_view text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

int LeadingInt(std::u16string_view text) {
  const std::string ascii = NumberPrefix(text, false);
  std::int64_t value = 0;
  const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // Too many digits even for 64 bits: the sign alone decides which end of the int range is
  // returned.
  if (result.ec == std::errc::result_out_of_range) {
    return ascii.starts_with('-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  }
  if (result.ec != std::errc{}) return 0;
  return SaturateToInt(static_cast<double>(value));
}

double LeadingDouble(std::u16string_view text) {
  const std::string ascii = NumberPrefix(text, true);
  double value = 0;
  const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  // An exponent beyond a double's range, as in "1e999", gives 0 and not infinity.
  if (result.ec == std::errc::result_out_of_range) return 0.0;
  return result.ec == std::errc{} ? value : 0.0;
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A changed rounding mode is put back,
// so the caller keeps its own.
double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless changed.
  const int previous = std::fegetround();
  if (previous != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  if (previous != FE_TONEAREST) std::fesetround(previous);
  return rounded;
}

double Truncate(double value) { return std::trunc(value); }

std::int32_t RoundToInt(double value) { return SaturateToInt(RoundHalfEven(value)); }
std::int32_t TruncToInt(double value) { return SaturateToInt(Truncate(value)); }

}  // namespace platform
