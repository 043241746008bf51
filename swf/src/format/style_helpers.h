#pragma once
// Helpers shared by the plain and the morph styles: the fill kinds of the type bytes, making a
// style of the class for a type, the slots of gradient records, and the class check of the
// Assign operations of styles and records.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "swf/shape_tags.h"
#include "swf/swf_error.h"

namespace swf {

enum class FillKind { Solid, Gradient, Bitmap, None };

constexpr FillKind FillKindOf(std::uint8_t type) noexcept {
  if (type == kFillSolid) return FillKind::Solid;
  if (type == kFillLinearGradient || type == kFillRadialGradient) return FillKind::Gradient;
  if (type >= kFillRepeatingBitmap && type <= kFillClippedBitmapHard) return FillKind::Bitmap;
  return FillKind::None;
}

// A style about to be written must carry a type byte of its own class.
inline void CheckFillType(std::uint8_t type, FillKind kind) {
  if (FillKindOf(type) != kind) {
    throw SwfError("fill style type " + std::to_string(type) + " does not belong to its style class");
  }
}

// A new style of the class for the type byte, with that type; SwfError for a type without one.
template <class Base, class Solid, class Gradient, class Bitmap>
std::unique_ptr<Base> MakeFillStyle(std::uint8_t type) {
  std::unique_ptr<Base> style;
  switch (FillKindOf(type)) {
    case FillKind::Solid:
      style = std::make_unique<Solid>();
      break;
    case FillKind::Gradient:
      style = std::make_unique<Gradient>();
      break;
    case FillKind::Bitmap:
      style = std::make_unique<Bitmap>();
      break;
    case FillKind::None:
      throw SwfError("unknown fill style type " + std::to_string(type));
  }
  style->FillStyleType = type;
  return style;
}

// The slot of gradient record index (1 to 8); std::out_of_range for another index.
inline std::size_t GradientSlot(int index) {
  if (index < 1 || index > kMaxGradientRecords) throw std::out_of_range("gradient record " + std::to_string(index));
  return static_cast<std::size_t>(index - 1);
}

inline void CheckGradientCount(int count) {
  if (count < 0 || count > kMaxGradientRecords) throw SwfError("gradient of " + std::to_string(count) + " records");
}

// When the writer clears the index flags of a style change: a DefineShape in a record without new
// styles while the current index width is 0, a morph shape in every record while the shape has no
// styles of that kind.
enum class TStyleFlagClearing { ZeroWidthWithoutNewStyles, NoStyles };

// Checks that the style indices of records read fit the widths the writer computes from the style
// counts (GetBitsCount of the count, changed by each record with new styles), so that what was read
// can be written again; an index beyond them refers to no style. SwfError otherwise.
void CheckStyleIndexWidths(const TSWFShapeRecords& records, std::size_t fillCount, std::size_t lineCount,
                           TStyleFlagClearing clearing);

}  // namespace swf
