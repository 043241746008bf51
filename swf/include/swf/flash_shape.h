#pragma once
// Shapes of the movie builder: TFlashEdges, the pen that turns moves, lines and quadratic curves
// into shape records (also used for glyph outlines), TFlashLineStyle, a dash pattern, and
// TFlashShape, which becomes one DefineShape2 or DefineShape3 tag and, when dashed, cuts its
// outline into dashes as it is written.

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/flash_object.h"
#include "swf/shape_tags.h"

namespace swf {

class TFlashImage;

// Appends records to a record list it does not own. Coordinates are multiplied by the factor: 1
// with RawUnits, without a movie, or in a twips movie; 20 in a pixel movie. The pen position is
// kept in twips. Operations that append records answer the last record appended, or null.
class TFlashEdges {
 public:
  // Pen at (0, 0); the list's last record, or a new style change appended when the last record is
  // none, announces fill style 1 (index 0 until a fill is applied).
  explicit TFlashEdges(TSWFShapeRecords& records, TFlashMovie* movie = nullptr);

  TSWFShapeRecords& Records() const noexcept { return *records_; }
  TFlashMovie* Movie() const noexcept { return movie_; }
  void SetMovie(TFlashMovie* movie) noexcept { movie_ = movie; }
  bool RawUnits = false;

  std::int32_t X() const noexcept { return x_; }
  std::int32_t Y() const noexcept { return y_; }
  std::int32_t StartX() const noexcept { return startX_; }
  std::int32_t StartY() const noexcept { return startY_; }
  int Factor() const noexcept;

  // The last record when it is a style change, else a new style change appended.
  TSWFStyleChangeRecord& GetStyleChange();
  // Absolute move; nothing is recorded when only the first style change stands in the list and
  // the pen is at the point already.
  TSWFShapeRecord* MoveTo(std::int32_t x, std::int32_t y);
  // Move relative to the pen; (0, 0) records nothing.
  TSWFShapeRecord* MoveDelta(std::int32_t dx, std::int32_t dy);
  // Straight edges, split into pieces of at most 65535 twips per axis; a zero offset records
  // nothing.
  TSWFShapeRecord* LineTo(std::int32_t x, std::int32_t y);
  TSWFShapeRecord* LineDelta(std::int32_t dx, std::int32_t dy);
  // A quadratic curve to an absolute anchor through an absolute control point; nothing when the
  // anchor is the pen. Degenerate curves become straight edges.
  TSWFShapeRecord* CurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t anchorX, std::int32_t anchorY);
  // The control point relative to the pen, the anchor relative to the control point.
  TSWFShapeRecord* CurveDelta(std::int32_t controlDX, std::int32_t controlDY, std::int32_t anchorDX,
                              std::int32_t anchorDY);
  // A straight line back to the start of the sub-path (not scaled) when the pen is elsewhere.
  TSWFShapeRecord* CloseShape();
  TSWFShapeRecord* EndShape();
  // Four line offsets: (w, 0), (0, h), (-w, 0), (0, -h).
  TSWFShapeRecord* Rectangle(std::int32_t width, std::int32_t height);
  // Eight curves, clockwise from the right-hand middle of the box that starts at the pen.
  TSWFShapeRecord* Ellipse(std::int32_t width, std::int32_t height);
  TSWFShapeRecord* RoundRect(std::int32_t width, std::int32_t height, std::int32_t radius);
  // Mirrors every record already in the list on the chosen axes.
  void Flip(bool flipX, bool flipY);
  // Takes the pen position and sub-path start of another pen (after its records were copied).
  void AssignPen(const TFlashEdges& source) noexcept;

 private:
  TSWFShapeRecord* AddLine(std::int64_t dx, std::int64_t dy);
  TSWFShapeRecord* AddCurve(std::int64_t controlDX, std::int64_t controlDY, std::int64_t anchorDX,
                            std::int64_t anchorDY);
  // The eight curves of a box w x h (already scaled).
  TSWFShapeRecord* ArcCurve(int index, std::int64_t width, std::int64_t height);
  TSWFShapeRecord* Append(std::unique_ptr<TSWFShapeRecord> record);

  TSWFShapeRecords* records_;
  TFlashMovie* movie_;
  std::int32_t x_ = 0, y_ = 0;
  std::int32_t startX_ = 0, startY_ = 0;
};

// A dash pattern: lengths in whole pixels, drawn and left out in turn. Owns its entries.
class TFlashLineStyle {
 public:
  // Appends a dash of 1 to 255 pixels; 0 never advances along a line, so it throws SwfError.
  void Add(std::uint8_t length);
  std::uint8_t Count() const noexcept { return static_cast<std::uint8_t>(entries_.size()); }
  std::uint8_t Entry(std::size_t index) const { return entries_.at(index); }
  void Clear() noexcept { entries_.clear(); }
  const std::vector<std::uint8_t>& Entries() const noexcept { return entries_; }

 private:
  std::vector<std::uint8_t> entries_;
};

enum TImageFillMode : std::uint8_t { ifmClip = 0, ifmFit = 1, ifmTile = 2 };

class TFlashShape final : public TFlashVisualObject {
 public:
  explicit TFlashShape(TFlashMovie* owner = nullptr);
  ~TFlashShape() override;

  // The tag that holds the styles and records; its code is settled when the shape is written.
  TSWFDefineShape& Tag() noexcept { return *tag_; }
  const TSWFDefineShape& Tag() const noexcept { return *tag_; }
  TFlashEdges& Edges() noexcept { return edges_; }
  // Twips.
  const TSWFRect& Bounds() const noexcept { return bounds_; }

  // Stored times the units factor.
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // The bounds divided by the units factor.
  std::int32_t GetXMin() const noexcept;
  std::int32_t GetXMax() const noexcept;
  std::int32_t GetYMin() const noexcept;
  std::int32_t GetYMax() const noexcept;
  // GetXMax - GetXMin (GetYMax - GetYMin), times the units factor when scaled.
  std::int32_t GetWidth(bool scaled) const noexcept;
  std::int32_t GetHeight(bool scaled) const noexcept;

  // Adds the fill to the tag and applies fill style 1 = its index; answers it.
  TSWFFillStyle& AddFillStyle(std::unique_ptr<TSWFFillStyle> fill);
  // Applies fill style 1 = the index of a fill the tag holds already (std::invalid_argument for
  // another).
  TSWFFillStyle& UseFillStyle(const TSWFFillStyle& fill);
  TSWFColorFill& SetSolidColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  // A colour with alpha below 255 makes the shape a DefineShape3.
  TSWFColorFill& SetSolidColorRec(const TSWFRGBARec& color);
  // A bitmap fill of the image (set the bounds first: the fill is placed from them). Clip and tile
  // scale the picture by scaleX and scaleY; fit stretches it onto the bounds and throws SwfError
  // for an image without a size. When the image stands after the shape in the owner's object
  // list, the image moves to the shape's place, so the bitmap is defined before its use.
  TSWFImageFill& SetImageFill(TFlashImage& image, TImageFillMode mode, float scaleX = 1.0f, float scaleY = 1.0f);
  // A line style of width (times the units factor) and colour, applied to the path; answers its
  // index.
  std::uint16_t AddLineStyle(std::uint16_t width, const TSWFRGBARec& color);

  // Each applies its index to the path's first record when that is a style change and keeps it;
  // without such a record the kept index becomes 0.
  void SetFillStyle0(std::uint16_t index);
  void SetFillStyle1(std::uint16_t index);
  void SetLineStyle(std::uint16_t index);
  std::uint16_t FillStyle0() const noexcept { return fillStyle0_; }
  std::uint16_t FillStyle1() const noexcept { return fillStyle1_; }
  std::uint16_t LineStyle() const noexcept { return lineStyle_; }

  bool HasAlpha() const noexcept { return hasAlpha_; }
  // The dash pattern, made on first use: from then on the outline is dashed when written (an
  // empty pattern leaves it solid).
  TFlashLineStyle& GetLineStyle();
  bool IsDashed() const noexcept { return dashPattern_ != nullptr; }

  std::uint16_t GetCharacterId() const override { return tag_->ShapeId; }
  void SetCharacterId(std::uint16_t id) override;
  void ChangeOwner() override;
  // 2, or 3 with alpha.
  int GetMinVersion() const override;
  // The id and owner, the style indexes, the tag, alpha, bounds and dash pattern.
  void Assign(const TBasedSWFObject& source) override;
  // DefineShape3 with alpha, else DefineShape2; bounds widened by half the widest line; a dashed
  // outline rewritten for this write only. Throws SwfError for a value the tag cannot hold.
  void WriteToStream(TBitsEngine& engine) override;

 private:
  // The path's first record when it is a style change.
  TSWFStyleChangeRecord* FirstStyleChange() const noexcept;

  std::unique_ptr<TSWFDefineShape> tag_;
  TFlashEdges edges_;
  TSWFRect bounds_;
  std::uint16_t fillStyle0_ = 0;
  std::uint16_t fillStyle1_ = 0;
  std::uint16_t lineStyle_ = 0;
  bool hasAlpha_ = false;
  std::unique_ptr<TFlashLineStyle> dashPattern_;
};

// The outline of a shape's records cut into dashes by the pattern, as TFlashShape writes a dashed
// shape: with fillStyleCount > 0 and closedOutline, the records first once with their line styles
// removed (the fill), then the dashed outline. An empty pattern answers a copy of the records.
TSWFShapeRecords DashShapeRecords(const TSWFShapeRecords& records, const TFlashLineStyle& pattern,
                                  std::size_t fillStyleCount, bool closedOutline);

}  // namespace swf
