#pragma once
// When a full-screen saver ends: on a key, a mouse button, the loss of the focus it had, or a
// mouse movement of more than 4 pixels (the sum of the horizontal and vertical distances) from
// where the pointer was when the saver started.

#include <cstdlib>
#include <optional>
#include <utility>

namespace screensaver {

class SaverInputRule {
 public:
  // Where the pointer is at the start; without it, the first position reported counts.
  explicit SaverInputRule(std::optional<std::pair<int, int>> start = std::nullopt) : start_(start) {}

  // Each returns true when the saver is to end (and stays true from then on).
  bool OnKey() { return End(); }
  bool OnButton() { return End(); }
  bool OnActivated() {
    active_ = true;
    return ended_;
  }
  // Losing the focus ends the saver only after it had it: without a window manager a window may
  // never get the focus at all.
  bool OnDeactivated() { return active_ ? End() : ended_; }
  bool OnPointerAt(int x, int y) {
    if (!start_) {
      start_ = {x, y};
      return ended_;
    }
    return std::abs(x - start_->first) + std::abs(y - start_->second) > kMostMovement ? End() : ended_;
  }
  bool Ended() const { return ended_; }

  static constexpr int kMostMovement = 4;

 private:
  bool End() { return ended_ = true; }

  std::optional<std::pair<int, int>> start_;
  bool active_ = false;
  bool ended_ = false;
};

}  // namespace screensaver
