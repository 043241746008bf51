#pragma once
// The decisions of the two skinned controls of the edit panel, without widgets: which face a
// push button shows and when it clicks, and where a track bar's thumb stands and what the mouse
// does to its position. The widgets forward mouse input here and paint what these say.

#include <cstdint>

namespace pavenna {

// The faces of a control: 0 up (normal), 1 down, 2 hot (mouse over), 3 disabled.
enum class Face : int { kUp = 0, kDown = 1, kHot = 2, kDisabled = 3 };

// What a widget does after forwarding an event.
struct ControlActions {
  bool repaint = false;
  bool capture = false;       // grab the mouse
  bool release = false;       // let the mouse go
  bool askLeave = false;      // ask for a notice when the mouse leaves
  bool fire = false;          // OnClick of a button, OnChange of a track bar
  friend bool operator==(const ControlActions&, const ControlActions&) = default;
};

// Which of a control's four faces are not empty.
struct FacesPresent {
  bool up = true;
  bool down = true;
  bool hot = true;
  bool disabled = true;
};

// The push button drawn from four faces with a caption on top.
class ButtonLogic {
 public:
  explicit ButtonLogic(FacesPresent faces = {}) : faces_(faces) {}

  Face State() const { return state_; }
  // The face painted now: the disabled one whenever the control is disabled.
  Face PaintedFace(bool enabled) const { return enabled ? state_ : Face::kDisabled; }

  // Mouse at (x, y) of a width x height control.
  ControlActions MouseMove(int x, int y, int width, int height);
  ControlActions MouseLeave();
  ControlActions ButtonDown();
  ControlActions ButtonUp(int x, int y, int width, int height);
  ControlActions EnableChanged(bool enabled);

 private:
  FacesPresent faces_;
  Face state_ = Face::kUp;
  bool pressed_ = false;
};

// The horizontal track bar: a groove stretched over the width and a thumb in four faces.
class TrackLogic {
 public:
  struct Geometry {
    int width = 0;         // of the control
    int thumbWidth = 0;    // of the thumb faces; 0 when they are empty
    int thumbHeight = 0;
    int grooveHeight = 0;  // of the groove face; 0 when it is empty
    int marginTick = 0;    // top edge of the thumb
    int marginTrack = 0;   // top edge of the groove
  };

  explicit TrackLogic(Geometry geometry) : geometry_(geometry) {}

  void SetGeometry(const Geometry& geometry);
  const Geometry& GetGeometry() const { return geometry_; }

  // Min and Max are plain fields: setting them neither clamps nor moves the thumb.
  void SetMin(int value) { min_ = value; }
  void SetMax(int value) { max_ = value; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Clamps to Min..Max and moves the thumb; fires nothing.
  void SetPosition(int value);

  // The thumb's left edge as painted: kept within 1 .. width - thumb width - 1.
  int PaintThumbX();
  int ThumbX() const { return thumbX_; }
  Face State() const { return state_; }
  Face PaintedFace(bool enabled) const { return enabled ? state_ : Face::kDisabled; }

  bool ThumbHit(int x, int y) const;
  bool GrooveHit(int x, int y) const;

  ControlActions ButtonDown(int x, int y);
  ControlActions MouseMove(int x, int y);
  ControlActions ButtonUp();
  ControlActions EnableChanged(bool enabled);

 private:
  // The room the thumb travels in, W - tw - 2; at most 0 for a control too narrow for it.
  int Travel() const { return geometry_.width - geometry_.thumbWidth - 2; }

  Geometry geometry_;
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int thumbX_ = 1;
  Face state_ = Face::kUp;
  bool buttonDown_ = false;
  bool dragging_ = false;
  int grabOffset_ = 0;
};

}  // namespace pavenna
