#pragma once
// The photo view's geometry without widgets: zoom, fitting, scrolling and panning of a picture
// in the view, the crop selection with its eight handles and its conversion to picture pixels,
// and where the captions stand over the picture. The view widget forwards its size, scroll bar
// and mouse events here and paints what this says. All coordinates are pixels of the view's
// client area unless said otherwise.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pavenna {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Zero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The captions drawn over the picture: up to ten items, as the slide show places them.
struct EffectTextItem {
  std::u16string fontName;
  std::u16string text;
  std::uint32_t colour = 0;  // 0x00BBGGRR
  int fontSize = 0;          // pixels on a 320-pixel-wide caption box, as the movie sizes it
  int x = 0, y = 0;          // 1/10000 of the caption box's width and height
  bool bold = false;
  bool italic = false;
};
struct EffectTextParam {
  static constexpr int kMaxItems = 10;
  int count = 0;
  std::array<EffectTextItem, kMaxItems> items;
};

enum class CursorKind { kArrow, kCross, kSizeNwSe, kSizeNeSw, kSizeWe, kSizeNs, kSizeAll };
enum class SelectionShape : int { kRectangle = 0, kEllipse = 1 };
enum class ScrollBar { kHorizontal, kVertical };
// The scroll requests of a bar, as the platform codes them.
enum class ScrollCode : int { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5, kTop = 6, kBottom = 7, kEnd = 8 };

struct ScrollState {
  bool shown = false;
  int range = 0;  // 0 .. range
  int page = 0;
  int position = 0;
  // The highest position, so that the page stays inside the range.
  int MaxPosition() const { return range > page ? range - page : 0; }
};

// What a caption looks like in the view.
struct PlacedCaption {
  const EffectTextItem* item = nullptr;
  int x = 0, y = 0;    // top-left corner
  int pixelSize = 0;   // the font's size in pixels (its em), at least 1
};

class ViewGeometry {
 public:
  // Scroll bar thickness: height of a horizontal and width of a vertical bar.
  explicit ViewGeometry(int scrollBarThickness = 16) : barHeight_(scrollBarThickness), barWidth_(scrollBarThickness) {}

  // ---- The picture.
  // Shows a picture of this size (natural size); see the fitting rules in the .cpp.
  void SetBitmap(int naturalWidth, int naturalHeight, bool fit);
  void ClearImage();
  bool HasPicture() const { return naturalWidth_ > 0; }
  void SetFitMode(bool on) { fitMode_ = on; }
  int GetZoom() const { return zoom_; }
  // Percent, at least 1.
  void SetZoom(int percent);
  int NaturalWidth() const { return naturalWidth_; }
  int NaturalHeight() const { return naturalHeight_; }
  // Where the picture is drawn: left, top and the drawn size.
  Rect PictureRect() const { return {left_, top_, left_ + drawnWidth_, top_ + drawnHeight_}; }

  // ---- The control.
  void Resize(int width, int height);  // WM_SIZE
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Remembers the size painted at, for the next resize.
  void Painted() { paintedWidth_ = width_; paintedHeight_ = height_; }
  const ScrollState& Scroll(ScrollBar bar) const { return bar == ScrollBar::kHorizontal ? hScroll_ : vScroll_; }
  void OnScroll(ScrollBar bar, ScrollCode code, int thumbPosition = 0);

  // ---- Crop selection.
  void BeginSelection();
  void EndSelection();
  void SetSelectionShape(int shape);
  SelectionShape Shape() const { return shape_; }
  bool CropMode() const { return cropMode_; }
  // The selection in picture pixels (left, top, right, bottom), all zero when there is none.
  Rect GetSelection() const;
  bool HasSelection() const { return !selection_.Zero(); }
  const Rect& RawSelection() const { return selection_; }
  int SelectionState() const { return selectionState_; }
  int HitCode() const { return hitCode_; }
  // Hit code of a point against the selection: 0..7 handles (from the top-left corner round
  // anticlockwise), 8 inside, 9 outside; the ellipse has 21 inside and 22 outside.
  int HitTest(int x, int y) const;

  // ---- Mouse; each answers the cursor to show. capture/release are told through the flags.
  struct MouseAnswer {
    CursorKind cursor = CursorKind::kArrow;
    bool handled = false;  // false: the event goes to the default handling
    bool capture = false;
    bool release = false;
    bool repaint = false;
  };
  MouseAnswer ButtonDown(int x, int y);
  MouseAnswer MouseMove(int x, int y, bool buttonHeld);
  MouseAnswer ButtonUp(int x, int y);
  bool Panning() const { return panning_; }

  // ---- Painting help.
  // The selection rectangle to draw (normalised, clipped to the picture), when it is at least 10
  // pixels in both directions; for the ellipse its bounding box when more than 9.
  bool PaintedSelection(Rect& rect) const;
  // The eight handle squares of a painted rectangle selection.
  std::array<Rect, 8> Handles(const Rect& selection) const;
  // The 4:3 box that just contains the zoomed picture, centred on it.
  Rect CaptionBox() const;
  void SetOverlayTexts(const EffectTextParam& overlay) { overlay_ = overlay; }
  const EffectTextParam& Overlay() const { return overlay_; }
  std::vector<PlacedCaption> PlacedCaptions() const;

 private:
  void Layout(double k);
  void MovePicture(int dx, int dy);
  void ScrollTo(ScrollBar bar, int position);
  int VisibleWidth() const { return width_ - (vScroll_.shown ? barWidth_ : 0); }
  int VisibleHeight() const { return height_ - (hScroll_.shown ? barHeight_ : 0); }
  static CursorKind CursorOf(int hitCode);
  void ClipSelectionInside();

  int barHeight_;
  int barWidth_;
  int width_ = 0, height_ = 0;
  int paintedWidth_ = 0, paintedHeight_ = 0;
  int naturalWidth_ = 0, naturalHeight_ = 0;
  int left_ = 0, top_ = 0, drawnWidth_ = 0, drawnHeight_ = 0;
  int zoom_ = 100;
  bool fitMode_ = false;
  ScrollState hScroll_, vScroll_;
  bool cropMode_ = false;
  SelectionShape shape_ = SelectionShape::kRectangle;
  Rect selection_;
  int selectionState_ = 0;  // 0 idle, 1 ready for a new one, 2 drawing one, 3 one exists
  int hitCode_ = 10;
  bool buttonDown_ = false;
  bool panning_ = false;
  int lastX_ = 0, lastY_ = 0;
  EffectTextParam overlay_;
};

}  // namespace pavenna
