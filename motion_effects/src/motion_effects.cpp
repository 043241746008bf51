// The four motion effects: the picture starts near the centre of the area and slides, frame by
// frame, until one of its edges meets the same edge of the area.
#include "motion_effects.h"

#include <array>
#include <cstdint>

#include "platform/numbers.h"
#include "swf/flash_movie.h"

namespace kinemo {
namespace {

using platform::RoundToInt;

// Where the picture ends: at 0 on its axis (the start of the area) or at area minus picture.
enum class Edge { Left, Right, Top, Bottom };

// round((1 - i / n) * span / 2) towards the start, round((1 + i / n) * span / 2) towards the end:
// i / n first, then the product, then the halving, then one rounding (halves to even).
std::int32_t SlidingPosition(std::int64_t span, std::int32_t i, std::int32_t n, bool towardEnd) {
  const double progress = static_cast<double>(i) / static_cast<double>(n);
  const double factor = towardEnd ? 1.0 + progress : 1.0 - progress;
  return RoundToInt(factor * static_cast<double>(span) / 2.0);
}

std::int32_t CentredPosition(std::int64_t span) { return RoundToInt(static_cast<double>(span) / 2.0); }

struct Position {
  std::int32_t x, y;
};

// Area minus picture on both axes, in 64 bits so that no size pair overflows.
struct Spans {
  std::int64_t x, y;
};

Position PositionAt(Edge edge, Spans spans, std::int32_t i, std::int32_t n) {
  switch (edge) {
    case Edge::Left: return {SlidingPosition(spans.x, i, n, false), CentredPosition(spans.y)};
    case Edge::Right: return {SlidingPosition(spans.x, i, n, true), CentredPosition(spans.y)};
    case Edge::Top: return {CentredPosition(spans.x), SlidingPosition(spans.y, i, n, false)};
    case Edge::Bottom: return {CentredPosition(spans.x), SlidingPosition(spans.y, i, n, true)};
  }
  return {0, 0};
}

// The last frame's position, written also when the effect shows no frame.
Position FinalPosition(Edge edge, Spans spans) {
  switch (edge) {
    case Edge::Left: return {0, CentredPosition(spans.y)};
    case Edge::Right: return {RoundToInt(static_cast<double>(spans.x)), CentredPosition(spans.y)};
    case Edge::Top: return {CentredPosition(spans.x), 0};
    case Edge::Bottom: return {CentredPosition(spans.x), RoundToInt(static_cast<double>(spans.y))};
  }
  return {0, 0};
}

void Slide(Edge edge, const TMotionEffectParams& params, TMotionEffectResult& result) {
  const Spans spans{static_cast<std::int64_t>(params.StageWidth) - params.ImageWidth,
                    static_cast<std::int64_t>(params.StageHeight) - params.ImageHeight};
  const auto depth = static_cast<std::uint16_t>(params.Depth);
  const std::int32_t n = params.FrameCount;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Position at = PositionAt(edge, spans, i, n);
    swf::TFlashPlaceObject& placement = params.Movie->PlaceObject(params.Visual, depth);
    // Frame 1 places the picture anew, later frames move it. The move flag goes first: a moved
    // placement always stores its translation, so a move to (0, 0) is not lost.
    if (i > 1) placement.SetMove(true);
    placement.SetTranslate(at.x, at.y);
    params.Movie->ShowFrame(1);
  }
  const Position last = FinalPosition(edge, spans);
  result.X = last.x;
  result.Y = last.y;
  result.Scale = 1.0f;
}

constexpr std::array<TKinemo, 4> kKinemoTable{{
    {u"Left to Right", &MoveLeftToRight, u"Left to Right"},
    {u"Right to Left", &MoveRightToLeft, u"Right to Left"},
    {u"Top to Bottom", &MoveTopToBottom, u"Top to Bottom"},
    {u"Bottom to Top", &MoveBottomToTop, u"Bottom to Top"},
}};

}  // namespace

std::span<const TKinemo> KinemoTable() noexcept { return kKinemoTable; }

const TKinemo* FindKinemo(std::u16string_view name) noexcept {
  for (const TKinemo& entry : kKinemoTable) {
    if (entry.Name == name) return &entry;
  }
  return nullptr;
}

void MoveLeftToRight(const TMotionEffectParams& params, TMotionEffectResult& result) {
  Slide(Edge::Left, params, result);
}
void MoveRightToLeft(const TMotionEffectParams& params, TMotionEffectResult& result) {
  Slide(Edge::Right, params, result);
}
void MoveTopToBottom(const TMotionEffectParams& params, TMotionEffectResult& result) {
  Slide(Edge::Top, params, result);
}
void MoveBottomToTop(const TMotionEffectParams& params, TMotionEffectResult& result) {
  Slide(Edge::Bottom, params, result);
}

}  // namespace kinemo
