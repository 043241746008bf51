#pragma once
// The effect table and the four effects behind the flat interface. The effects throw what the
// movie throws; the flat interface catches it.

#include <span>
#include <string_view>

#include "kinemo/kinemo.h"

namespace kinemo {

// One effect: adds its placements and frames to params.Movie, then writes the result. Expects
// non-null handles and a depth of 16 bits (checked by the caller). Exceptions of the movie pass;
// the result is then untouched.
using TKinemoEffect = void (*)(const TMotionEffectParams& params, TMotionEffectResult& result);

// One entry of the effect table.
struct TKinemo {
  std::u16string_view Name;
  TKinemoEffect Effect;
  std::u16string_view Caption;
};

// The table, in the order the callers list it (static storage, never changes).
std::span<const TKinemo> KinemoTable() noexcept;

// The first entry whose name equals name exactly, or null.
const TKinemo* FindKinemo(std::u16string_view name) noexcept;

void MoveLeftToRight(const TMotionEffectParams& params, TMotionEffectResult& result);
void MoveRightToLeft(const TMotionEffectParams& params, TMotionEffectResult& result);
void MoveTopToBottom(const TMotionEffectParams& params, TMotionEffectResult& result);
void MoveBottomToTop(const TMotionEffectParams& params, TMotionEffectResult& result);

}  // namespace kinemo
