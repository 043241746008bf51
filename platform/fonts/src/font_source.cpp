/*
 * Does the font arithmetic that needs no font engine: rounding 16.16 values, turning a requested
 * height into an em height, and measuring text through the virtual CharWidths and Metrics.
 */
#include "fonts/font_source.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/numbers.h"

namespace fonts {

std::int32_t FixedToNearestInt(Fixed value) noexcept {
  const std::int32_t whole = value >> 16;  // floor
  // Counted up from the floor, also for negatives: -1.5 gives whole -2 and fraction 0x8000, so it
  // stays -2.
  const std::int32_t fraction = value & 0xFFFF;
  if (fraction > 0x8000) return whole + 1;
  if (fraction == 0x8000) return whole + (whole & 1);
  return whole;
}

std::int32_t EmHeightFor(std::int32_t height, std::int32_t unitsPerEm, std::int32_t cellUnits) {
  constexpr std::int32_t kDefaultCellHeight = 16;
  std::int64_t em = 0;
  if (height < 0) {
    // Widened before negating, because INT32_MIN has no positive 32-bit counterpart.
    em = -static_cast<std::int64_t>(height);
  } else {
    const std::int64_t cell = height == 0 ? kDefaultCellHeight : height;
    if (cell > kMaxEmHeight * 4) throw std::invalid_argument("font height " + std::to_string(height) + " is too large");
    if (cellUnits <= 0) cellUnits = unitsPerEm;
    // A cell of 16 with 1000 units per em and 1200 cell units gives 13.
    em = platform::RoundToInt(static_cast<double>(cell) * unitsPerEm / cellUnits);
  }
  if (em > kMaxEmHeight) throw std::invalid_argument("font height " + std::to_string(height) + " is too large");
  return static_cast<std::int32_t>(em < 1 ? 1 : em);
}

TextSize Font::TextExtent(std::u16string_view text) const {
  TextSize size;
  std::int64_t width = 0;
  // A surrogate pair is measured as two separate units.
  for (const char16_t unit : text) width += CharWidths(unit).Advance();
  size.Width = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
  size.Height = Metrics().Height;
  return size;
}

}  // namespace fonts
