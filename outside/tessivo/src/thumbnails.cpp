// Thumbnails drawn into plain pixel arrays: the outgoing and incoming photos as two flat colours,
// the effect half done between them (the fade as a gradient from one to the other), a white mark
// that shows the direction of movement and a dark frame.
#include "thumbnails.h"

#include <array>
#include <vector>

#include "transitions.h"

namespace tessivo {
namespace {

constexpr std::uint32_t kOutgoing = 0xFFE8A040;  // warm orange
constexpr std::uint32_t kIncoming = 0xFF3C78D8;  // blue
constexpr std::uint32_t kMark = 0xFFFFFFFF;
constexpr std::uint32_t kFrame = 0xFF404040;

using Pixels = std::vector<std::uint32_t>;

class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kThumbnailWidth) * kThumbnailHeight, kOutgoing) {}

  void Fill(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t colour) {
    for (std::int32_t y = std::max(top, 0); y < std::min(bottom, kThumbnailHeight); ++y) {
      for (std::int32_t x = std::max(left, 0); x < std::min(right, kThumbnailWidth); ++x) At(x, y) = colour;
    }
  }
  // Each column a mix from its colour at the left edge to colour at the right edge.
  void Gradient(std::uint32_t colour) {
    for (std::int32_t x = 0; x < kThumbnailWidth; ++x) {
      const std::uint32_t share = static_cast<std::uint32_t>(x * 256 / (kThumbnailWidth - 1));
      for (std::int32_t y = 0; y < kThumbnailHeight; ++y) {
        std::uint32_t& pixel = At(x, y);
        std::uint32_t mixed = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
          const std::uint32_t a = (pixel >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
          mixed |= ((a * (256 - share) + b * share) / 256) << shift;
        }
        pixel = mixed;
      }
    }
  }
  // A chevron of two-pixel strokes with its point at (x, y), opening to the right (pointing left)
  // or to the left.
  void Chevron(std::int32_t x, std::int32_t y, std::int32_t size, bool pointsLeft) {
    for (std::int32_t d = 0; d <= size; ++d) {
      const std::int32_t px = pointsLeft ? x + d : x - d;
      Fill(px, y - d, px + 2, y - d + 2, kMark);
      Fill(px, y + d - 1, px + 2, y + d + 1, kMark);
    }
  }
  void Border() {
    Fill(0, 0, kThumbnailWidth, 1, kFrame);
    Fill(0, kThumbnailHeight - 1, kThumbnailWidth, kThumbnailHeight, kFrame);
    Fill(0, 0, 1, kThumbnailHeight, kFrame);
    Fill(kThumbnailWidth - 1, 0, kThumbnailWidth, kThumbnailHeight, kFrame);
  }
  Pixels Take() { return std::move(pixels_); }

 private:
  std::uint32_t& At(std::int32_t x, std::int32_t y) {
    return pixels_[static_cast<std::size_t>(y) * kThumbnailWidth + static_cast<std::size_t>(x)];
  }
  Pixels pixels_;
};

constexpr std::int32_t kMidX = kThumbnailWidth / 2, kMidY = kThumbnailHeight / 2;

Pixels DrawFade() {
  Canvas canvas;
  canvas.Gradient(kIncoming);
  canvas.Border();
  return canvas.Take();
}

Pixels DrawSlide() {
  Canvas canvas;
  canvas.Fill(kMidX, 0, kThumbnailWidth, kThumbnailHeight, kIncoming);
  canvas.Chevron(kMidX + 12, kMidY, 10, true);
  canvas.Border();
  return canvas.Take();
}

Pixels DrawWipe() {
  Canvas canvas;
  canvas.Fill(0, 0, kMidX, kThumbnailHeight, kIncoming);
  canvas.Fill(kMidX - 1, 0, kMidX + 1, kThumbnailHeight, kMark);
  canvas.Chevron(kMidX - 6, kMidY, 8, false);
  canvas.Border();
  return canvas.Take();
}

Pixels DrawZoom() {
  Canvas canvas;
  canvas.Fill(kMidX - kThumbnailWidth / 4, kMidY - kThumbnailHeight / 4, kMidX + kThumbnailWidth / 4,
              kMidY + kThumbnailHeight / 4, kIncoming);
  // Corner marks pointing outwards, as the photo grows.
  for (const auto& [sx, sy] : std::array<std::pair<int, int>, 4>{{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}}) {
    const std::int32_t cx = kMidX + sx * (kThumbnailWidth / 4 + 4), cy = kMidY + sy * (kThumbnailHeight / 4 + 4);
    canvas.Fill(std::min(cx, cx + sx * 6), cy - (sy < 0 ? 1 : 0), std::max(cx, cx + sx * 6) + 1, cy + (sy < 0 ? 1 : 2),
                kMark);
    canvas.Fill(cx - (sx < 0 ? 1 : 0), std::min(cy, cy + sy * 6), cx + (sx < 0 ? 1 : 2), std::max(cy, cy + sy * 6) + 1,
                kMark);
  }
  canvas.Border();
  return canvas.Take();
}

// One picture per entry of the transition table, in its order.
const std::vector<Pixels>& Thumbnails() {
  static const std::vector<Pixels> thumbnails = [] {
    std::vector<Pixels> drawn;
    for (const TTransition& entry : TransitionTable()) {
      if (entry.Effect == &Fade) drawn.push_back(DrawFade());
      else if (entry.Effect == &Slide) drawn.push_back(DrawSlide());
      else if (entry.Effect == &Wipe) drawn.push_back(DrawWipe());
      else drawn.push_back(DrawZoom());
    }
    return drawn;
  }();
  return thumbnails;
}

}  // namespace

TTranThumbnail ThumbnailOf(std::size_t index) noexcept {
  try {
    const std::vector<Pixels>& thumbnails = Thumbnails();
    if (index >= thumbnails.size()) return {nullptr, 0, 0};
    return {thumbnails[index].data(), kThumbnailWidth, kThumbnailHeight};
  } catch (...) {
    // Out of memory while drawing: no picture.
    return {nullptr, 0, 0};
  }
}

}  // namespace tessivo
