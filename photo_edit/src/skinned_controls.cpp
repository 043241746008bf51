/*
 * Turns mouse input into faces, clicks and thumb positions, and tells the caller through
 * ControlActions what to do next. A button remembers whether it is pressed and clicks by where the
 * mouse is let go. A track bar keeps a value and a thumb pixel side by side: setting the value
 * derives the pixel, dragging derives both from the pointer.
 */
#include "skinned_controls.h"

#include <algorithm>

#include "platform/numbers.h"

namespace pavenna {
namespace {

bool Inside(int x, int y, int width, int height) { return x >= 0 && x <= width - 1 && y >= 0 && y <= height - 1; }

}  // namespace

ControlActions ButtonLogic::MouseMove(int x, int y, int width, int height) {
  ControlActions actions;
  // While pressed, the face follows the pointer in and out of the control; otherwise only the
  // first move onto it changes anything, which spares a repaint for every further move.
  if (pressed_) {
    state_ = Inside(x, y, width, height) ? Face::kDown : Face::kUp;
  } else if (state_ != Face::kHot) {
    state_ = Face::kHot;
  } else {
    return actions;
  }
  actions.repaint = faces_.hot;
  actions.askLeave = true;
  return actions;
}

ControlActions ButtonLogic::MouseLeave() {
  state_ = Face::kUp;
  return {.repaint = faces_.up};
}

ControlActions ButtonLogic::ButtonDown() {
  // Set before the face check, so a press counts even when there is no down face to show.
  pressed_ = true;
  state_ = Face::kDown;
  if (!faces_.down) return {};
  return {.repaint = true, .capture = true};
}

ControlActions ButtonLogic::ButtonUp(int x, int y, int width, int height) {
  pressed_ = false;
  state_ = Face::kUp;
  // A button without an up face never clicks.
  if (!faces_.up) return {};
  // Letting go outside cancels the click: at width 80, x = 79 still fires and x = 80 does not.
  return {.repaint = true, .release = true, .fire = Inside(x, y, width, height)};
}

ControlActions ButtonLogic::EnableChanged(bool enabled) {
  if (enabled) state_ = Face::kUp;
  return {.repaint = true};
}

void TrackLogic::SetGeometry(const Geometry& geometry) {
  geometry_ = geometry;
  // Clamps the value again and places the thumb for the new width.
  SetPosition(position_);
}

void TrackLogic::SetPosition(int value) {
  position_ = std::min(std::max(value, min_), max_);
  const int range = max_ - min_;
  // A control too narrow for its thumb, or an empty range, cannot place the thumb by the value.
  if (range <= 0 || Travel() <= 0) {
    position_ = min_;
    thumbX_ = 1;
    return;
  }
  // Pixel 1 is the leftmost place. With width 122 and thumb 20 the travel is 100, so position 5 of
  // 0..10 gives 50 + 1 = 51.
  thumbX_ = platform::RoundToInt(static_cast<double>(Travel()) * (position_ - min_) / range) + 1;
}

int TrackLogic::PaintThumbX() {
  // The lower bound is applied last, so a control too narrow for its thumb still yields 1.
  thumbX_ = std::max(std::min(thumbX_, geometry_.width - geometry_.thumbWidth - 1), 1);
  return thumbX_;
}

bool TrackLogic::ThumbHit(int x, int y) const {
  return x >= thumbX_ && x <= thumbX_ + geometry_.thumbWidth && y >= geometry_.marginTick &&
         y <= geometry_.marginTrack + geometry_.thumbHeight;
}

bool TrackLogic::GrooveHit(int x, int y) const {
  return x >= 1 && x <= geometry_.width - 1 && y >= geometry_.marginTrack &&
         y <= geometry_.marginTrack + geometry_.grooveHeight;
}

ControlActions TrackLogic::ButtonDown(int x, int y) {
  buttonDown_ = true;
  if (ThumbHit(x, y)) {
    dragging_ = true;
    state_ = Face::kDown;
    // Keeps the grabbed spot of the thumb under the pointer during the drag.
    grabOffset_ = x - thumbX_;
    return {.repaint = true, .capture = true};
  }
  if (GrooveHit(x, y)) {
    // A groove click steps by 2 towards the pointer, and SetPosition keeps the result in range.
    SetPosition(x > thumbX_ ? position_ + 2 : position_ - 2);
    return {.repaint = true, .fire = true};
  }
  return {};
}

ControlActions TrackLogic::MouseMove(int x, int y) {
  if (!buttonDown_) {
    state_ = ThumbHit(x, y) ? Face::kHot : Face::kUp;
    return {.repaint = true};
  }
  // The press began off the thumb, so moving with the button held must not drag it.
  if (!dragging_) {
    state_ = Face::kUp;
    return {.repaint = true};
  }
  const int range = max_ - min_;
  if (range <= 0 || Travel() <= 0) {
    position_ = min_;
    thumbX_ = 1;
  } else {
    // Reverses the formula of SetPosition. With travel 100, range 0..10 and grab offset 5, x = 59
    // gives 53 / 100 * 10 = 5.3, so position 5, while the thumb stands at 54: it follows the
    // pointer rather than snapping to the value.
    const int value = platform::RoundToInt(static_cast<double>(x - grabOffset_ - 1) / Travel() * range) + min_;
    position_ = std::min(std::max(value, min_), max_);
    thumbX_ = std::max(std::min(x - grabOffset_, Travel()), 1);
  }
  return {.repaint = true, .fire = true};
}

ControlActions TrackLogic::ButtonUp() {
  const bool wasDragging = dragging_;
  buttonDown_ = false;
  dragging_ = false;
  state_ = Face::kUp;
  // Only a press on the thumb captured the mouse, so only that is undone.
  return {.repaint = true, .release = wasDragging};
}

ControlActions TrackLogic::EnableChanged(bool enabled) {
  if (enabled) state_ = Face::kUp;
  return {.repaint = true};
}

}  // namespace pavenna
