#pragma once
// SWF tag codes (versions 1 to 7), in one place for the factory, the reader and every tag class.

#include <cstdint>

namespace swf {

inline constexpr std::uint16_t kTagEnd = 0;
inline constexpr std::uint16_t kTagShowFrame = 1;
inline constexpr std::uint16_t kTagDefineShape = 2;
inline constexpr std::uint16_t kTagPlaceObject = 4;
inline constexpr std::uint16_t kTagRemoveObject = 5;
inline constexpr std::uint16_t kTagDefineBits = 6;
inline constexpr std::uint16_t kTagDefineButton = 7;
inline constexpr std::uint16_t kTagJPEGTables = 8;
inline constexpr std::uint16_t kTagSetBackgroundColor = 9;
inline constexpr std::uint16_t kTagDefineFont = 10;
inline constexpr std::uint16_t kTagDefineText = 11;
inline constexpr std::uint16_t kTagDoAction = 12;
inline constexpr std::uint16_t kTagDefineFontInfo = 13;
inline constexpr std::uint16_t kTagDefineSound = 14;
inline constexpr std::uint16_t kTagStartSound = 15;
inline constexpr std::uint16_t kTagDefineButtonSound = 17;
inline constexpr std::uint16_t kTagSoundStreamHead = 18;
inline constexpr std::uint16_t kTagSoundStreamBlock = 19;
inline constexpr std::uint16_t kTagDefineBitsLossless = 20;
inline constexpr std::uint16_t kTagDefineBitsJPEG2 = 21;
inline constexpr std::uint16_t kTagDefineShape2 = 22;
inline constexpr std::uint16_t kTagDefineButtonCxform = 23;
inline constexpr std::uint16_t kTagProtect = 24;
inline constexpr std::uint16_t kTagPlaceObject2 = 26;
inline constexpr std::uint16_t kTagRemoveObject2 = 28;
inline constexpr std::uint16_t kTagDefineShape3 = 32;
inline constexpr std::uint16_t kTagDefineText2 = 33;
inline constexpr std::uint16_t kTagDefineButton2 = 34;
inline constexpr std::uint16_t kTagDefineBitsJPEG3 = 35;
inline constexpr std::uint16_t kTagDefineBitsLossless2 = 36;
inline constexpr std::uint16_t kTagDefineEditText = 37;
inline constexpr std::uint16_t kTagDefineSprite = 39;
inline constexpr std::uint16_t kTagFrameLabel = 43;
inline constexpr std::uint16_t kTagSoundStreamHead2 = 45;
inline constexpr std::uint16_t kTagDefineMorphShape = 46;
inline constexpr std::uint16_t kTagDefineFont2 = 48;
inline constexpr std::uint16_t kTagExportAssets = 56;
inline constexpr std::uint16_t kTagImportAssets = 57;
inline constexpr std::uint16_t kTagEnableDebugger = 58;
inline constexpr std::uint16_t kTagDoInitAction = 59;
inline constexpr std::uint16_t kTagDefineVideoStream = 60;
inline constexpr std::uint16_t kTagVideoFrame = 61;
inline constexpr std::uint16_t kTagDefineFontInfo2 = 62;
inline constexpr std::uint16_t kTagEnableDebugger2 = 64;
inline constexpr std::uint16_t kTagScriptLimits = 65;
inline constexpr std::uint16_t kTagSetTabIndex = 66;
// Not a SWF tag: the code of a new tag object before its class sets its own, and of error tags.
inline constexpr std::uint16_t kTagError = 240;

// The largest code a tag header can hold (10 bits).
inline constexpr std::uint16_t kMaxTagCode = 1023;

// Tags whose header is always the long form, whatever their body length.
constexpr bool ForcesLongHeader(std::uint16_t code) noexcept {
  return code == kTagDefineBitsLossless || code == kTagDefineBitsLossless2 || code == kTagDefineVideoStream;
}

// Tags that define a character and hold its id in their first two body bytes.
constexpr bool IsDefiningTagCode(std::uint16_t code) noexcept {
  switch (code) {
    case kTagDefineShape: case kTagDefineShape2: case kTagDefineShape3:
    case kTagDefineBits: case kTagDefineBitsLossless: case kTagDefineBitsJPEG2: case kTagDefineBitsJPEG3:
    case kTagDefineBitsLossless2:
    case kTagDefineButton: case kTagDefineButton2:
    case kTagDefineFont: case kTagDefineFont2:
    case kTagDefineText: case kTagDefineText2:
    case kTagDefineSound: case kTagDefineEditText: case kTagDefineSprite: case kTagDefineMorphShape:
    case kTagDefineVideoStream:
      return true;
    default:
      return false;
  }
}

}  // namespace swf
