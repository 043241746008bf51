#include "swf/shape_tags.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "swf/swf_error.h"
#include "swf/swf_tools.h"
#include "style_helpers.h"

namespace swf {

namespace {

// The largest count an edge's count field can announce: count - 2 in four bits.
constexpr int kMaxEdgeFieldBits = 17;
// The largest count of a move-to (five bits).
constexpr int kMaxMoveFieldBits = 31;
// A style array count from this value on is the byte 255 and a UI16.
constexpr std::uint8_t kExtendedCount = 255;

void WriteColor(TBitsEngine& engine, const TSWFRGBA& color, bool withAlpha) {
  if (withAlpha) {
    engine.WriteRGBA(color.GetRGBA());
  } else {
    engine.WriteRGB(color.GetRGB());
  }
}

void ReadColor(TBitsEngine& engine, TSWFRGBA& color, bool withAlpha) {
  color.SetHasAlpha(withAlpha);
  if (withAlpha) {
    color.SetRGBA(engine.ReadRGBA());
  } else {
    color.SetRGB(engine.ReadRGB());
  }
}

}  // namespace

// ---------------------------------------------------------------- styles

void TSWFLineStyle::ReadFromStream(TBitsEngine& engine) {
  Width = engine.ReadWord();
  ReadColor(engine, Color, Color.HasAlpha());
}

void TSWFLineStyle::WriteToStream(TBitsEngine& engine) const {
  engine.WriteWord(Width);
  WriteColor(engine, Color, Color.HasAlpha());
}

void TSWFColorFill::Assign(const TSWFFillStyle& source) { *this = SourceAs(*this, source); }

void TSWFColorFill::ReadFromStream(TBitsEngine& engine) { ReadColor(engine, Color, HasAlpha); }

void TSWFColorFill::WriteToStream(TBitsEngine& engine) {
  CheckFillType(FillStyleType, FillKind::Solid);
  engine.WriteByte(FillStyleType);
  WriteColor(engine, Color, HasAlpha);
}

TSWFGradientRecord& TSWFGradientFill::Record(int index) { return records_[GradientSlot(index)]; }

const TSWFGradientRecord& TSWFGradientFill::Record(int index) const { return records_[GradientSlot(index)]; }

std::pair<TSWFRGBARec, std::uint8_t> TSWFGradientFill::GetGradRecord(int index) const {
  const TSWFGradientRecord& record = Record(index);
  return {record.Color.GetRGBA(), record.Ratio};
}

void TSWFGradientFill::Assign(const TSWFFillStyle& source) { *this = SourceAs(*this, source); }

void TSWFGradientFill::ReadFromStream(TBitsEngine& engine) {
  Matrix.SetRec(engine.ReadMatrix());
  const std::uint8_t count = engine.ReadByte();
  CheckGradientCount(count);
  Count = count;
  for (int i = 1; i <= Count; ++i) {
    TSWFGradientRecord& record = Record(i);
    record.Ratio = engine.ReadByte();
    ReadColor(engine, record.Color, HasAlpha);
  }
}

void TSWFGradientFill::WriteToStream(TBitsEngine& engine) {
  CheckFillType(FillStyleType, FillKind::Gradient);
  CheckGradientCount(Count);
  engine.WriteByte(FillStyleType);
  engine.WriteMatrix(Matrix.GetRec());
  engine.WriteByte(static_cast<std::uint8_t>(Count));
  for (int i = 1; i <= Count; ++i) {
    const TSWFGradientRecord& record = Record(i);
    engine.WriteByte(record.Ratio);
    WriteColor(engine, record.Color, HasAlpha);
  }
}

void TSWFImageFill::Assign(const TSWFFillStyle& source) { *this = SourceAs(*this, source); }

void TSWFImageFill::ReadFromStream(TBitsEngine& engine) {
  BitmapId = engine.ReadWord();
  Matrix.SetRec(engine.ReadMatrix());
}

void TSWFImageFill::WriteToStream(TBitsEngine& engine) {
  CheckFillType(FillStyleType, FillKind::Bitmap);
  engine.WriteByte(FillStyleType);
  engine.WriteWord(BitmapId);
  engine.WriteMatrix(Matrix.GetRec());
}

std::unique_ptr<TSWFFillStyle> CreateFillStyle(std::uint8_t type) {
  return MakeFillStyle<TSWFFillStyle, TSWFColorFill, TSWFGradientFill, TSWFImageFill>(type);
}

void WriteStyleCount(TBitsEngine& engine, std::size_t count) {
  if (count > 0xFFFF) throw SwfError(std::to_string(count) + " styles do not fit a style array");
  if (count < kExtendedCount) {
    engine.WriteByte(static_cast<std::uint8_t>(count));
  } else {
    engine.WriteByte(kExtendedCount);
    engine.WriteWord(static_cast<std::uint16_t>(count));
  }
}

std::uint16_t ReadStyleCount(TBitsEngine& engine) {
  const std::uint8_t count = engine.ReadByte();
  return count == kExtendedCount ? engine.ReadWord() : count;
}

void WriteFillStyles(TBitsEngine& engine, TSWFFillStyles& styles, bool hasAlpha) {
  WriteStyleCount(engine, styles.size());
  for (const auto& style : styles) {
    style->HasAlpha = hasAlpha;
    style->WriteToStream(engine);
  }
}

void WriteLineStyles(TBitsEngine& engine, TSWFLineStyles& styles, bool hasAlpha) {
  WriteStyleCount(engine, styles.size());
  for (const auto& style : styles) {
    style->Color.SetHasAlpha(hasAlpha);
    style->WriteToStream(engine);
  }
}

void ReadFillStyles(TBitsEngine& engine, TSWFFillStyles& styles, bool hasAlpha) {
  styles.clear();
  const std::uint16_t count = ReadStyleCount(engine);
  for (std::uint16_t i = 0; i < count; ++i) {
    auto style = CreateFillStyle(engine.ReadByte());
    style->HasAlpha = hasAlpha;
    style->ReadFromStream(engine);
    styles.push_back(std::move(style));
  }
}

void ReadLineStyles(TBitsEngine& engine, TSWFLineStyles& styles, bool hasAlpha) {
  styles.clear();
  const std::uint16_t count = ReadStyleCount(engine);
  for (std::uint16_t i = 0; i < count; ++i) {
    auto style = std::make_unique<TSWFLineStyle>();
    style->Color.SetHasAlpha(hasAlpha);
    style->ReadFromStream(engine);
    styles.push_back(std::move(style));
  }
}

// ---------------------------------------------------------------- records

void TSWFEndShapeRecord::Assign(const TSWFShapeRecord& source) { SourceAs(*this, source); }

void TSWFEndShapeRecord::WriteToStream(TBitsEngine& engine) { engine.WriteBits(0, 6); }

void TSWFStraightEdgeRecord::Assign(const TSWFShapeRecord& source) {
  *this = SourceAs(*this, source);
}

void TSWFStraightEdgeRecord::WriteToStream(TBitsEngine& engine) {
  if (DeltaX == 0 && DeltaY == 0) return;
  const int n = SignedFieldWidth({DeltaX, DeltaY}, kMaxEdgeFieldBits);
  engine.WriteBits(0b11, 2);
  engine.WriteBits(static_cast<std::uint32_t>(n - 2), 4);
  if (DeltaX != 0 && DeltaY != 0) {
    engine.WriteBit(true);
    engine.WriteSignedBits(DeltaX, n);
    engine.WriteSignedBits(DeltaY, n);
  } else {
    engine.WriteBit(false);
    engine.WriteBit(DeltaX == 0);
    engine.WriteSignedBits(DeltaX == 0 ? DeltaY : DeltaX, n);
  }
}

void TSWFCurvedEdgeRecord::Assign(const TSWFShapeRecord& source) {
  *this = SourceAs(*this, source);
}

void TSWFCurvedEdgeRecord::WriteToStream(TBitsEngine& engine) {
  if (ControlDeltaX == 0 && ControlDeltaY == 0 && AnchorDeltaX == 0 && AnchorDeltaY == 0) return;
  const int n = SignedFieldWidth({ControlDeltaX, ControlDeltaY, AnchorDeltaX, AnchorDeltaY}, kMaxEdgeFieldBits);
  engine.WriteBits(0b10, 2);
  engine.WriteBits(static_cast<std::uint32_t>(n - 2), 4);
  engine.WriteSignedBits(ControlDeltaX, n);
  engine.WriteSignedBits(ControlDeltaY, n);
  engine.WriteSignedBits(AnchorDeltaX, n);
  engine.WriteSignedBits(AnchorDeltaY, n);
}

TSWFStyleChangeRecord::TSWFStyleChangeRecord(const TSWFStyleChangeRecord& other) : TSWFStraightEdgeRecord(other) {
  *this = other;
}

TSWFStyleChangeRecord& TSWFStyleChangeRecord::operator=(const TSWFStyleChangeRecord& other) {
  if (this == &other) return *this;
  TSWFStraightEdgeRecord::operator=(other);
  StateNewStyles = other.StateNewStyles;
  StateLineStyle = other.StateLineStyle;
  StateFillStyle1 = other.StateFillStyle1;
  StateFillStyle0 = other.StateFillStyle0;
  StateMoveTo = other.StateMoveTo;
  FillStyle0 = other.FillStyle0;
  FillStyle1 = other.FillStyle1;
  LineStyle = other.LineStyle;
  NumFillBits = other.NumFillBits;
  NumLineBits = other.NumLineBits;
  HasAlpha = other.HasAlpha;
  newFillStyles_.clear();
  newLineStyles_.clear();
  if (other.StateNewStyles) {
    for (const auto& style : other.newFillStyles_) newFillStyles_.push_back(style->Clone());
    for (const auto& style : other.newLineStyles_) newLineStyles_.push_back(std::make_unique<TSWFLineStyle>(*style));
  }
  return *this;
}

TSWFFillStyles& TSWFStyleChangeRecord::GetNewFillStyles() {
  StateNewStyles = true;
  return newFillStyles_;
}

TSWFLineStyles& TSWFStyleChangeRecord::GetNewLineStyles() {
  StateNewStyles = true;
  return newLineStyles_;
}

void TSWFStyleChangeRecord::SetFillStyle0(std::uint16_t index) noexcept {
  FillStyle0 = index;
  StateFillStyle0 = true;
}

void TSWFStyleChangeRecord::SetFillStyle1(std::uint16_t index) noexcept {
  FillStyle1 = index;
  StateFillStyle1 = true;
}

void TSWFStyleChangeRecord::SetLineStyle(std::uint16_t index) noexcept {
  LineStyle = index;
  StateLineStyle = true;
}

void TSWFStyleChangeRecord::SetMoveTo(std::int32_t x, std::int32_t y) noexcept {
  DeltaX = x;
  DeltaY = y;
  StateMoveTo = true;
}

void TSWFStyleChangeRecord::Assign(const TSWFShapeRecord& source) {
  *this = SourceAs(*this, source);
}

void TSWFStyleChangeRecord::WriteToStream(TBitsEngine& engine) {
  const bool anyStyleFlag = StateNewStyles || StateLineStyle || StateFillStyle1 || StateFillStyle0;
  // Without any other flag the record must carry a move-to, or it would read as the end record.
  const bool moveTo = anyStyleFlag ? StateMoveTo : true;
  engine.WriteBit(false);
  engine.WriteBit(StateNewStyles);
  engine.WriteBit(StateLineStyle);
  engine.WriteBit(StateFillStyle1);
  engine.WriteBit(StateFillStyle0);
  engine.WriteBit(moveTo);
  if (moveTo) {
    const int n = SignedFieldWidth({DeltaX, DeltaY}, kMaxMoveFieldBits);
    engine.WriteBits(static_cast<std::uint32_t>(n), 5);
    engine.WriteSignedBits(DeltaX, n);
    engine.WriteSignedBits(DeltaY, n);
  }
  if (StateFillStyle0) engine.WriteBits(FillStyle0, NumFillBits);
  if (StateFillStyle1) engine.WriteBits(FillStyle1, NumFillBits);
  if (StateLineStyle) engine.WriteBits(LineStyle, NumLineBits);
  if (StateNewStyles) {
    engine.FlushBits(true);
    WriteFillStyles(engine, newFillStyles_, HasAlpha);
    WriteLineStyles(engine, newLineStyles_, HasAlpha);
    NumFillBits = GetBitsCount(static_cast<std::uint32_t>(newFillStyles_.size()));
    NumLineBits = GetBitsCount(static_cast<std::uint32_t>(newLineStyles_.size()));
    engine.WriteBits(static_cast<std::uint32_t>(NumFillBits), 4);
    engine.WriteBits(static_cast<std::uint32_t>(NumLineBits), 4);
  }
}

void TSWFStyleChangeRecord::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  for (const auto& style : newFillStyles_) style->VisitCharacterIds(visitor);
}

void ReadShapeRecords(TBitsEngine& engine, TSWFShapeRecords& records, int numFillBits, const TSWFDefineShape* shape,
                      int numLineBits) {
  const bool hasAlpha = shape ? shape->HasAlpha : true;
  for (;;) {
    if (engine.ReadBits(1) != 0) {
      const bool straight = engine.ReadBits(1) != 0;
      const int n = static_cast<int>(engine.ReadBits(4)) + 2;
      if (straight) {
        auto edge = std::make_unique<TSWFStraightEdgeRecord>();
        if (engine.ReadBits(1) != 0) {
          edge->DeltaX = engine.ReadSignedBits(n);
          edge->DeltaY = engine.ReadSignedBits(n);
        } else if (engine.ReadBits(1) != 0) {
          edge->DeltaY = engine.ReadSignedBits(n);
        } else {
          edge->DeltaX = engine.ReadSignedBits(n);
        }
        records.push_back(std::move(edge));
      } else {
        auto curve = std::make_unique<TSWFCurvedEdgeRecord>();
        curve->ControlDeltaX = engine.ReadSignedBits(n);
        curve->ControlDeltaY = engine.ReadSignedBits(n);
        curve->AnchorDeltaX = engine.ReadSignedBits(n);
        curve->AnchorDeltaY = engine.ReadSignedBits(n);
        records.push_back(std::move(curve));
      }
      continue;
    }
    const std::uint32_t flags = engine.ReadBits(5);
    if (flags == 0) {
      records.push_back(std::make_unique<TSWFEndShapeRecord>());
      engine.FlushBits(false);
      return;
    }
    auto change = std::make_unique<TSWFStyleChangeRecord>();
    change->StateNewStyles = (flags & 0b10000) != 0;
    change->StateLineStyle = (flags & 0b01000) != 0;
    change->StateFillStyle1 = (flags & 0b00100) != 0;
    change->StateFillStyle0 = (flags & 0b00010) != 0;
    change->StateMoveTo = (flags & 0b00001) != 0;
    change->NumFillBits = numFillBits;
    change->NumLineBits = numLineBits;
    change->HasAlpha = hasAlpha;
    if (change->StateMoveTo) {
      const int n = static_cast<int>(engine.ReadBits(5));
      change->DeltaX = engine.ReadSignedBits(n);
      change->DeltaY = engine.ReadSignedBits(n);
    }
    if (change->StateFillStyle0) change->FillStyle0 = static_cast<std::uint16_t>(engine.ReadBits(numFillBits));
    if (change->StateFillStyle1) change->FillStyle1 = static_cast<std::uint16_t>(engine.ReadBits(numFillBits));
    if (change->StateLineStyle) change->LineStyle = static_cast<std::uint16_t>(engine.ReadBits(numLineBits));
    if (change->StateNewStyles) {
      engine.FlushBits(false);
      ReadFillStyles(engine, change->GetNewFillStyles(), hasAlpha);
      ReadLineStyles(engine, change->GetNewLineStyles(), hasAlpha);
      const std::uint8_t widths = engine.ReadByte();
      numFillBits = widths >> 4;
      numLineBits = widths & 15;
    }
    records.push_back(std::move(change));
  }
}

void CopyShapeRecords(const TSWFShapeRecords& source, TSWFShapeRecords& target) {
  if (source.empty()) {
    target.clear();
    return;
  }
  target.reserve(target.size() + source.size());
  for (const auto& record : source) target.push_back(record->Clone());
}

void VisitShapeRecordIds(TSWFShapeRecords& records, TSWFCharacterIdVisitor& visitor) {
  for (const auto& record : records) {
    if (record->ShapeRecType() == TSWFShapeRecType::StyleChange) {
      static_cast<TSWFStyleChangeRecord&>(*record).VisitCharacterIds(visitor);
    }
  }
}

namespace {

void CheckIndexWidth(const char* what, std::uint16_t index, int bits) {
  if ((static_cast<std::uint32_t>(index) >> bits) != 0) {
    throw SwfError(std::string(what) + " index " + std::to_string(index) + " beyond its styles (" +
                   std::to_string(bits) + "-bit indices)");
  }
}

}  // namespace

void CheckStyleIndexWidths(const TSWFShapeRecords& records, std::size_t fillCount, std::size_t lineCount,
                           TStyleFlagClearing clearing) {
  int fillBits = GetBitsCount(static_cast<std::uint32_t>(fillCount));
  int lineBits = GetBitsCount(static_cast<std::uint32_t>(lineCount));
  for (const auto& record : records) {
    if (record->ShapeRecType() != TSWFShapeRecType::StyleChange) continue;
    const auto& change = static_cast<const TSWFStyleChangeRecord&>(*record);
    const bool byWidth = clearing == TStyleFlagClearing::ZeroWidthWithoutNewStyles;
    const bool fillCleared = byWidth ? !change.StateNewStyles && fillBits == 0 : fillCount == 0;
    const bool lineCleared = byWidth ? !change.StateNewStyles && lineBits == 0 : lineCount == 0;
    if (!fillCleared) {
      if (change.StateFillStyle0) CheckIndexWidth("fill style", change.FillStyle0, fillBits);
      if (change.StateFillStyle1) CheckIndexWidth("fill style", change.FillStyle1, fillBits);
    }
    if (!lineCleared && change.StateLineStyle) CheckIndexWidth("line style", change.LineStyle, lineBits);
    if (change.StateNewStyles) {
      fillBits = GetBitsCount(static_cast<std::uint32_t>(change.NewFillStyles().size()));
      lineBits = GetBitsCount(static_cast<std::uint32_t>(change.NewLineStyles().size()));
    }
  }
}

// ---------------------------------------------------------------- DefineShape

int TSWFDefineShape::GetMinVersion() const {
  switch (TagCode) {
    case kTagDefineShape3:
      return 3;
    case kTagDefineShape2:
      return 2;
    default:
      return 1;
  }
}

void TSWFDefineShape::Assign(const TBasedSWFObject& source) {
  const auto* s = dynamic_cast<const TSWFDefineShape*>(&source);
  if (!s) throw std::invalid_argument("cannot assign a " + std::string(typeid(source).name()) + " to a shape");
  if (s == this) return;
  BodySize = s->BodySize;
  LongHeader = s->LongHeader;
  ShapeId = s->ShapeId;
  ShapeBounds.Assign(s->ShapeBounds);
  HasAlpha = s->HasAlpha;
  Edges.clear();
  CopyShapeRecords(s->Edges, Edges);
  LineStyles.clear();
  for (const auto& style : s->LineStyles) LineStyles.push_back(std::make_unique<TSWFLineStyle>(*style));
  FillStyles.clear();
  for (const auto& style : s->FillStyles) FillStyles.push_back(style->Clone());
}

void TSWFDefineShape::ReadFromStream(TBitsEngine& engine) {
  ShapeId = engine.ReadWord();
  ShapeBounds.SetTRect(engine.ReadRect());
  ReadFillStyles(engine, FillStyles, HasAlpha);
  ReadLineStyles(engine, LineStyles, HasAlpha);
  const std::uint8_t widths = engine.ReadByte();
  Edges.clear();
  ReadShapeRecords(engine, Edges, widths >> 4, this, widths & 15);
  CheckStyleIndexWidths(Edges, FillStyles.size(), LineStyles.size(), TStyleFlagClearing::ZeroWidthWithoutNewStyles);
}

void TSWFDefineShape::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(ShapeId);
  engine.WriteRect(ShapeBounds.GetRec());
  WriteFillStyles(engine, FillStyles, HasAlpha);
  WriteLineStyles(engine, LineStyles, HasAlpha);
  int fillBits = GetBitsCount(static_cast<std::uint32_t>(FillStyles.size()));
  int lineBits = GetBitsCount(static_cast<std::uint32_t>(LineStyles.size()));
  engine.WriteBits(static_cast<std::uint32_t>(fillBits), 4);
  engine.WriteBits(static_cast<std::uint32_t>(lineBits), 4);
  const std::size_t count = Edges.size();
  for (std::size_t i = 0; i < count; ++i) {
    TSWFShapeRecord& record = *Edges[i];
    const bool last = i + 1 == count;
    switch (record.ShapeRecType()) {
      case TSWFShapeRecType::End:
        if (last) record.WriteToStream(engine);
        break;
      case TSWFShapeRecType::StyleChange: {
        auto& change = static_cast<TSWFStyleChangeRecord&>(record);
        change.HasAlpha = HasAlpha;
        change.NumFillBits = fillBits;
        change.NumLineBits = lineBits;
        if (!change.StateNewStyles) {
          if (fillBits == 0) change.StateFillStyle0 = change.StateFillStyle1 = false;
          if (lineBits == 0) change.StateLineStyle = false;
        }
        change.WriteToStream(engine);
        if (change.StateNewStyles) {
          fillBits = change.NumFillBits;
          lineBits = change.NumLineBits;
        }
        break;
      }
      default:
        record.WriteToStream(engine);
        break;
    }
  }
  if (count == 0 || Edges.back()->ShapeRecType() != TSWFShapeRecType::End) TSWFEndShapeRecord().WriteToStream(engine);
  engine.FlushBits(true);
}

void TSWFDefineShape::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  visitor.Defines(ShapeId);
  for (const auto& style : FillStyles) style->VisitCharacterIds(visitor);
  VisitShapeRecordIds(Edges, visitor);
}

}  // namespace swf
