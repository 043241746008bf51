// The description fade: the lines reach full opacity after a quarter of the frames (at most one
// second), hold, and fade out to nothing by the last frame, where they are removed.
#include "description_effects.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/numbers.h"
#include "swf/flash_movie.h"
#include "swf/flash_text.h"

namespace glyphra {
namespace {

using platform::RoundToInt;

// The alpha multiplier (0 to 256) in frame i of n with fades of r frames.
std::int32_t AlphaAt(std::int32_t i, std::int32_t n, std::int32_t r) {
  const double share = std::min({1.0, static_cast<double>(i) / r, static_cast<double>(n - i) / r});
  return RoundToInt(256.0 * share);
}

}  // namespace

bool CheckDescriptionEffect(const tagTxtEffect& effect) noexcept {
  if (!effect.Movie || effect.LastLine < 0 || effect.LastLine >= kTxtEffectLines) return false;
  for (std::int32_t k = 0; k <= effect.LastLine; ++k) {
    if (!effect.Lines[k]) return false;
  }
  return effect.FrameCount >= 1 && effect.FrameCount <= std::numeric_limits<std::uint16_t>::max() &&
         effect.Depth >= 1 && effect.Depth <= std::numeric_limits<std::uint16_t>::max() - effect.LastLine;
}

void FadeDescription(const tagTxtEffect& effect) {
  swf::TFlashMovie& movie = *effect.Movie;
  const std::int32_t n = effect.FrameCount;
  const std::int32_t second = std::max(1, RoundToInt(movie.GetFrameRate()));
  const std::int32_t r = std::clamp(n / 4, 1, second);
  const auto depthOf = [&](std::int32_t k) { return static_cast<std::uint16_t>(effect.Depth + k); };
  std::int32_t previousAlpha = -1;
  for (std::int32_t i = 1; i <= n; ++i) {
    // The last frame only removes the lines, unless it is also the first.
    const std::int32_t alpha = AlphaAt(i, n, r);
    const bool place = i == 1 || (i < n && alpha != previousAlpha);
    for (std::int32_t k = 0; place && k <= effect.LastLine; ++k) {
      swf::TFlashPlaceObject& placement = movie.PlaceObject(i == 1 ? effect.Lines[k] : nullptr, depthOf(k));
      if (i > 1) placement.SetMove(true);
      swf::TSWFColorTransform& transform = placement.GetColorTransform();
      transform.SetMultR(256);
      transform.SetMultG(256);
      transform.SetMultB(256);
      transform.SetMultA(alpha);
    }
    previousAlpha = alpha;
    if (i == n) {
      for (std::int32_t k = 0; k <= effect.LastLine; ++k) movie.RemoveObject(depthOf(k));
    }
    movie.ShowFrame(1);
  }
}

namespace {

constexpr std::array<TDescriptionEffectEntry, 1> kDescriptionEffects{{{u"Fade", &FadeDescription}}};

}  // namespace

const TDescriptionEffectEntry* FindDescriptionEffect(std::u16string_view name) noexcept {
  for (const TDescriptionEffectEntry& entry : kDescriptionEffects) {
    if (entry.Name == name) return &entry;
  }
  return nullptr;
}

}  // namespace glyphra
