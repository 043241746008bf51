/*
 * Converts between plain numbers, colours and rectangles and the forms that SWF fields store:
 * bit-field widths, fixed-point values, RGB records and twips. The functions keep no state, so
 * they can be called in any order. Those whose input can fall outside the target field throw
 * SwfError before any narrowing cast, while the colour and record builders are noexcept and accept
 * every input.
 */
#include "swf/swf_tools.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/numbers.h"
#include "swf/swf_error.h"

namespace swf {

// Returns the position of the highest set bit, so 0 gives 0 and 255 gives 8. The result is at most
// 31, because values with the top bit set are refused.
int GetBitsCount(std::uint32_t value) {
  if (value >= 0x80000000u) {
    throw SwfError("value " + std::to_string(value) + " is too large for a SWF bit field");
  }
  return static_cast<int>(std::bit_width(value));
}

// Measures the magnitude and adds the extra bits asked for: -5 with extra 1 gives 3 + 1 = 4. Zero
// returns 0 without the extra.
int GetBitsCountSigned(std::int32_t value, int extra) {
  if (value == 0) return 0;
  // Widening to 64 bits before negating keeps INT32_MIN from overflowing. Its magnitude 0x80000000
  // is then refused by GetBitsCount.
  const std::uint32_t magnitude =
      value < 0 ? static_cast<std::uint32_t>(-(static_cast<std::int64_t>(value))) : static_cast<std::uint32_t>(value);
  return GetBitsCount(magnitude) + extra;
}

// Finds one width that holds all the values, preferring magnitude bits plus a sign bit and falling
// back to the tighter two's complement width only when the first exceeds maxCount. For {5, -8} the
// first is 4 + 1 = 5 and the second 4, so a maxCount of 4 returns 4. All zeros, or an empty list,
// give 0.
int SignedFieldWidth(std::initializer_list<std::int32_t> values, int maxCount) {
  std::uint32_t maxAbs = 0;
  int twosWidth = 0;
  for (const std::int32_t v : values) {
    const std::uint32_t magnitude =
        v < 0 ? static_cast<std::uint32_t>(-(static_cast<std::int64_t>(v))) : static_cast<std::uint32_t>(v);
    maxAbs = std::max(maxAbs, magnitude);
    // Inverting a negative value leaves the bits that two's complement needs besides the sign:
    // ~(-8) is 7, three bits.
    const std::uint32_t significant = v < 0 ? ~static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    if (v != 0) twosWidth = std::max(twosWidth, static_cast<int>(std::bit_width(significant)) + 1);
  }
  if (maxAbs == 0) return 0;
  if (maxAbs < 0x80000000u) {
    const int width = static_cast<int>(std::bit_width(maxAbs)) + 1;
    if (width <= maxCount) return width;
  }
  if (twosWidth <= maxCount) return twosWidth;
  throw SwfError("value " + std::to_string(maxAbs) + " does not fit a field of at most " + std::to_string(maxCount) +
                 " bits");
}

namespace {
std::uint32_t Abs32(std::int32_t v) noexcept {
  return v < 0 ? static_cast<std::uint32_t>(-(static_cast<std::int64_t>(v))) : static_cast<std::uint32_t>(v);
}
}  // namespace

std::uint32_t MaxAbs(std::int32_t a, std::int32_t b) noexcept { return std::max(Abs32(a), Abs32(b)); }

std::uint32_t MaxAbs(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept {
  return std::max({Abs32(a), Abs32(b), Abs32(c), Abs32(d)});
}

// Bits are numbered from 1 at the low end, so n = 16 tests 0x8000. An n outside 1 to 16 gives
// false.
bool CheckBit(std::uint16_t value, int n) noexcept { return n >= 1 && n <= 16 && ((value >> (n - 1)) & 1) != 0; }

float Fixed88ToSingle(std::uint16_t value) noexcept {
  return static_cast<float>(value >> 8) + static_cast<float>(value & 0xFF) / 256.0f;
}

std::uint16_t SingleToFixed88(float value) {
  const double v = value;
  // Written as a negated comparison so that NaN is refused too.
  if (!(v >= 0.0) || v >= 256.0) {
    throw SwfError("value " + platform::FormatShortest(v) + " does not fit 8.8 fixed point");
  }
  const double whole = platform::Truncate(v);
  // Only the fraction is rounded: 1.5 becomes 256 + 128 = 384. Rounding can carry past the field,
  // as 255.999 gives 65280 + 256 = 65536, hence the second range check.
  const double fixed = whole * 256.0 + platform::RoundHalfEven((v - whole) * 256.0);
  if (fixed > 65535.0) throw SwfError("value " + platform::FormatShortest(v) + " does not fit 8.8 fixed point");
  return static_cast<std::uint16_t>(fixed);
}

std::int32_t SingleToFixed1616(float value) {
  // Drops the fraction towards zero, unlike the 8.8 conversion. The range check must come before
  // the cast, since casting an out-of-range double or NaN to an integer is undefined.
  const double fixed = platform::Truncate(static_cast<double>(value) * 65536.0);
  if (!(fixed >= -2147483648.0 && fixed <= 2147483647.0)) {
    throw SwfError("value " + platform::FormatShortest(value) + " does not fit 16.16 fixed point");
  }
  return static_cast<std::int32_t>(fixed);
}

TSWFRGBRec SWFRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept { return {r, g, b}; }

TSWFRGBARec SWFRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) noexcept { return {r, g, b, a}; }

namespace {
// The standard Windows colours of the system colour indexes (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR
// = 30), as 0xRRGGBB. There are no system colours here, so these stand for them.
constexpr std::uint32_t kSystemColors[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};
}  // namespace

// A negative colour is a system colour whose low byte indexes the table; an index past its end
// gives black. Table entries hold red in the high byte, whereas ordinary colours hold it in the
// low byte, so the two branches shift in opposite orders.
TSWFRGBARec ColorToSWFRGBA(TColor color, std::uint8_t alpha) noexcept {
  if (color < 0) {
    const std::uint32_t index = static_cast<std::uint32_t>(color) & 0xFF;
    const std::uint32_t rgb = index < std::size(kSystemColors) ? kSystemColors[index] : 0;
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
            alpha};
  }
  const auto v = static_cast<std::uint32_t>(color);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16), alpha};
}

TSWFRGBRec ColorToSWFRGB(std::uint32_t value) noexcept {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16)};
}

// Checks both the 64-bit multiplication and the 32-bit result, so an oversized coordinate throws
// instead of wrapping.
std::int32_t ToTwips(std::int64_t value, int unitsFactor) {
  std::int64_t twips = 0;
  if (__builtin_mul_overflow(value, std::int64_t{unitsFactor}, &twips) || twips < INT32_MIN || twips > INT32_MAX) {
    throw SwfError("coordinate " + std::to_string(value) + (unitsFactor == 1 ? "" : " x " + std::to_string(unitsFactor)) +
                   " is too large in twips");
  }
  return static_cast<std::int32_t>(twips);
}

TSWFRectRec RectToSWFRect(const TRect& rect, bool toTwips) {
  // Sorts each pair of edges, so a rectangle with Left 10 and Right 2 gives Xmin 2 and Xmax 10.
  TSWFRectRec r{std::min(rect.Left, rect.Right), std::max(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom),
                std::max(rect.Top, rect.Bottom)};
  if (toTwips) r = {ToTwips(r.Xmin), ToTwips(r.Xmax), ToTwips(r.Ymin), ToTwips(r.Ymax)};
  return r;
}

TSWFMatrixRec SWFMatrix(bool hasScale, bool hasSkew, std::int32_t scaleX, std::int32_t scaleY, std::int32_t skewX,
                        std::int32_t skewY, std::int32_t translateX, std::int32_t translateY) noexcept {
  return {hasScale, hasSkew, scaleX, scaleY, skewX, skewY, translateX, translateY};
}

}  // namespace swf
