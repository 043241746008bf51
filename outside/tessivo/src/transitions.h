#pragma once
// The transition table and the effects behind the flat interface. The effects throw what the
// movie throws; the flat interface checks the record first and catches at the border.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/transition_records.h"

namespace tessivo {

// The highest depth above the base depth a transition may use.
inline constexpr std::int32_t kDepthBand = 20;

// One transition: adds effect.FrameCount frames to effect.Movie. Expects a record that passed
// CheckSwitchEffect.
using TTransitionEffect = void (*)(const tagSwitchEffect& effect);

// One entry of the transition table.
struct TTransition {
  std::u16string_view Name;
  std::u16string_view Caption;
  std::u16string_view Description;
  TTransitionEffect Effect;
  std::int32_t EffectData;
};

// The table, in the order the main program lists it (static storage, never changes).
std::span<const TTransition> TransitionTable() noexcept;

// The entry whose name equals name exactly, or null.
const TTransition* FindTransition(std::u16string_view name) noexcept;

// Whether the record can be built: a movie and an incoming visual, 1 to 65535 frames, a base depth
// from 1 with its band inside 16 bits, area and picture of at least one pixel, and for a still
// incoming photo a positive, finite scale.
bool CheckSwitchEffect(const tagSwitchEffect& effect) noexcept;

void Fade(const tagSwitchEffect& effect);
void Slide(const tagSwitchEffect& effect);
void Wipe(const tagSwitchEffect& effect);
void Zoom(const tagSwitchEffect& effect);

}  // namespace tessivo
