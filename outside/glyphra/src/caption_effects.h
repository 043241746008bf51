#pragma once
// The caption effects behind DoFTxtEffect: each makes a sprite of exactly the record's frames
// holding the caption with its top-left corner at (0, 0), animates it, and stops it in its last
// frame with the caption standing still. The effects throw what the movie throws; the flat
// interface checks the record first and catches at the border.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/text_effect_records.h"

namespace swf {
class TFlashSprite;
}

namespace glyphra {

// Font sizes a caption may ask for, in pixels (the font's size must fit 16 bits in twips).
inline constexpr std::int32_t kMaxFontSize = 3000;

using TCaptionEffect = swf::TFlashSprite& (*)(const tagFTxtEffect& effect);

struct TCaptionEffectEntry {
  std::u16string_view Name;
  std::u16string_view Caption;
  TCaptionEffect Effect;
};

// The table, in the order the caption dialog lists it (static storage, never changes).
std::span<const TCaptionEffectEntry> CaptionEffectTable() noexcept;
// The entry whose name equals name exactly, or null.
const TCaptionEffectEntry* FindCaptionEffect(std::u16string_view name) noexcept;

// Whether the record can be built: a movie, 1 to 65535 frames, a font size of 1 to kMaxFontSize.
bool CheckCaptionEffect(const tagFTxtEffect& effect) noexcept;

// The caption without animation, for an empty or unknown effect name.
swf::TFlashSprite& StillCaption(const tagFTxtEffect& effect);
swf::TFlashSprite& FadeCaption(const tagFTxtEffect& effect);
swf::TFlashSprite& FlyInCaption(const tagFTxtEffect& effect);
swf::TFlashSprite& ZoomInCaption(const tagFTxtEffect& effect);
swf::TFlashSprite& TypewriterCaption(const tagFTxtEffect& effect);

}  // namespace glyphra
