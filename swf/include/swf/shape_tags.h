#pragma once
// Shapes: line and fill styles, the four shape records, and DefineShape, DefineShape2 and
// DefineShape3. Glyph outlines of the font tags and the edges of morph shapes use the same records.
//
// Packed limits: an edge delta needs |v| < 2^16 (the field count is written as count - 2 in four
// bits), a style index must fit its index width, a style list holds at most 65535 entries; the
// writer throws SwfError beyond them instead of writing a field a reader would misread.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "swf/swf_object.h"
#include "swf/swf_records.h"

namespace swf {

// Fill style type bytes.
inline constexpr std::uint8_t kFillSolid = 0x00;
inline constexpr std::uint8_t kFillLinearGradient = 0x10;
inline constexpr std::uint8_t kFillRadialGradient = 0x12;
inline constexpr std::uint8_t kFillRepeatingBitmap = 0x40;
inline constexpr std::uint8_t kFillClippedBitmap = 0x41;
inline constexpr std::uint8_t kFillRepeatingBitmapHard = 0x42;
inline constexpr std::uint8_t kFillClippedBitmapHard = 0x43;

// The most records a gradient holds.
inline constexpr int kMaxGradientRecords = 8;

// A line style: width in twips and a colour (RGBA when the colour has alpha, else RGB).
class TSWFLineStyle {
 public:
  std::uint16_t Width = 0;
  TSWFRGBA Color{false};

  void Assign(const TSWFLineStyle& source) { *this = source; }
  void ReadFromStream(TBitsEngine& engine);
  void WriteToStream(TBitsEngine& engine) const;
};

// A fill style. The caller reads the type byte, makes the class by it (CreateFillStyle) and sets
// HasAlpha before ReadFromStream reads the rest; WriteToStream writes the type byte and the rest.
class TSWFFillStyle {
 public:
  TSWFFillStyle(const TSWFFillStyle&) = default;
  TSWFFillStyle& operator=(const TSWFFillStyle&) = default;
  virtual ~TSWFFillStyle() = default;

  // Colours are written as RGBA.
  bool HasAlpha = false;
  // The SWF type byte; it must be one of the types of the style's class.
  std::uint8_t FillStyleType = kFillSolid;

  // Copies type, alpha setting and fields of a style of the same class (std::invalid_argument for
  // another class).
  virtual void Assign(const TSWFFillStyle& source) = 0;
  virtual void ReadFromStream(TBitsEngine& engine) = 0;
  // SwfError for a type byte that is not one of the class's types.
  virtual void WriteToStream(TBitsEngine& engine) = 0;
  // A style of the same class with the same state.
  virtual std::unique_ptr<TSWFFillStyle> Clone() const = 0;
  // Hands a bitmap fill's bitmap id to visitor.RefersTo; other styles have none.
  virtual void VisitCharacterIds(TSWFCharacterIdVisitor& /*visitor*/) {}

 protected:
  explicit TSWFFillStyle(std::uint8_t type) noexcept : FillStyleType(type) {}
};

// Type 0x00.
class TSWFColorFill final : public TSWFFillStyle {
 public:
  TSWFColorFill() noexcept : TSWFFillStyle(kFillSolid) {}
  TSWFRGBA Color{false};

  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFFillStyle> Clone() const override { return std::make_unique<TSWFColorFill>(*this); }
};

// One record of a gradient: where the colour stands (0 to 255) and the colour.
struct TSWFGradientRecord {
  std::uint8_t Ratio = 0;
  TSWFRGBA Color{false};
};

// Types 0x10 (linear) and 0x12 (radial); 0x10 after construction.
class TSWFGradientFill final : public TSWFFillStyle {
 public:
  TSWFGradientFill() noexcept : TSWFFillStyle(kFillLinearGradient) {}
  TSWFMatrix Matrix;
  // Records written, 1 to 8 (more throws SwfError when written; a file announcing more is refused).
  int Count = 0;

  // Record index (1 to 8) as colour; std::out_of_range for another index.
  TSWFRGBA& GetColor(int index) { return Record(index).Color; }
  // The record's colour and ratio.
  std::pair<TSWFRGBARec, std::uint8_t> GetGradRecord(int index) const;
  void SetRatio(int index, std::uint8_t ratio) { Record(index).Ratio = ratio; }

  void Assign(const TSWFFillStyle& source) override;
  // SwfError for a count above 8.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFFillStyle> Clone() const override { return std::make_unique<TSWFGradientFill>(*this); }

 private:
  TSWFGradientRecord& Record(int index);
  const TSWFGradientRecord& Record(int index) const;
  std::array<TSWFGradientRecord, kMaxGradientRecords> records_;
};

// Types 0x40 to 0x43 (repeating, clipped, and their non-smoothed forms); 0x41 after construction.
class TSWFImageFill final : public TSWFFillStyle {
 public:
  TSWFImageFill() noexcept : TSWFFillStyle(kFillClippedBitmap) {}
  std::uint16_t BitmapId = 0;
  TSWFMatrix Matrix;

  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFFillStyle> Clone() const override { return std::make_unique<TSWFImageFill>(*this); }
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(BitmapId); }
};

using TSWFFillStyles = std::vector<std::unique_ptr<TSWFFillStyle>>;
using TSWFLineStyles = std::vector<std::unique_ptr<TSWFLineStyle>>;

// A new fill style of the class for a type byte, with that type; SwfError for a type without one.
std::unique_ptr<TSWFFillStyle> CreateFillStyle(std::uint8_t type);

// Style arrays: a count below 255 is one byte, more is the byte 255 and a UI16 (more than 65535
// throws SwfError). Each style or line colour first gets hasAlpha. Readers accept both count forms.
void WriteFillStyles(TBitsEngine& engine, TSWFFillStyles& styles, bool hasAlpha);
void WriteLineStyles(TBitsEngine& engine, TSWFLineStyles& styles, bool hasAlpha);
void ReadFillStyles(TBitsEngine& engine, TSWFFillStyles& styles, bool hasAlpha);
void ReadLineStyles(TBitsEngine& engine, TSWFLineStyles& styles, bool hasAlpha);
// The count of a style array as written, and read back.
void WriteStyleCount(TBitsEngine& engine, std::size_t count);
std::uint16_t ReadStyleCount(TBitsEngine& engine);

enum class TSWFShapeRecType : std::uint8_t { End = 0, StyleChange = 1, StraightEdge = 2, CurvedEdge = 3 };

// One shape record. Records are bit-packed one after the other without pad bits.
class TSWFShapeRecord {
 public:
  TSWFShapeRecord(const TSWFShapeRecord&) = default;
  TSWFShapeRecord& operator=(const TSWFShapeRecord&) = default;
  virtual ~TSWFShapeRecord() = default;

  TSWFShapeRecType ShapeRecType() const noexcept { return type_; }

  // Copies a record of the same class (std::invalid_argument for another class).
  virtual void Assign(const TSWFShapeRecord& source) = 0;
  // SwfError for a value beyond its field.
  virtual void WriteToStream(TBitsEngine& engine) = 0;
  // A record of the same class with the same state (new styles copied).
  virtual std::unique_ptr<TSWFShapeRecord> Clone() const = 0;

 protected:
  explicit TSWFShapeRecord(TSWFShapeRecType type) noexcept : type_(type) {}

 private:
  TSWFShapeRecType type_;
};

using TSWFShapeRecords = std::vector<std::unique_ptr<TSWFShapeRecord>>;

// Six zero bits.
class TSWFEndShapeRecord final : public TSWFShapeRecord {
 public:
  TSWFEndShapeRecord() noexcept : TSWFShapeRecord(TSWFShapeRecType::End) {}
  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFShapeRecord> Clone() const override { return std::make_unique<TSWFEndShapeRecord>(*this); }
};

// A line by (DeltaX, DeltaY) twips; (0, 0) writes nothing.
class TSWFStraightEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFStraightEdgeRecord() noexcept : TSWFShapeRecord(TSWFShapeRecType::StraightEdge) {}
  TSWFStraightEdgeRecord(std::int32_t deltaX, std::int32_t deltaY) noexcept
      : TSWFShapeRecord(TSWFShapeRecType::StraightEdge), DeltaX(deltaX), DeltaY(deltaY) {}
  std::int32_t DeltaX = 0;
  std::int32_t DeltaY = 0;

  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFShapeRecord> Clone() const override { return std::make_unique<TSWFStraightEdgeRecord>(*this); }

 protected:
  explicit TSWFStraightEdgeRecord(TSWFShapeRecType type) noexcept : TSWFShapeRecord(type) {}
};

// A quadratic curve: the control point relative to the pen, the anchor relative to the control
// point; all four zero writes nothing.
class TSWFCurvedEdgeRecord final : public TSWFShapeRecord {
 public:
  TSWFCurvedEdgeRecord() noexcept : TSWFShapeRecord(TSWFShapeRecType::CurvedEdge) {}
  TSWFCurvedEdgeRecord(std::int32_t controlDeltaX, std::int32_t controlDeltaY, std::int32_t anchorDeltaX,
                       std::int32_t anchorDeltaY) noexcept
      : TSWFShapeRecord(TSWFShapeRecType::CurvedEdge),
        ControlDeltaX(controlDeltaX),
        ControlDeltaY(controlDeltaY),
        AnchorDeltaX(anchorDeltaX),
        AnchorDeltaY(anchorDeltaY) {}
  std::int32_t ControlDeltaX = 0;
  std::int32_t ControlDeltaY = 0;
  std::int32_t AnchorDeltaX = 0;
  std::int32_t AnchorDeltaY = 0;

  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFShapeRecord> Clone() const override { return std::make_unique<TSWFCurvedEdgeRecord>(*this); }
};

// A style change: DeltaX and DeltaY are the move-to point (absolute, twips).
class TSWFStyleChangeRecord final : public TSWFStraightEdgeRecord {
 public:
  TSWFStyleChangeRecord() noexcept : TSWFStraightEdgeRecord(TSWFShapeRecType::StyleChange) {}
  TSWFStyleChangeRecord(const TSWFStyleChangeRecord& other);
  TSWFStyleChangeRecord& operator=(const TSWFStyleChangeRecord& other);

  bool StateNewStyles = false;
  bool StateLineStyle = false;
  bool StateFillStyle1 = false;
  bool StateFillStyle0 = false;
  bool StateMoveTo = false;
  // Style indices, 1-based, 0 = none.
  std::uint16_t FillStyle0 = 0;
  std::uint16_t FillStyle1 = 0;
  std::uint16_t LineStyle = 0;
  // Index widths used when the record is written; with new styles, writing sets them to the widths
  // of the new lists, which hold for the records that follow.
  int NumFillBits = 0;
  int NumLineBits = 0;
  // The new styles are written with alpha.
  bool HasAlpha = false;

  // The new style lists; each getter sets StateNewStyles.
  TSWFFillStyles& GetNewFillStyles();
  TSWFLineStyles& GetNewLineStyles();
  const TSWFFillStyles& NewFillStyles() const noexcept { return newFillStyles_; }
  const TSWFLineStyles& NewLineStyles() const noexcept { return newLineStyles_; }

  // Each stores the index and sets its flag.
  void SetFillStyle0(std::uint16_t index) noexcept;
  void SetFillStyle1(std::uint16_t index) noexcept;
  void SetLineStyle(std::uint16_t index) noexcept;
  // Stores the move-to point and sets StateMoveTo.
  void SetMoveTo(std::int32_t x, std::int32_t y) noexcept;

  // Copies the move-to point, widths, indices, flags, alpha setting and (with new styles) copies of
  // the new style lists.
  void Assign(const TSWFShapeRecord& source) override;
  // The move flag is StateMoveTo when any other flag is set, and 1 when none is (a record without
  // flags would read as the end record).
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFShapeRecord> Clone() const override { return std::make_unique<TSWFStyleChangeRecord>(*this); }
  // Hands the bitmap ids of the new fill styles to visitor.RefersTo.
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor);

 private:
  TSWFFillStyles newFillStyles_;
  TSWFLineStyles newLineStyles_;
};

class TSWFDefineShape;

// Reads records up to and including the end record, then drops the rest of the byte. The index
// widths start as given and change after a record with new styles. New styles found get the
// shape's alpha setting (with no shape: alpha). SwfError for a fill type without a class or a
// read past the data.
void ReadShapeRecords(TBitsEngine& engine, TSWFShapeRecords& records, int numFillBits, const TSWFDefineShape* shape,
                      int numLineBits);
// Appends a copy of each record of source to target; an empty source clears target instead.
void CopyShapeRecords(const TSWFShapeRecords& source, TSWFShapeRecords& target);
// Hands the bitmap ids of the new fill styles of every style-change record to visitor.RefersTo.
void VisitShapeRecordIds(TSWFShapeRecords& records, TSWFCharacterIdVisitor& visitor);

// DefineShape (code 2); DefineShape2 (22) and DefineShape3 (32, with alpha) differ only in code
// and alpha. The code may be changed on an object (a builder settles it when writing); the
// minimum version follows the code.
class TSWFDefineShape : public TSWFObject {
 public:
  TSWFDefineShape() noexcept : TSWFObject(kTagDefineShape) {}

  std::uint16_t ShapeId = 0;
  TSWFRect ShapeBounds;
  TSWFFillStyles FillStyles;
  TSWFLineStyles LineStyles;
  TSWFShapeRecords Edges;
  bool HasAlpha = false;

  TSWFShapeRecord& GetEdgeRecord(std::size_t index) const { return *Edges.at(index); }

  // 1 for code 2, 2 for code 22, 3 for code 32.
  int GetMinVersion() const override;
  // Copies from any shape tag: BodySize, ShapeId, ShapeBounds, HasAlpha, the records and styles.
  void Assign(const TBasedSWFObject& source) override;
  // SwfError for a fill type without a class, a gradient of more than eight records, a style
  // index wider than the writer's index widths (so it could not be written again), or a read past
  // the body.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  // Defines ShapeId; refers to the bitmaps of its fills and of the records' new fills.
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;

 protected:
  explicit TSWFDefineShape(std::uint16_t tagCode, bool hasAlpha) noexcept
      : TSWFObject(tagCode), HasAlpha(hasAlpha) {}
};

class TSWFDefineShape2 final : public TSWFDefineShape {
 public:
  TSWFDefineShape2() noexcept : TSWFDefineShape(kTagDefineShape2, false) {}
};

class TSWFDefineShape3 final : public TSWFDefineShape {
 public:
  TSWFDefineShape3() noexcept : TSWFDefineShape(kTagDefineShape3, true) {}
};

}  // namespace swf
