#pragma once
// The value forms of the project file: how numbers are written and read back.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace projara {

// Decimal text of a double that reads back as exactly the same value (the shortest such text,
// "." as separator, as std::to_chars writes it). Values a reader cannot take back (infinities,
// NaN) are written as 0.
std::string FormatDouble(double value);
// Upper-case hexadecimal without prefix, as "%X" writes it.
std::string FormatHex(std::uint32_t value);
// The 32-bit value as an unsigned decimal number (-1 becomes 4294967295).
std::string FormatUnsigned(std::int32_t value);
// "%d, %d, ..." of the values.
std::string FormatIntList(std::span<const std::int32_t> values);

// The leading decimal number after blanks and an optional sign, read as the C library's strtoul
// reads it: a minus negates modulo 2^32, so "4294967295" and "-1" give the same bits; larger
// numbers saturate at 0xFFFFFFFF; 0 when there is no number.
std::uint32_t LeadingUnsigned(std::u16string_view text);
// The same for a hexadecimal number (an optional "0x" prefix is skipped).
std::uint32_t LeadingHex(std::u16string_view text);
// Reads up to values.size() integers separated by commas, in the manner of "%d, %d, %d, %d":
// blanks before each number are skipped, and the first number that cannot be read ends the
// reading; the values not read keep what they held.
void ReadIntList(std::u16string_view text, std::span<std::int32_t> values);

}  // namespace projara
