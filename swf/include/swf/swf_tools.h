#pragma once
// Numeric helpers of the SWF records: bit counts, fixed-point conversions, colour packing.

#include <cstdint>
#include <initializer_list>

#include "swf/swf_records.h"

namespace swf {

// Bits needed for an unsigned value: 0 for 0, else the smallest n with value < 2^n. Values of
// 2^31 and more do not fit any SWF bit field and throw SwfError.
int GetBitsCount(std::uint32_t value);
// 0 for 0, else GetBitsCount(|value|) + extra; callers pass extra = 1 for the sign bit.
int GetBitsCountSigned(std::int32_t value, int extra);

// The width of a group of signed fields that share one count field holding at most maxCount: the
// writer's rule GetBitsCountSigned(MaxAbs(values), 1). Beyond that rule's limits (a value of
// exactly -2^k needs one bit less than the rule gives) the narrowest two's complement width is
// used when it fits, so every value a reader can read can be written back; values that fit no
// width up to maxCount throw SwfError.
int SignedFieldWidth(std::initializer_list<std::int32_t> values, int maxCount);

std::uint32_t MaxAbs(std::int32_t a, std::int32_t b) noexcept;
std::uint32_t MaxAbs(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept;

// True when bit n - 1 (n = 1 is the lowest) of a 16-bit value is set.
bool CheckBit(std::uint16_t value, int n) noexcept;

// Twips per pixel: coordinates given to a pixel movie are multiplied by this into twips.
inline constexpr int kTwipsPerPixel = 20;
// value x unitsFactor as twips (the factor is kTwipsPerPixel for pixels, 1 for a value already in
// twips); throws SwfError when the result leaves the 32-bit range of the SWF fields.
std::int32_t ToTwips(std::int64_t value, int unitsFactor = kTwipsPerPixel);

// 8.8 fixed point: high byte + low byte / 256.
float Fixed88ToSingle(std::uint16_t value) noexcept;
// Truncated integer part in the high byte plus the fraction times 256 rounded (halves to even);
// throws SwfError for values outside 0 to 255.99.
std::uint16_t SingleToFixed88(float value);
// value * 65536 truncated toward zero; throws SwfError outside the 16.16 range.
std::int32_t SingleToFixed1616(float value);

TSWFRGBRec SWFRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;
TSWFRGBARec SWFRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) noexcept;
// From 0x00BBGGRR; a system colour (negative, index in the low byte) is first resolved to the
// standard Windows colour of that index.
TSWFRGBARec ColorToSWFRGBA(TColor color, std::uint8_t alpha) noexcept;
// The three low bytes of 0x00BBGGRR as they stand.
TSWFRGBRec ColorToSWFRGB(std::uint32_t value) noexcept;
// Each axis sorted; converted by ToTwips with toTwips (throws SwfError when that leaves the 32-bit range).
TSWFRectRec RectToSWFRect(const TRect& rect, bool toTwips);
TSWFMatrixRec SWFMatrix(bool hasScale, bool hasSkew, std::int32_t scaleX, std::int32_t scaleY, std::int32_t skewX,
                        std::int32_t skewY, std::int32_t translateX, std::int32_t translateY) noexcept;

}  // namespace swf
