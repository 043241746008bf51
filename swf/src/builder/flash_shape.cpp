/*
 * Turns pen moves, lines, curves and whole figures into shape records and joins them with fills,
 * line styles and bounds in one definition tag. Drawing calls scale their arguments to twips, then
 * append records and move the pen together, as every later offset is measured from the pen. The
 * edges write straight into the tag's own record list. Styles are selected through the first style
 * change record, and picture fills read the bounds, so bounds have to be set before them. Writing
 * picks the tag code and may swap in a dashed outline.
 */
#include "swf/flash_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/numbers.h"
#include "swf/flash_image.h"
#include "swf/flash_movie.h"
#include "swf/swf_error.h"
#include "swf/swf_tools.h"

namespace swf {

namespace {

// A straight edge holds at most this many twips per axis.
constexpr std::int64_t kMaxEdgeDelta = 65535;

// The signs (control x, control y, anchor x, anchor y) of the eight curves of an ellipse, one per
// 45 degrees, clockwise (y grows downwards) from the right-hand middle.
constexpr int kArcSigns[8][4] = {
    {0, 1, -1, 1}, {-1, 1, -1, 0}, {-1, 0, -1, -1}, {-1, -1, 0, -1},
    {0, -1, 1, -1}, {1, -1, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1},
};
// The curve coefficients 0.207 and 0.1465 in ten-thousandths, so the products are cut exactly.
constexpr std::int64_t kArcWide = 2070;
constexpr std::int64_t kArcNarrow = 1465;
// For a width of 200 twips the two coefficients give 41 (from 41.4) and 29 (from 29.3).
constexpr std::int64_t kArcScale = 10000;

// Fits a value already in twips to 32 bits.
std::int32_t Twips(std::int64_t value) { return ToTwips(value, 1); }

// Rounds up only for a value of 0 or more and a divisor above 0, hence the absolute values passed
// in. With 65535 as divisor, 0 gives 0, 65535 gives 1 and 65536 gives 2.
std::int64_t CeilDiv(std::int64_t value, std::int64_t divisor) { return (value + divisor - 1) / divisor; }

// Sets RawUnits for a scope and puts the previous value back.
class RawUnitsScope {
 public:
  // While this is alive Factor() answers 1, so a figure that has already scaled its sizes can call
  // MoveDelta without scaling them twice. The figure must read Factor() before creating it.
  explicit RawUnitsScope(TFlashEdges& edges) : edges_(edges), saved_(edges.RawUnits) { edges.RawUnits = true; }
  RawUnitsScope(const RawUnitsScope&) = delete;
  RawUnitsScope& operator=(const RawUnitsScope&) = delete;
  // Running in the destructor, this also puts the units back when drawing a figure throws.
  ~RawUnitsScope() { edges_.RawUnits = saved_; }

 private:
  TFlashEdges& edges_;
  bool saved_;
};

}  // namespace

// ------------------------------------------------------------------------------------ TFlashEdges

TFlashEdges::TFlashEdges(TSWFShapeRecords& records, TFlashMovie* movie) : records_(&records), movie_(movie) {
  // The record list belongs to the caller and has to outlive this object. Starting it with a style
  // change record gives the shape a place for its fill and line indexes before anything is drawn.
  GetStyleChange().StateFillStyle1 = true;
}

int TFlashEdges::Factor() const noexcept { return RawUnits || !movie_ ? 1 : movie_->UnitsFactor(); }

// The list holds records by unique_ptr, so the returned pointer stays good when the list grows,
// until that record is removed or replaced.
TSWFShapeRecord* TFlashEdges::Append(std::unique_ptr<TSWFShapeRecord> record) {
  records_->push_back(std::move(record));
  return records_->back().get();
}

// Reuses a style change at the end of the list, so several moves in a row overwrite one record
// instead of piling up. After an edge a new record is started.
TSWFStyleChangeRecord& TFlashEdges::GetStyleChange() {
  if (!records_->empty() && records_->back()->ShapeRecType() == TSWFShapeRecType::StyleChange) {
    return static_cast<TSWFStyleChangeRecord&>(*records_->back());
  }
  return static_cast<TSWFStyleChangeRecord&>(*Append(std::make_unique<TSWFStyleChangeRecord>()));
}

TSWFShapeRecord* TFlashEdges::MoveTo(std::int32_t x, std::int32_t y) {
  TSWFStyleChangeRecord& record = GetStyleChange();
  const std::int32_t targetX = Twips(std::int64_t{x} * Factor());
  const std::int32_t targetY = Twips(std::int64_t{y} * Factor());
  // Only while the list holds nothing but its first record is a move to the pen's own position
  // dropped. Later on such a move is still stored, and it also makes this point the new start for
  // CloseShape.
  if (records_->size() <= 1 && targetX == x_ && targetY == y_) return nullptr;
  x_ = startX_ = targetX;
  y_ = startY_ = targetY;
  record.SetMoveTo(targetX, targetY);
  return &record;
}

// The offset is added to the pen, but the record stores the resulting position. At 20 twips per
// unit, two calls with dx 10 from x 0 set the same record to 200 and then to 400.
TSWFShapeRecord* TFlashEdges::MoveDelta(std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return nullptr;
  TSWFStyleChangeRecord& record = GetStyleChange();
  x_ = startX_ = Twips(x_ + std::int64_t{dx} * Factor());
  y_ = startY_ = Twips(y_ + std::int64_t{dy} * Factor());
  record.SetMoveTo(x_, y_);
  return &record;
}

// The target is scaled first and the pen, already in twips, is subtracted after that; AddLine
// works on scaled offsets only.
TSWFShapeRecord* TFlashEdges::LineTo(std::int32_t x, std::int32_t y) {
  return AddLine(std::int64_t{x} * Factor() - x_, std::int64_t{y} * Factor() - y_);
}

TSWFShapeRecord* TFlashEdges::LineDelta(std::int32_t dx, std::int32_t dy) {
  return AddLine(std::int64_t{dx} * Factor(), std::int64_t{dy} * Factor());
}

// Pieces k = 1..n of (round(d / n * k) - round(d / n * (k - 1))), so they add up to d exactly.
TSWFShapeRecord* TFlashEdges::AddLine(std::int64_t dx, std::int64_t dy) {
  if (dx == 0 && dy == 0) return nullptr;
  const std::int32_t endX = Twips(x_ + dx);
  const std::int32_t endY = Twips(y_ + dy);
  // The longer axis decides the number of pieces, so neither axis passes the limit. An offset of
  // 131071 needs 3 pieces, which come out as 43690, 43691 and 43690.
  const std::int64_t pieces = std::max(CeilDiv(std::llabs(dx), kMaxEdgeDelta), CeilDiv(std::llabs(dy), kMaxEdgeDelta));
  TSWFShapeRecord* last = nullptr;
  const double n = static_cast<double>(pieces);
  std::int64_t doneX = 0, doneY = 0;
  for (std::int64_t k = 1; k <= pieces; ++k) {
    const auto toX = static_cast<std::int64_t>(platform::RoundHalfEven(static_cast<double>(dx) / n * static_cast<double>(k)));
    const auto toY = static_cast<std::int64_t>(platform::RoundHalfEven(static_cast<double>(dy) / n * static_cast<double>(k)));
    last = Append(std::make_unique<TSWFStraightEdgeRecord>(static_cast<std::int32_t>(toX - doneX),
                                                          static_cast<std::int32_t>(toY - doneY)));
    // Each piece is the difference of two rounded totals, not a rounded share, so rounding errors
    // cannot add up along the line.
    doneX = toX;
    doneY = toY;
  }
  x_ = endX;
  y_ = endY;
  return last;
}

TSWFShapeRecord* TFlashEdges::CurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t anchorX,
                                      std::int32_t anchorY) {
  const std::int64_t f = Factor();
  const std::int64_t scaledAnchorX = anchorX * f;
  const std::int64_t scaledAnchorY = anchorY * f;
  // Only the anchor is compared with the pen, so a curve that ends where it began adds nothing,
  // wherever its control point lies.
  if (scaledAnchorX == x_ && scaledAnchorY == y_) return nullptr;
  // The control offset runs from the pen and the anchor offset from the control point. With the
  // pen at 0,0 and 20 twips per unit, control 10,0 and anchor 10,10 give the offsets 200,0 and
  // 0,200.
  return AddCurve(controlX * f - x_, controlY * f - y_, (std::int64_t{anchorX} - controlX) * f,
                  (std::int64_t{anchorY} - controlY) * f);
}

TSWFShapeRecord* TFlashEdges::CurveDelta(std::int32_t controlDX, std::int32_t controlDY, std::int32_t anchorDX,
                                         std::int32_t anchorDY) {
  const std::int64_t f = Factor();
  return AddCurve(controlDX * f, controlDY * f, anchorDX * f, anchorDY * f);
}

// A curve of scaled offsets; degenerate curves become straight edges. The pen moves by control +
// anchor.
TSWFShapeRecord* TFlashEdges::AddCurve(std::int64_t controlDX, std::int64_t controlDY, std::int64_t anchorDX,
                                       std::int64_t anchorDY) {
  if (controlDX == 0 && controlDY == 0) return AddLine(anchorDX, anchorDY);
  if (anchorDX == 0 && anchorDY == 0) return AddLine(controlDX, controlDY);
  // Both offsets lie on one horizontal line here, so they merge into one edge: 100 and 50 become a
  // line of 150. The next test does the same for vertical ones. AddLine also splits what is too
  // long for one record.
  if (controlDY == 0 && anchorDY == 0) return AddLine(controlDX + anchorDX, 0);
  if (controlDX == 0 && anchorDX == 0) return AddLine(0, controlDY + anchorDY);
  const std::int32_t endX = Twips(x_ + controlDX + anchorDX);
  const std::int32_t endY = Twips(y_ + controlDY + anchorDY);
  TSWFShapeRecord* record = Append(std::make_unique<TSWFCurvedEdgeRecord>(
      Twips(controlDX), Twips(controlDY), Twips(anchorDX), Twips(anchorDY)));
  x_ = endX;
  y_ = endY;
  return record;
}

// The start is the target of the last move that was stored, so each contour closes on its own
// beginning. Null means that the pen is already there and no edge was needed.
TSWFShapeRecord* TFlashEdges::CloseShape() {
  if (x_ == startX_ && y_ == startY_) return nullptr;
  return AddLine(std::int64_t{startX_} - x_, std::int64_t{startY_} - y_);
}

TSWFShapeRecord* TFlashEdges::EndShape() { return Append(std::make_unique<TSWFEndShapeRecord>()); }

TSWFShapeRecord* TFlashEdges::Rectangle(std::int32_t width, std::int32_t height) {
  TSWFShapeRecord* last = nullptr;
  // A braced list is evaluated from left to right, which fixes the order of the four sides. A side
  // of length 0 yields null and is passed over, so the result is the last edge really added, or
  // null if there is none.
  for (auto* record : {LineDelta(width, 0), LineDelta(0, height), LineDelta(-width, 0), LineDelta(0, -height)}) {
    if (record) last = record;
  }
  return last;
}

// Even and odd curves swap the two coefficients, as neighbouring curves mirror each other. Cutting
// towards zero makes a step of -41 the exact opposite of +41, where rounding down would give -42;
// so the eight curves add up to zero and the figure closes on its first point.
TSWFShapeRecord* TFlashEdges::ArcCurve(int index, std::int64_t width, std::int64_t height) {
  const int* p = kArcSigns[index];
  const std::int64_t kc = index % 2 == 0 ? kArcWide : kArcNarrow;
  const std::int64_t ka = index % 2 == 0 ? kArcNarrow : kArcWide;
  // Integer division cuts towards zero, as the figures want.
  return AddCurve(width * p[0] * kc / kArcScale, height * p[1] * kc / kArcScale, width * p[2] * ka / kArcScale,
                  height * p[3] * ka / kArcScale);
}

// The pen is expected at the top left corner of the ellipse's box. It moves to the right-hand
// middle, where the first curve starts, and is left there, not at the corner, when the figure is
// done.
TSWFShapeRecord* TFlashEdges::Ellipse(std::int32_t width, std::int32_t height) {
  const std::int64_t f = Factor();
  const RawUnitsScope raw(*this);
  const std::int64_t w = width * f;
  const std::int64_t h = height * f;
  TSWFShapeRecord* last = MoveDelta(Twips(w), Twips(h / 2));
  for (int i = 0; i < 8; ++i) {
    if (auto* record = ArcCurve(i, w, h)) last = record;
  }
  return last;
}

// Starts like Ellipse from the top left corner of the box, but moves to the right side, one radius
// below the top. Each corner is a pair of curves from an ellipse 2 x radius wide and high. A size
// of 100 x 60 with radius 10 leaves straight sides of 80 and 40.
TSWFShapeRecord* TFlashEdges::RoundRect(std::int32_t width, std::int32_t height, std::int32_t radius) {
  const std::int64_t f = Factor();
  const RawUnitsScope raw(*this);
  const std::int64_t w = width * f;
  const std::int64_t h = height * f;
  const std::int64_t r = radius * f;
  TSWFShapeRecord* last = MoveDelta(Twips(w), Twips(r));
  // A side can have length 0, for example when the radius is half the height, and AddLine then
  // returns null; the last real record is kept.
  const auto keep = [&last](TSWFShapeRecord* record) {
    if (record) last = record;
  };
  for (int i = 0; i < 8; ++i) {
    // Even curves begin a corner, so the straight side leading to it goes in first: right, bottom,
    // left, top. Odd curves finish a corner and follow at once.
    switch (i) {
      case 0: keep(AddLine(0, h - 2 * r)); break;
      case 2: keep(AddLine(-(w - 2 * r), 0)); break;
      case 4: keep(AddLine(0, -(h - 2 * r))); break;
      case 6: keep(AddLine(w - 2 * r, 0)); break;
      default: break;
    }
    keep(ArcCurve(i, 2 * r, 2 * r));
  }
  return last;
}

// Mirrors about the origin, not about the middle of the shape: a move to x 100 becomes -100. Only
// records and pen change here, so bounds kept elsewhere are not touched.
void TFlashEdges::Flip(bool flipX, bool flipY) {
  for (auto& record : *records_) {
    switch (record->ShapeRecType()) {
      case TSWFShapeRecType::StyleChange:
      case TSWFShapeRecType::StraightEdge: {
        // Style changes share this branch, which relies on their record type being derived from
        // the straight edge and keeping its move target in the same two fields.
        auto& edge = static_cast<TSWFStraightEdgeRecord&>(*record);
        if (flipX) edge.DeltaX = -edge.DeltaX;
        if (flipY) edge.DeltaY = -edge.DeltaY;
        break;
      }
      case TSWFShapeRecType::CurvedEdge: {
        auto& curve = static_cast<TSWFCurvedEdgeRecord&>(*record);
        if (flipX) {
          curve.ControlDeltaX = -curve.ControlDeltaX;
          curve.AnchorDeltaX = -curve.AnchorDeltaX;
        }
        if (flipY) {
          curve.ControlDeltaY = -curve.ControlDeltaY;
          curve.AnchorDeltaY = -curve.AnchorDeltaY;
        }
        break;
      }
      case TSWFShapeRecType::End:
        break;
    }
  }
  // The pen follows the records, so drawing can go on after a flip.
  if (flipX) {
    x_ = -x_;
    startX_ = -startX_;
  }
  if (flipY) {
    y_ = -y_;
    startY_ = -startY_;
  }
}

// Copies the pen and the start of the contour only. The records have to be copied separately, or
// the next edge would be measured from a point that they do not reach.
void TFlashEdges::AssignPen(const TFlashEdges& source) noexcept {
  x_ = source.x_;
  y_ = source.y_;
  startX_ = source.startX_;
  startY_ = source.startY_;
}

// -------------------------------------------------------------------------------- TFlashLineStyle

void TFlashLineStyle::Add(std::uint8_t length) {
  if (length == 0) throw SwfError("a dash of length 0");
  entries_.push_back(length);
}

// ------------------------------------------------------------------------------------ TFlashShape

TFlashShape::TFlashShape(TFlashMovie* owner)
    : TFlashVisualObject(owner), tag_(std::make_unique<TSWFDefineShape3>()), edges_(tag_->Edges, owner) {}

TFlashShape::~TFlashShape() = default;

void TFlashShape::SetBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  const int f = GetUnitsFactor();
  // The record takes left, right, top, bottom, unlike the parameters. Bounds are kept in twips: at
  // factor 20 a right edge of 100 is stored as 2000.
  bounds_.SetRec({ToTwips(left, f), ToTwips(right, f), ToTwips(top, f), ToTwips(bottom, f)});
}

std::int32_t TFlashShape::GetXMin() const noexcept { return bounds_.Xmin() / GetUnitsFactor(); }
std::int32_t TFlashShape::GetXMax() const noexcept { return bounds_.Xmax() / GetUnitsFactor(); }
std::int32_t TFlashShape::GetYMin() const noexcept { return bounds_.Ymin() / GetUnitsFactor(); }
std::int32_t TFlashShape::GetYMax() const noexcept { return bounds_.Ymax() / GetUnitsFactor(); }

// Both edges are cut to whole units before the subtraction, so the scaled result can be below the
// stored twips: 0 to 2010 at factor 20 gives 100 units, and 2000 when scaled.
std::int32_t TFlashShape::GetWidth(bool scaled) const noexcept {
  return (GetXMax() - GetXMin()) * (scaled ? GetUnitsFactor() : 1);
}

std::int32_t TFlashShape::GetHeight(bool scaled) const noexcept {
  return (GetYMax() - GetYMin()) * (scaled ? GetUnitsFactor() : 1);
}

// Null when the list is empty or begins with some other record; the style setters then have
// nowhere to put an index and remember 0.
TSWFStyleChangeRecord* TFlashShape::FirstStyleChange() const noexcept {
  const auto& records = tag_->Edges;
  if (records.empty() || records.front()->ShapeRecType() != TSWFShapeRecType::StyleChange) return nullptr;
  return static_cast<TSWFStyleChangeRecord*>(records.front().get());
}

void TFlashShape::SetFillStyle0(std::uint16_t index) {
  auto* first = FirstStyleChange();
  if (first) first->SetFillStyle0(index);
  fillStyle0_ = first ? index : 0;
}

void TFlashShape::SetFillStyle1(std::uint16_t index) {
  auto* first = FirstStyleChange();
  if (first) first->SetFillStyle1(index);
  fillStyle1_ = first ? index : 0;
}

void TFlashShape::SetLineStyle(std::uint16_t index) {
  auto* first = FirstStyleChange();
  if (first) first->SetLineStyle(index);
  lineStyle_ = first ? index : 0;
}

TSWFFillStyle& TFlashShape::AddFillStyle(std::unique_ptr<TSWFFillStyle> fill) {
  if (!fill) throw std::invalid_argument("AddFillStyle: no fill");
  auto& fills = tag_->FillStyles;
  // Checked before the fill is added, so that the new count, which is also its index, fits 16
  // bits.
  if (fills.size() >= 0xFFFF) throw SwfError("a shape holds at most 65535 fill styles");
  fills.push_back(std::move(fill));
  // Style indexes count from 1, as 0 stands for no fill, so the size after adding is the new
  // fill's index. Adding a fill therefore also selects it.
  SetFillStyle1(static_cast<std::uint16_t>(fills.size()));
  return *fills.back();
}

TSWFFillStyle& TFlashShape::UseFillStyle(const TSWFFillStyle& fill) {
  auto& fills = tag_->FillStyles;
  // Compares addresses, not contents: the argument has to be a fill this shape returned earlier,
  // and an equal one from another shape is refused.
  const auto found = std::find_if(fills.begin(), fills.end(), [&fill](const auto& f) { return f.get() == &fill; });
  if (found == fills.end()) throw std::invalid_argument("UseFillStyle: a fill the shape does not hold");
  SetFillStyle1(static_cast<std::uint16_t>(found - fills.begin() + 1));
  return **found;
}

TSWFColorFill& TFlashShape::SetSolidColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return SetSolidColorRec({r, g, b, a});
}

TSWFColorFill& TFlashShape::SetSolidColorRec(const TSWFRGBARec& color) {
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetRGBA(color);
  // Set here and never cleared by adding an opaque colour later; it decides the tag code and the
  // lowest version the shape needs.
  if (color.A < 255) hasAlpha_ = true;
  return static_cast<TSWFColorFill&>(AddFillStyle(std::move(fill)));
}

TSWFImageFill& TFlashShape::SetImageFill(TFlashImage& image, TImageFillMode mode, float scaleX, float scaleY) {
  auto fill = std::make_unique<TSWFImageFill>();
  fill->BitmapId = image.GetCharacterId();
  switch (mode) {
    case ifmFit: {
      // Fitting divides by the picture's size, so an empty picture is refused before the division.
      if (image.GetWidth() == 0 || image.GetHeight() == 0) {
        throw SwfError("a picture of " + std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight()) +
                       " pixels cannot be fitted to a shape");
      }
      // The small addition (15/4096) makes the picture reach slightly past the shape's edges.
      constexpr double kOverreach = 0.003662109375;
      fill->FillStyleType = kFillClippedBitmap;
      // The scale is twips per picture pixel: a shape 2000 twips wide and a picture 100 pixels
      // wide give 20 plus the small addition.
      fill->Matrix.SetScale(static_cast<float>(GetWidth(true) / static_cast<double>(image.GetWidth()) + kOverreach),
                            static_cast<float>(GetHeight(true) / static_cast<double>(image.GetHeight()) + kOverreach));
      break;
    }
    case ifmTile:
      fill->FillStyleType = kFillRepeatingBitmap;
      fill->Matrix.SetScale(scaleX * kTwipsPerPixel, scaleY * kTwipsPerPixel);
      break;
    case ifmClip:
    default:
      fill->FillStyleType = kFillClippedBitmap;
      fill->Matrix.SetScale(scaleX * kTwipsPerPixel, scaleY * kTwipsPerPixel);
      break;
  }
  // Taken from the bounds as they are now. A later SetBounds neither moves nor rescales a picture
  // fill that was already added.
  fill->Matrix.SetTranslate(bounds_.Xmin() - 5, bounds_.Ymin() - 5);
  auto& added = static_cast<TSWFImageFill&>(AddFillStyle(std::move(fill)));
  // The fill refers to the picture by its character id, and a player needs a character defined
  // before it is used, hence the ordering in the movie.
  if (Owner()) Owner()->PlaceBefore(image, *this);
  return added;
}

std::uint16_t TFlashShape::AddLineStyle(std::uint16_t width, const TSWFRGBARec& color) {
  auto& lines = tag_->LineStyles;
  if (lines.size() >= 0xFFFF) throw SwfError("a shape holds at most 65535 line styles");
  const std::int64_t twips = std::int64_t{width} * GetUnitsFactor();
  // The tag stores the width in 16 bits. At 20 twips per unit a width of 3276 fits with 65520
  // twips, while 3277 would need 65540 and throws.
  if (twips > 0xFFFF) throw SwfError("line width of " + std::to_string(twips) + " twips");
  auto style = std::make_unique<TSWFLineStyle>();
  style->Width = static_cast<std::uint16_t>(twips);
  style->Color.SetRGBA(color);
  if (color.A < 255) hasAlpha_ = true;
  lines.push_back(std::move(style));
  const auto index = static_cast<std::uint16_t>(lines.size());
  SetLineStyle(index);
  return index;
}

TFlashLineStyle& TFlashShape::GetLineStyle() {
  // Created on the first request, so a shape that never asked for a pattern has none to copy or
  // test.
  if (!dashPattern_) dashPattern_ = std::make_unique<TFlashLineStyle>();
  return *dashPattern_;
}

void TFlashShape::SetCharacterId(std::uint16_t id) { tag_->ShapeId = id; }

// The edges keep their own pointer to the movie for scaling; without this they would go on using
// the former owner's units.
void TFlashShape::ChangeOwner() { edges_.SetMovie(Owner()); }

int TFlashShape::GetMinVersion() const { return hasAlpha_ ? 3 : 2; }

void TFlashShape::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  const auto& s = static_cast<const TFlashShape&>(source);
  if (&s == this) return;
  SetFillStyle0(s.fillStyle0_);
  SetFillStyle1(s.fillStyle1_);
  SetLineStyle(s.lineStyle_);
  tag_->Assign(*s.tag_);
  tag_->TagCode = s.tag_->TagCode;
  edges_.AssignPen(s.edges_);
  hasAlpha_ = s.hasAlpha_;
  bounds_ = s.bounds_;
  // The pattern is copied, not shared, so later changes to one shape's dashes leave the other
  // alone.
  dashPattern_ = s.dashPattern_ ? std::make_unique<TFlashLineStyle>(*s.dashPattern_) : nullptr;
}

void TFlashShape::WriteToStream(TBitsEngine& engine) {
  tag_->TagCode = hasAlpha_ ? kTagDefineShape3 : kTagDefineShape2;
  tag_->HasAlpha = hasAlpha_;
  std::int32_t widest = 0;
  for (const auto& line : tag_->LineStyles) widest = std::max<std::int32_t>(widest, line->Width);
  // Half of a line lies outside the path, so the written bounds grow by half the widest line: 20
  // twips for a width of 41. The shape's own bounds stay as they are, and writing again does not
  // widen them further.
  const std::int32_t half = widest / 2;
  tag_->ShapeBounds.SetRec({bounds_.Xmin() - half, bounds_.Xmax() + half, bounds_.Ymin() - half, bounds_.Ymax() + half});

  // A dash pattern cuts the outline for this write only; an empty pattern, or a shape without
  // line styles (no outline to cut), is written as it stands.
  if (!dashPattern_ || dashPattern_->Count() == 0 || tag_->LineStyles.empty()) {
    tag_->WriteToStream(engine);
    return;
  }
  // Taken from the pen: the outline counts as closed if the last contour ended where it started.
  const bool closed = edges_.X() == edges_.StartX() && edges_.Y() == edges_.StartY();
  TSWFShapeRecords dashed = DashShapeRecords(tag_->Edges, *dashPattern_, tag_->FillStyles.size(), closed);
  std::swap(dashed, tag_->Edges);
  // After the swap above, the local list holds the shape's own records. The destructor swaps them
  // back even when writing throws. Only the contents change places, so the edges' pointer to the
  // tag's list stays valid.
  struct Restore {
    TSWFShapeRecords& own;
    TSWFShapeRecords& rewritten;
    ~Restore() { std::swap(own, rewritten); }
  } restore{dashed, tag_->Edges};
  tag_->WriteToStream(engine);
}

}  // namespace swf
