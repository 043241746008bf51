/*
 * Works out where a zoomed photo lies in its view and keeps the scroll bars, the crop selection
 * and the captions in line with it. SetBitmap, SetZoom and Resize lead to Layout, which turns the
 * natural size and zoom into a drawn size, decides on the scroll bars and places the picture. The
 * picture's corner and the selection are both in view pixels and are shifted together by
 * MovePicture, so the selection stays on the same part of the photo. ButtonDown, MouseMove and
 * ButtonUp share selectionState_: 0 before the first press, 1 ready to draw, 2 drawing, 3 a
 * selection that can be moved or resized. GetSelection converts back to photo pixels.
 */
#include "view_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "platform/numbers.h"

namespace pavenna {
namespace {

using platform::RoundToInt;

// Sizes and zooms never fall below 1: a tiny view or an extreme photo would otherwise divide by 0.
int AtLeastOne(int value) { return std::max(1, value); }

// A drag up or to the left leaves right below left: {50, 40, 10, 20} becomes {10, 20, 50, 40}.
Rect Normalised(const Rect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// A rectangle wholly outside shrinks to zero width or height at the nearest edge: 120 to 150
// within 0 to 100 becomes 100 to 100. The bounds must be in order, as std::clamp requires.
Rect Clipped(const Rect& r, const Rect& bounds) {
  return {std::clamp(r.left, bounds.left, bounds.right), std::clamp(r.top, bounds.top, bounds.bottom),
          std::clamp(r.right, bounds.left, bounds.right), std::clamp(r.bottom, bounds.top, bounds.bottom)};
}

// Reaches 4 pixels to each side of the point; 5 is already too far.
bool Near(int x, int y, int px, int py) { return std::abs(x - px) < 5 && std::abs(y - py) < 5; }

// Where the picture's edge goes along one dimension: centred without a scroll bar, else kept
// from leaving a gap at either end.
int Placed(int edge, int drawn, int visible, bool scrolled) {
  if (!scrolled) return (visible - drawn) / 2;
  if (edge > 0) edge = 0;
  // With 300 drawn and 100 visible, an edge at -250 would end the picture at 50, so it is set to
  // -200.
  if (edge + drawn < visible) edge = visible - drawn;
  return edge;
}

}  // namespace

// An empty or negative size drops the picture. fit also enlarges a small picture to the view;
// without it only a picture larger than the view is reduced, and others are shown at 100 %.
void ViewGeometry::SetBitmap(int naturalWidth, int naturalHeight, bool fit) {
  naturalWidth_ = std::max(0, naturalWidth);
  naturalHeight_ = std::max(0, naturalHeight);
  if (naturalWidth_ == 0 || naturalHeight_ == 0) {
    ClearImage();
    return;
  }
  int zoom = zoom_;
  if (fitMode_) {
    zoom = 100;
    const double r = static_cast<double>(naturalWidth_) / naturalHeight_;
    const double R = static_cast<double>(AtLeastOne(width_)) / AtLeastOne(height_);
    bool applied = false;
    // Comparing the proportions picks the tighter dimension, so once that one fits the other does
    // too. A photo of 800 x 600 in a view of 404 x 404 is limited by its width: 400 / 800 gives 50
    // %.
    if ((fit || naturalWidth_ > width_) && r >= R) {
      zoom = RoundToInt(static_cast<double>(width_ - 4) / naturalWidth_ * 100);
      applied = true;
    }
    if ((fit || naturalHeight_ > height_) && r < R) {
      zoom = RoundToInt(static_cast<double>(height_ - 4) / naturalHeight_ * 100);
      applied = true;
    }
    if (applied) hScroll_.shown = vScroll_.shown = false;
    // A new picture starts where it is centred, not where the last one was scrolled to.
    left_ = top_ = 0;
    // A view narrower than the 4 pixel margin would give a zoom of 0 or less.
    zoom_ = AtLeastOne(zoom);
    Layout(1.0);
    return;
  }
  // Passing the present zoom makes the scale 1, so the old offset is kept as far as the new
  // picture allows.
  SetZoom(zoom);
}

// Zoom, view size and crop mode are kept for the next picture.
void ViewGeometry::ClearImage() {
  naturalWidth_ = naturalHeight_ = 0;
  left_ = top_ = drawnWidth_ = drawnHeight_ = 0;
  hScroll_ = vScroll_ = ScrollState{};
  selection_ = {};
  selectionState_ = 0;
}

void ViewGeometry::SetZoom(int percent) {
  const int zoom = AtLeastOne(percent);
  // The ratio needs the old zoom, so it is taken before zoom_ is overwritten: from 50 to 100 it is
  // 2.
  const double k = zoom == zoom_ ? 1.0 : static_cast<double>(zoom) / zoom_;
  zoom_ = zoom;
  Layout(k);
}

void ViewGeometry::Layout(double k) {
  if (!HasPicture()) return;
  drawnWidth_ = AtLeastOne(RoundToInt(static_cast<double>(naturalWidth_) * zoom_ / 100));
  drawnHeight_ = AtLeastOne(RoundToInt(static_cast<double>(naturalHeight_) * zoom_ / 100));
  // One bar can call for the other, because it takes room from the view. With bars of 16 in a view
  // of 400 x 300, a picture of 390 x 500 needs the vertical bar, which leaves 384 of width, so the
  // horizontal one shows too.
  hScroll_.shown = drawnWidth_ > width_ || (drawnHeight_ > height_ && drawnWidth_ > width_ - barWidth_);
  vScroll_.shown = drawnHeight_ > height_ || (drawnWidth_ > width_ && drawnHeight_ > height_ - barHeight_);
  const int visibleWidth = VisibleWidth();
  const int visibleHeight = VisibleHeight();

  // Zoom about the centre of the visible area.
  const int cx = visibleWidth / 2;
  const int cy = visibleHeight / 2;
  // The centre stays where it is and distances from it grow by k: with cx 200 and k 2, an edge at
  // 100 goes to 0.
  auto scaleX = [&](int value) { return cx + RoundToInt((value - cx) * k); };
  auto scaleY = [&](int value) { return cy + RoundToInt((value - cy) * k); };
  left_ = scaleX(left_);
  top_ = scaleY(top_);
  if (!selection_.Zero()) selection_ = {scaleX(selection_.left), scaleY(selection_.top), scaleX(selection_.right), scaleY(selection_.bottom)};

  // The correction goes through MovePicture instead of being assigned to left_ and top_, so the
  // selection is shifted by the same amount.
  MovePicture(Placed(left_, drawnWidth_, visibleWidth, hScroll_.shown) - left_,
              Placed(top_, drawnHeight_, visibleHeight, vScroll_.shown) - top_);

  hScroll_.range = hScroll_.shown ? drawnWidth_ : 0;
  hScroll_.page = hScroll_.shown ? visibleWidth : 0;
  // While a bar is shown its position is the negated picture edge; ScrollTo keeps the same rule in
  // the other direction.
  hScroll_.position = hScroll_.shown ? -left_ : 0;
  vScroll_.range = vScroll_.shown ? drawnHeight_ : 0;
  vScroll_.page = vScroll_.shown ? visibleHeight : 0;
  vScroll_.position = vScroll_.shown ? -top_ : 0;
}

void ViewGeometry::MovePicture(int dx, int dy) {
  left_ += dx;
  top_ += dy;
  // A zero rectangle stands for no selection. Shifting it would make it look like a real one.
  if (!selection_.Zero()) {
    selection_.left += dx;
    selection_.right += dx;
    selection_.top += dy;
    selection_.bottom += dy;
  }
}

void ViewGeometry::Resize(int width, int height) {
  const int oldWidth = paintedWidth_;
  const int oldHeight = paintedHeight_;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  if (!HasPicture()) return;
  // Without an earlier painted size there is no growth to measure, so the zoom stays.
  if (oldWidth == 0 || (oldWidth == width_ && oldHeight == height_)) {
    Layout(1.0);
    return;
  }
  if (hScroll_.shown || vScroll_.shown) {
    Layout(1.0);  // the zoom stays
    return;
  }
  int zoom = zoom_;
  if (width_ > oldWidth) {
    // Grow with the view along the dimension with the smaller margin, up to 100 %.
    const bool alongWidth = (oldWidth - drawnWidth_) <= (oldHeight - drawnHeight_);
    // A picture drawn 396 wide from 800, in a view that grows by 100, gets 496 / 800, so 62 %.
    zoom = alongWidth ? RoundToInt(static_cast<double>(drawnWidth_ + width_ - oldWidth) / naturalWidth_ * 100)
                      : RoundToInt(static_cast<double>(drawnHeight_ + height_ - oldHeight) / naturalHeight_ * 100);
    zoom = std::min(zoom, 100);
  } else if (drawnWidth_ > width_ || drawnHeight_ > height_) {
    // The smaller zoom is taken so that both dimensions fit.
    zoom = std::min(RoundToInt(static_cast<double>(width_ - 4) / naturalWidth_ * 100),
                    RoundToInt(static_cast<double>(height_ - 4) / naturalHeight_ * 100));
  }
  SetZoom(zoom);
}

// Does nothing for a hidden bar. With the edge at -10, position 30 moves the picture by -20, to
// -30.
void ViewGeometry::ScrollTo(ScrollBar bar, int position) {
  ScrollState& state = bar == ScrollBar::kHorizontal ? hScroll_ : vScroll_;
  if (!state.shown) return;
  state.position = std::clamp(position, 0, state.MaxPosition());
  if (bar == ScrollBar::kHorizontal) {
    MovePicture(-state.position - left_, 0);
  } else {
    MovePicture(0, -state.position - top_);
  }
}

// Steps are in view pixels, 1 for a line and 10 for a page. They may run past the ends, since
// ScrollTo limits the position.
void ViewGeometry::OnScroll(ScrollBar bar, ScrollCode code, int thumbPosition) {
  const ScrollState& state = Scroll(bar);
  switch (code) {
    case ScrollCode::kLineUp: ScrollTo(bar, state.position - 1); break;
    case ScrollCode::kLineDown: ScrollTo(bar, state.position + 1); break;
    case ScrollCode::kPageUp: ScrollTo(bar, state.position - 10); break;
    case ScrollCode::kPageDown: ScrollTo(bar, state.position + 10); break;
    case ScrollCode::kThumbPosition:
    case ScrollCode::kThumbTrack: ScrollTo(bar, thumbPosition); break;
    case ScrollCode::kTop: ScrollTo(bar, 0); break;
    case ScrollCode::kBottom: ScrollTo(bar, state.MaxPosition()); break;
    case ScrollCode::kEnd: break;
  }
}

void ViewGeometry::BeginSelection() {
  cropMode_ = true;
  selectionState_ = 0;
  selection_ = {};
}

// Clears the selection, so GetSelection has to be read before this call.
void ViewGeometry::EndSelection() {
  cropMode_ = false;
  selectionState_ = 0;
  selection_ = {};
}

// An unknown shape keeps the present one, but crop mode ends either way, so BeginSelection must
// follow before a selection can be drawn.
void ViewGeometry::SetSelectionShape(int shape) {
  if (shape == 0 || shape == 1) shape_ = static_cast<SelectionShape>(shape);
  cropMode_ = false;
}

// With 800 natural pixels drawn as 400 and the picture's edge at 20, x = 120 becomes 200. An
// ellipse is not cut to the picture, so its result may be negative or go beyond the photo's size.
Rect ViewGeometry::GetSelection() const {
  if (selection_.Zero() || !HasPicture()) return {};
  const Rect n = Normalised(selection_);
  auto toX = [&](int x) { return RoundToInt(static_cast<double>(naturalWidth_) * (x - left_) / AtLeastOne(drawnWidth_)); };
  auto toY = [&](int y) { return RoundToInt(static_cast<double>(naturalHeight_) * (y - top_) / AtLeastOne(drawnHeight_)); };
  return {toX(n.left), toY(n.top), toX(n.right), toY(n.bottom)};
}

// Codes 0 to 7 run from the top left corner down the left side, along the bottom, up the right
// side and back to the top middle, in the order of Handles. 8 is inside and 9 outside. An ellipse
// has no handles: 21 is inside its bounding rectangle, 22 outside.
int ViewGeometry::HitTest(int x, int y) const {
  const Rect& s = selection_;
  if (shape_ == SelectionShape::kEllipse) {
    const Rect n = Normalised(s);
    return (x > n.left && x < n.right && y > n.top && y < n.bottom) ? 21 : 22;
  }
  const int mx = (s.left + s.right) / 2;
  const int my = (s.top + s.bottom) / 2;
  // The handles come before the inside test because they reach into the selection. On a small
  // selection they overlap, and the lowest code wins.
  if (Near(x, y, s.left, s.top)) return 0;
  if (Near(x, y, s.left, my)) return 1;
  if (Near(x, y, s.left, s.bottom)) return 2;
  if (Near(x, y, mx, s.bottom)) return 3;
  if (Near(x, y, s.right, s.bottom)) return 4;
  if (Near(x, y, s.right, my)) return 5;
  if (Near(x, y, s.right, s.top)) return 6;
  if (Near(x, y, mx, s.top)) return 7;
  const Rect n = Normalised(s);
  if (x > n.left && x < n.right && y > n.top && y < n.bottom) return 8;
  return 9;
}

CursorKind ViewGeometry::CursorOf(int hitCode) {
  switch (hitCode) {
    case 0: case 4: return CursorKind::kSizeNwSe;
    case 2: case 6: return CursorKind::kSizeNeSw;
    case 1: case 5: return CursorKind::kSizeWe;
    case 3: case 7: return CursorKind::kSizeNs;
    case 8: case 21: return CursorKind::kSizeAll;
    default: return CursorKind::kCross;
  }
}

ViewGeometry::MouseAnswer ViewGeometry::ButtonDown(int x, int y) {
  MouseAnswer answer;
  if (cropMode_) {
    buttonDown_ = true;
    answer.handled = answer.capture = true;
    // In state 3 the press takes hold of the existing selection, using the hit code found by the
    // last MouseMove. Otherwise a new one starts as a single point.
    if (selectionState_ != 3) {
      selection_ = {x, y, x, y};
      selectionState_ = 1;
      hitCode_ = shape_ == SelectionShape::kEllipse ? 22 : 9;
    }
    lastX_ = x;
    lastY_ = y;
    answer.cursor = CursorOf(hitCode_);
    return answer;
  }
  // Outside crop mode a drag pans, but only if a bar shows that there is something to scroll.
  if (hScroll_.shown || vScroll_.shown) {
    panning_ = true;
    buttonDown_ = true;
    lastX_ = x;
    lastY_ = y;
    answer.handled = answer.capture = true;
    answer.cursor = CursorKind::kSizeAll;
  }
  return answer;
}

// Shifts the selection instead of cutting it, so its size is kept: -10 to 40 in a picture starting
// at 0 becomes 0 to 50.
void ViewGeometry::ClipSelectionInside() {
  const Rect picture = PictureRect();
  const Rect n = Normalised(selection_);
  int dx = 0, dy = 0;
  if (n.left < picture.left) dx = picture.left - n.left;
  else if (n.right > picture.right) dx = picture.right - n.right;
  if (n.top < picture.top) dy = picture.top - n.top;
  else if (n.bottom > picture.bottom) dy = picture.bottom - n.bottom;
  selection_.left += dx;
  selection_.right += dx;
  selection_.top += dy;
  selection_.bottom += dy;
}

ViewGeometry::MouseAnswer ViewGeometry::MouseMove(int x, int y, bool buttonHeld) {
  MouseAnswer answer;
  if (panning_) {
    answer.handled = true;
    answer.cursor = CursorKind::kSizeAll;
    // Dragging 10 to the right lowers the position by 10, so the picture follows the pointer.
    ScrollTo(ScrollBar::kHorizontal, hScroll_.position - (x - lastX_));
    ScrollTo(ScrollBar::kVertical, vScroll_.position - (y - lastY_));
    lastX_ = x;
    lastY_ = y;
    answer.repaint = true;
    return answer;
  }
  if (!cropMode_) return answer;
  answer.handled = true;
  if (!buttonHeld || !buttonDown_) {
    if (selectionState_ == 1 || selectionState_ == 3) {
      hitCode_ = HitTest(x, y);
      // Moving outside the selection returns to state 1, so the next press draws a new one; over a
      // handle or the inside it is 3, so the press edits it.
      selectionState_ = (hitCode_ == 9 || hitCode_ == 22) ? 1 : 3;
    }
    answer.cursor = selectionState_ == 0 ? CursorKind::kCross : CursorOf(hitCode_);
    return answer;
  }
  answer.repaint = true;
  // The corner set by the press stays put while the opposite one follows the pointer, possibly to
  // the left of or above it.
  if (selectionState_ == 1 || selectionState_ == 2) {
    selection_.right = x;
    selection_.bottom = y;
    selectionState_ = 2;
    answer.cursor = CursorKind::kCross;
    return answer;
  }
  const int dx = x - lastX_;
  const int dy = y - lastY_;
  switch (hitCode_) {
    case 0: selection_.left = x; selection_.top = y; break;
    case 1: selection_.left = x; break;
    case 2: selection_.left = x; selection_.bottom = y; break;
    case 3: selection_.bottom = y; break;
    case 4: selection_.right = x; selection_.bottom = y; break;
    case 5: selection_.right = x; break;
    case 6: selection_.right = x; selection_.top = y; break;
    case 7: selection_.top = y; break;
    case 8:
    case 21:
      selection_.left += dx;
      selection_.right += dx;
      selection_.top += dy;
      selection_.bottom += dy;
      // Only a rectangle is held within the picture while it is moved.
      if (hitCode_ == 8) ClipSelectionInside();
      break;
    default: break;
  }
  // Updated at each move, so dx and dy are the step since the last one, not since the press.
  lastX_ = x;
  lastY_ = y;
  answer.cursor = CursorOf(hitCode_);
  return answer;
}

ViewGeometry::MouseAnswer ViewGeometry::ButtonUp(int, int) {
  MouseAnswer answer;
  if (panning_) {
    panning_ = false;
    buttonDown_ = false;
    answer.handled = answer.release = answer.repaint = true;
    answer.cursor = CursorKind::kArrow;
    return answer;
  }
  if (!cropMode_ || !buttonDown_) return answer;
  buttonDown_ = false;
  answer.handled = answer.release = answer.repaint = true;
  selectionState_ = 3;
  // Puts edges that crossed during the drag back in order, as clipping and the size checks rely on
  // it.
  selection_ = Normalised(selection_);
  if (shape_ == SelectionShape::kRectangle) {
    selection_ = Clipped(selection_, PictureRect());
    // Measured after clipping: of a 12 pixel wide rectangle with 5 outside, 7 remain and it is
    // dropped. A plain click goes the same way.
    if (selection_.Width() < 10 || selection_.Height() < 10) {
      selection_ = {};
      selectionState_ = 1;
    }
  } else if (selection_.Width() < 5 || selection_.Height() < 5) {
    selection_ = {};
    selectionState_ = 1;
  }
  answer.cursor = selectionState_ == 3 ? CursorOf(hitCode_) : CursorKind::kCross;
  return answer;
}

// Cuts a copy for painting, so a drag beyond the picture leaves selection_ as it is. rect may be
// filled even when the answer is false.
bool ViewGeometry::PaintedSelection(Rect& rect) const {
  if (!cropMode_ || selection_.Zero()) return false;
  if (shape_ == SelectionShape::kEllipse) {
    rect = Normalised(selection_);
    return rect.Width() > 9 && rect.Height() > 9;
  }
  rect = Clipped(Normalised(selection_), PictureRect());
  return rect.Width() >= 10 && rect.Height() >= 10;
}

std::array<Rect, 8> ViewGeometry::Handles(const Rect& s) const {
  const int mx = (s.left + s.right) / 2;
  const int my = (s.top + s.bottom) / 2;
  // Squares reach 5 pixels to each side of their point; narrower takes from the right edge, making
  // the two side handles 9 wide.
  auto square = [](int x, int y, int narrower) { return Rect{x - 5, y - 5, x + 5 - narrower, y + 5}; };
  return {square(s.left, s.top, 0),  square(s.left, my, 1),     square(s.left, s.bottom, 0), square(mx, s.bottom, 0),
          square(s.right, s.bottom, 0), square(s.right, my, 1), square(s.right, s.top, 0),   square(mx, s.top, 0)};
}

// The smallest 4:3 box around the picture, centred on it. A photo of 300 x 600 at 100 % gets a box
// of 800 x 600 starting 250 left of it; one of 800 x 300 gets 800 x 600 starting 150 above.
// Captions can therefore lie beside the photo.
Rect ViewGeometry::CaptionBox() const {
  if (!HasPicture()) return {};
  const int zoomedWidth = drawnWidth_;
  const int zoomedHeight = drawnHeight_;
  Rect box;
  if (static_cast<double>(naturalHeight_) / naturalWidth_ > 0.75) {
    const int boxHeight = RoundToInt(static_cast<double>(naturalHeight_) * zoom_ / 100);
    const int boxWidth = RoundToInt(boxHeight * 4.0 / 3.0);
    box.top = top_;
    box.left = left_ + RoundToInt((zoomedWidth - boxWidth) / 2.0);
    box.right = box.left + boxWidth;
    box.bottom = box.top + boxHeight;
  } else {
    const int boxWidth = RoundToInt(static_cast<double>(naturalWidth_) * zoom_ / 100);
    const int boxHeight = RoundToInt(boxWidth * 3.0 / 4.0);
    box.left = left_;
    box.top = top_ + RoundToInt((zoomedHeight - boxHeight) / 2.0);
    box.right = box.left + boxWidth;
    box.bottom = box.top + boxHeight;
  }
  return box;
}

std::vector<PlacedCaption> ViewGeometry::PlacedCaptions() const {
  std::vector<PlacedCaption> placed;
  if (!HasPicture()) return placed;
  const Rect box = CaptionBox();
  // Keeps a wrong count from reading outside the item array.
  const int count = std::clamp(overlay_.count, 0, EffectTextParam::kMaxItems);
  for (int i = 0; i < count; ++i) {
    const EffectTextItem& item = overlay_.items[static_cast<std::size_t>(i)];
    PlacedCaption caption;
    // Points into overlay_, so the result must not be used after overlay_ changes.
    caption.item = &item;
    // Font sizes are meant for a box 320 wide: size 16 in a box of 640 is drawn at 32 pixels.
    // Positions are in 1/10000, so x = 5000 is the middle of the box.
    caption.pixelSize = AtLeastOne(RoundToInt(static_cast<double>(box.Width()) * item.fontSize / 320));
    caption.x = RoundToInt(static_cast<double>(box.Width()) * item.x / 10000 + box.left);
    caption.y = RoundToInt(static_cast<double>(box.Height()) * item.y / 10000 + box.top);
    placed.push_back(caption);
  }
  return placed;
}

}  // namespace pavenna
