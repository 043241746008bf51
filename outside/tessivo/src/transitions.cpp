// The four transitions. Each draws the incoming photo over the outgoing one, which the export job
// leaves standing below the band for the whole transition, and ends with the incoming photo at
// the base depth where the job places a photo without transition (the "cut").
#include "transitions.h"

#include <array>
#include <cmath>
#include <limits>

#include "platform/numbers.h"
#include "swf/flash_movie.h"

namespace tessivo {
namespace {

using platform::RoundToInt;

// Where and how large the job places the incoming photo without transition: a still photo scaled
// to the area's width at the origin, a moving one unscaled and centred (its motion starts there).
struct Cut {
  std::int32_t x, y;
  double scale;
  // The photo's size on the stage at that scale, in pixels.
  double width, height;
};

Cut CutOf(const tagSwitchEffect& effect) {
  if (effect.IncomingStill == 1) {
    const double scale = effect.Scale;
    return {0, 0, scale, effect.ImageWidth * scale, effect.ImageHeight * scale};
  }
  return {RoundToInt((static_cast<double>(effect.AreaWidth) - effect.ImageWidth) / 2.0),
          RoundToInt((static_cast<double>(effect.AreaHeight) - effect.ImageHeight) / 2.0), 1.0,
          static_cast<double>(effect.ImageWidth), static_cast<double>(effect.ImageHeight)};
}

std::uint16_t BaseDepth(const tagSwitchEffect& effect) { return static_cast<std::uint16_t>(effect.Depth); }

// The share of the transition done in frame i of n (1 in the last).
double Progress(std::int32_t i, std::int32_t n) { return static_cast<double>(i) / static_cast<double>(n); }

// Frame 1 places the visual anew; later frames move what stands at the depth.
swf::TFlashPlaceObject& PlaceOrMove(const tagSwitchEffect& effect, swf::TFlashVisualObject* visual,
                                    std::uint16_t depth, std::int32_t frame) {
  if (frame == 1) return effect.Movie->PlaceObject(visual, depth);
  swf::TFlashPlaceObject& placement = effect.Movie->PlaceObject(nullptr, depth);
  placement.SetMove(true);
  return placement;
}

// Places the incoming photo as the cut puts it. The move flag goes first when used, so that a
// translation to (0, 0) is still written.
void PlaceCut(swf::TFlashPlaceObject& placement, const Cut& cut) {
  if (cut.scale != 1.0) placement.SetScale(static_cast<float>(cut.scale), static_cast<float>(cut.scale));
  placement.SetTranslate(cut.x, cut.y);
}

// The last frame: what the transition used is removed, the incoming photo stands at the base depth
// as the cut puts it.
void FinishAtCut(const tagSwitchEffect& effect, std::span<const std::uint16_t> usedDepths) {
  for (const std::uint16_t depth : usedDepths) effect.Movie->RemoveObject(depth);
  PlaceCut(effect.Movie->PlaceObject(effect.IncomingVisual, BaseDepth(effect)), CutOf(effect));
  effect.Movie->ShowFrame(1);
}

// The incoming photo alone at the base depth: shape(placement, share done, first frame) sets how
// it stands in each frame before the last, which is the cut.
template <class Shape>
void AnimateIncoming(const tagSwitchEffect& effect, Shape shape) {
  const std::int32_t n = effect.FrameCount;
  for (std::int32_t i = 1; i < n; ++i) {
    shape(PlaceOrMove(effect, effect.IncomingVisual, BaseDepth(effect), i), Progress(i, n), i == 1);
    effect.Movie->ShowFrame(1);
  }
  const std::array<std::uint16_t, 1> used{BaseDepth(effect)};
  FinishAtCut(effect, n > 1 ? std::span<const std::uint16_t>(used) : std::span<const std::uint16_t>());
}

}  // namespace

bool CheckSwitchEffect(const tagSwitchEffect& effect) noexcept {
  constexpr std::int32_t kMaxDepth = std::numeric_limits<std::uint16_t>::max() - kDepthBand;
  if (!effect.Movie || !effect.IncomingVisual) return false;
  if (effect.FrameCount < 1 || effect.FrameCount > std::numeric_limits<std::uint16_t>::max()) return false;
  if (effect.Depth < 1 || effect.Depth > kMaxDepth) return false;
  if (effect.AreaWidth < 1 || effect.AreaHeight < 1 || effect.ImageWidth < 1 || effect.ImageHeight < 1) return false;
  if (effect.IncomingStill == 1 && !(std::isfinite(effect.Scale) && effect.Scale > 0.0f)) return false;
  return true;
}

// The incoming photo at the cut's place grows more opaque frame by frame.
void Fade(const tagSwitchEffect& effect) {
  const Cut cut = CutOf(effect);
  AnimateIncoming(effect, [&](swf::TFlashPlaceObject& placement, double share, bool first) {
    if (first) PlaceCut(placement, cut);
    swf::TSWFColorTransform& transform = placement.GetColorTransform();
    transform.SetMultR(256);
    transform.SetMultG(256);
    transform.SetMultB(256);
    transform.SetMultA(RoundToInt(256.0 * share));
  });
}

// The incoming photo slides in from the right over the outgoing one.
void Slide(const tagSwitchEffect& effect) {
  const Cut cut = CutOf(effect);
  AnimateIncoming(effect, [&](swf::TFlashPlaceObject& placement, double share, bool) {
    if (cut.scale != 1.0) placement.SetScale(static_cast<float>(cut.scale), static_cast<float>(cut.scale));
    placement.SetTranslate(cut.x + RoundToInt(effect.AreaWidth * (1.0 - share)), cut.y);
  });
}

// A mask at the base depth grows from the area's left edge to its full width and uncovers the
// incoming photo one depth above it.
void Wipe(const tagSwitchEffect& effect) {
  const Cut cut = CutOf(effect);
  const std::int32_t n = effect.FrameCount;
  const std::uint16_t maskDepth = BaseDepth(effect);
  const auto photoDepth = static_cast<std::uint16_t>(maskDepth + 1);
  if (n > 1) {
    swf::TFlashShape& mask = effect.Movie->AddRectangle(0, 0, effect.AreaWidth, effect.AreaHeight);
    mask.SetSolidColor(0, 0, 0, 255);
    for (std::int32_t i = 1; i < n; ++i) {
      swf::TFlashPlaceObject& placement = PlaceOrMove(effect, &mask, maskDepth, i);
      if (i == 1) placement.SetClipDepth(photoDepth);
      placement.SetScale(static_cast<float>(Progress(i, n)), 1.0f);
      if (i == 1) PlaceCut(effect.Movie->PlaceObject(effect.IncomingVisual, photoDepth), cut);
      effect.Movie->ShowFrame(1);
    }
  }
  const std::array<std::uint16_t, 2> used{maskDepth, photoDepth};
  FinishAtCut(effect, n > 1 ? std::span<const std::uint16_t>(used) : std::span<const std::uint16_t>());
}

// The incoming photo grows from the centre of its place to its full size.
void Zoom(const tagSwitchEffect& effect) {
  const Cut cut = CutOf(effect);
  const double centreX = cut.x + cut.width / 2.0, centreY = cut.y + cut.height / 2.0;
  AnimateIncoming(effect, [&](swf::TFlashPlaceObject& placement, double share, bool) {
    placement.SetScale(static_cast<float>(cut.scale * share), static_cast<float>(cut.scale * share));
    placement.SetTranslate(RoundToInt(centreX - cut.width * share / 2.0),
                           RoundToInt(centreY - cut.height * share / 2.0));
  });
}

namespace {

constexpr std::array<TTransition, 4> kTransitionTable{{
    {u"Fade", u"Fade", u"The new photo fades in over the old one.", &Fade, 1},
    {u"Slide", u"Slide", u"The new photo slides in from the right.", &Slide, 2},
    {u"Wipe", u"Wipe", u"The new photo is uncovered from left to right.", &Wipe, 3},
    {u"Zoom", u"Zoom", u"The new photo grows from the centre.", &Zoom, 4},
}};

}  // namespace

std::span<const TTransition> TransitionTable() noexcept { return kTransitionTable; }

const TTransition* FindTransition(std::u16string_view name) noexcept {
  for (const TTransition& entry : kTransitionTable) {
    if (entry.Name == name) return &entry;
  }
  return nullptr;
}

}  // namespace tessivo
