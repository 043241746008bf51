#pragma once
// Locale-independent number texts and the two rounding rules of the system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decimal text of an integer, as "%d" / "%lld" would write it.
std::string FormatInt(std::int64_t value);

// Fixed-point text with the given digits after the point, as "%.6f" would write it in the C locale.
std::string FormatFixed(double value, int digits = 6);

// Shortest text that reads back as exactly the same double (the C locale, no locale marks).
std::string FormatShortest(double value);

// The whole text must be a decimal integer in range; no blanks, an optional leading '-'.
std::optional<std::int64_t> ParseInt(std::string_view text);
// The whole text must be a floating-point number (fixed or scientific); no blanks.
std::optional<double> ParseDouble(std::string_view text);

// The leading decimal number of a text after leading blanks (an optional sign, then digits),
// as the C library's atoi reads it; 0 when there is none, clamped to the int range.
int LeadingInt(std::u16string_view text);
// The leading floating-point number after leading blanks; 0.0 when there is none.
double LeadingDouble(std::u16string_view text);

// Rounding to the nearest integer with halves going to the even neighbour.
double RoundHalfEven(double value);
// Rounding toward zero.
double Truncate(double value);

// The same two rules with a checked conversion to a 32-bit integer (saturating at the limits,
// NaN gives 0).
std::int32_t RoundToInt(double value);
std::int32_t TruncToInt(double value);

}  // namespace platform
