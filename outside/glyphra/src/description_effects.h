#pragma once
// The description effect behind DoGlyphra: the photo's description lines, already texts of the
// caption movie, faded in and out over the record's frames.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/text_effect_records.h"

namespace glyphra {

using TDescriptionEffect = void (*)(const tagTxtEffect& effect);

struct TDescriptionEffectEntry {
  std::u16string_view Name;
  TDescriptionEffect Effect;
};

// The entry whose name equals name exactly, or null.
const TDescriptionEffectEntry* FindDescriptionEffect(std::u16string_view name) noexcept;

// Whether the record can be built: a movie, LastLine from 0 to 9 with every line up to it given,
// 1 to 65535 frames, and depths Depth to Depth + LastLine from 1 inside 16 bits.
bool CheckDescriptionEffect(const tagTxtEffect& effect) noexcept;

// Places the lines at Depth, Depth + 1, ... in the first frame, fades them in and out and removes
// them in the last of the record's frames.
void FadeDescription(const tagTxtEffect& effect);

}  // namespace glyphra
