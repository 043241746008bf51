#pragma once
// DefineMorphShape and its morph styles: a shape given twice, at its start and at its end, with
// styles that pair a start and an end value. Morph colours always carry alpha.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/shape_tags.h"

namespace swf {

class TSWFMorphLineStyle {
 public:
  std::uint16_t StartWidth = 0;
  std::uint16_t EndWidth = 0;
  TSWFRGBA StartColor{true};
  TSWFRGBA EndColor{true};

  void Assign(const TSWFMorphLineStyle& source) { *this = source; }
  void ReadFromStream(TBitsEngine& engine);
  void WriteToStream(TBitsEngine& engine) const;
};

// A morph fill style; read and written like TSWFFillStyle (the caller reads the type byte and
// makes the class by it with CreateMorphFillStyle).
class TSWFMorphFillStyle {
 public:
  TSWFMorphFillStyle(const TSWFMorphFillStyle&) = default;
  TSWFMorphFillStyle& operator=(const TSWFMorphFillStyle&) = default;
  virtual ~TSWFMorphFillStyle() = default;

  std::uint8_t FillStyleType = kFillSolid;

  // Copies type and fields of a style of the same class (std::invalid_argument for another).
  virtual void Assign(const TSWFMorphFillStyle& source) = 0;
  virtual void ReadFromStream(TBitsEngine& engine) = 0;
  // SwfError for a type byte that is not one of the class's types.
  virtual void WriteToStream(TBitsEngine& engine) = 0;
  virtual std::unique_ptr<TSWFMorphFillStyle> Clone() const = 0;
  virtual void VisitCharacterIds(TSWFCharacterIdVisitor& /*visitor*/) {}

 protected:
  explicit TSWFMorphFillStyle(std::uint8_t type) noexcept : FillStyleType(type) {}
};

// Type 0x00.
class TSWFMorphColorFill final : public TSWFMorphFillStyle {
 public:
  TSWFMorphColorFill() noexcept : TSWFMorphFillStyle(kFillSolid) {}
  TSWFRGBA StartColor{true};
  TSWFRGBA EndColor{true};

  void Assign(const TSWFMorphFillStyle& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFMorphFillStyle> Clone() const override { return std::make_unique<TSWFMorphColorFill>(*this); }
};

struct TSWFMorphGradientRecord {
  std::uint8_t StartRatio = 0;
  TSWFRGBA StartColor{true};
  std::uint8_t EndRatio = 0;
  TSWFRGBA EndColor{true};
};

// Types 0x10 and 0x12; 0x10 after construction.
class TSWFMorphGradientFill final : public TSWFMorphFillStyle {
 public:
  TSWFMorphGradientFill() noexcept : TSWFMorphFillStyle(kFillLinearGradient) {}
  TSWFMatrix StartMatrix;
  TSWFMatrix EndMatrix;
  // Records written, 1 to 8 (more throws SwfError when written; a file announcing more is refused).
  int Count = 0;

  // Record index 1 to 8; std::out_of_range for another index.
  TSWFRGBA& GetStartColor(int index) { return Record(index).StartColor; }
  TSWFRGBA& GetEndColor(int index) { return Record(index).EndColor; }
  std::uint8_t GetStartRatio(int index) const { return Record(index).StartRatio; }
  std::uint8_t GetEndRatio(int index) const { return Record(index).EndRatio; }
  void SetStartRatio(int index, std::uint8_t ratio) { Record(index).StartRatio = ratio; }
  void SetEndRatio(int index, std::uint8_t ratio) { Record(index).EndRatio = ratio; }

  void Assign(const TSWFMorphFillStyle& source) override;
  // SwfError for a count above 8.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFMorphFillStyle> Clone() const override {
    return std::make_unique<TSWFMorphGradientFill>(*this);
  }

 private:
  TSWFMorphGradientRecord& Record(int index);
  const TSWFMorphGradientRecord& Record(int index) const;
  std::array<TSWFMorphGradientRecord, kMaxGradientRecords> records_;
};

// Types 0x40 to 0x43; 0x41 after construction.
class TSWFMorphImageFill final : public TSWFMorphFillStyle {
 public:
  TSWFMorphImageFill() noexcept : TSWFMorphFillStyle(kFillClippedBitmap) {}
  std::uint16_t BitmapId = 0;
  TSWFMatrix StartMatrix;
  TSWFMatrix EndMatrix;

  void Assign(const TSWFMorphFillStyle& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::unique_ptr<TSWFMorphFillStyle> Clone() const override { return std::make_unique<TSWFMorphImageFill>(*this); }
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(BitmapId); }
};

using TSWFMorphFillStyles = std::vector<std::unique_ptr<TSWFMorphFillStyle>>;
using TSWFMorphLineStyles = std::vector<std::unique_ptr<TSWFMorphLineStyle>>;

// A new morph fill style of the class for a type byte, with that type; SwfError for a type
// without one.
std::unique_ptr<TSWFMorphFillStyle> CreateMorphFillStyle(std::uint8_t type);

class TSWFDefineMorphShape final : public TSWFObject {
 public:
  TSWFDefineMorphShape() noexcept : TSWFObject(kTagDefineMorphShape) {}

  std::uint16_t CharacterId = 0;
  TSWFRect StartBounds;
  TSWFRect EndBounds;
  TSWFMorphFillStyles MorphFillStyles;
  TSWFMorphLineStyles MorphLineStyles;
  TSWFShapeRecords StartEdges;
  TSWFShapeRecords EndEdges;

  TSWFShapeRecord& GetStartEdgeRecord(std::size_t index) const { return *StartEdges.at(index); }
  TSWFShapeRecord& GetEndEdgeRecord(std::size_t index) const { return *EndEdges.at(index); }

  int GetMinVersion() const override { return 3; }
  void Assign(const TBasedSWFObject& source) override;
  // SwfError for a fill type without a class, a gradient of more than eight records, a start-edge
  // style index wider than the writer's index widths, or a read past the body.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  // Defines CharacterId; refers to the bitmaps of its fills and of the records' new fills.
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;
};

}  // namespace swf
