/*
 * Reads and writes the DefineMorphShape tag, which describes a shape by a start and an end state.
 * Fill and line styles hold both states side by side, while the outlines are two separate record
 * lists, of which only the start list is written with style indices. The tag reads a type byte,
 * has CreateMorphFillStyle make the matching fill object and lets that object read the rest; on
 * writing, the fill puts out its type byte itself. Writing also adjusts the style-change records
 * in place.
 */
#include "swf/morph_tags.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "swf/swf_error.h"
#include "swf/swf_tools.h"
#include "style_helpers.h"

namespace swf {

namespace {

// Morph colours are stored with alpha, so the colour is switched to having alpha before the four
// components go in.
void ReadColor(TBitsEngine& engine, TSWFRGBA& color) {
  color.SetHasAlpha(true);
  color.SetRGBA(engine.ReadRGBA());
}

// Writes a record list of a morph shape: every record, end records in the middle included; an end
// record after a last record that is not one, a single end record for none; then pads. Style
// changes get the current widths (which a record with new styles changes for those after it).
void WriteMorphEdges(TBitsEngine& engine, TSWFShapeRecords& records, int fillBits, int lineBits,
                     const std::function<void(TSWFStyleChangeRecord&)>& prepare) {
  for (const auto& record : records) {
    if (record->ShapeRecType() == TSWFShapeRecType::StyleChange) {
      auto& change = static_cast<TSWFStyleChangeRecord&>(*record);
      change.NumFillBits = fillBits;
      change.NumLineBits = lineBits;
      // Runs before the record is written, so that a selection which the widths cannot express is
      // gone by then.
      prepare(change);
      change.WriteToStream(engine);
      // Taken after the write, which is when a record with new styles has its new widths.
      if (change.StateNewStyles) {
        fillBits = change.NumFillBits;
        lineBits = change.NumLineBits;
      }
    } else {
      record->WriteToStream(engine);
    }
  }
  if (records.empty() || records.back()->ShapeRecType() != TSWFShapeRecType::End) {
    TSWFEndShapeRecord().WriteToStream(engine);
  }
  // What follows either list, or the tag as a whole, starts on a byte boundary; the offset to the
  // end edges relies on this as well.
  engine.FlushBits(true);
}

}  // namespace

void TSWFMorphLineStyle::ReadFromStream(TBitsEngine& engine) {
  StartWidth = engine.ReadWord();
  EndWidth = engine.ReadWord();
  ReadColor(engine, StartColor);
  ReadColor(engine, EndColor);
}

void TSWFMorphLineStyle::WriteToStream(TBitsEngine& engine) const {
  engine.WriteWord(StartWidth);
  engine.WriteWord(EndWidth);
  engine.WriteRGBA(StartColor.GetRGBA());
  engine.WriteRGBA(EndColor.GetRGBA());
}

void TSWFMorphColorFill::Assign(const TSWFMorphFillStyle& source) {
  *this = SourceAs(*this, source);
}

// The type byte is already consumed when a fill reads itself, because the caller needed it to
// choose the class. WriteToStream does put it out, so the two methods are not mirror images; the
// same holds for the gradient and image fills.
void TSWFMorphColorFill::ReadFromStream(TBitsEngine& engine) {
  ReadColor(engine, StartColor);
  ReadColor(engine, EndColor);
}

void TSWFMorphColorFill::WriteToStream(TBitsEngine& engine) {
  // The type is a field that callers can change, so it is checked against this class before
  // anything is written; a mismatched type byte would make a reader expect a different layout.
  CheckFillType(FillStyleType, FillKind::Solid);
  engine.WriteByte(FillStyleType);
  engine.WriteRGBA(StartColor.GetRGBA());
  engine.WriteRGBA(EndColor.GetRGBA());
}

TSWFMorphGradientRecord& TSWFMorphGradientFill::Record(int index) { return records_[GradientSlot(index)]; }

const TSWFMorphGradientRecord& TSWFMorphGradientFill::Record(int index) const {
  return records_[GradientSlot(index)];
}

void TSWFMorphGradientFill::Assign(const TSWFMorphFillStyle& source) {
  *this = SourceAs(*this, source);
}

void TSWFMorphGradientFill::ReadFromStream(TBitsEngine& engine) {
  StartMatrix.SetRec(engine.ReadMatrix());
  EndMatrix.SetRec(engine.ReadMatrix());
  const std::uint8_t count = engine.ReadByte();
  // Checked before it is stored and used as the loop bound, since the records are kept in storage
  // addressed by slot.
  CheckGradientCount(count);
  Count = count;
  // Gradient records are numbered from 1, and Record turns the number into a slot. Each one holds
  // start ratio and colour, then end ratio and colour.
  for (int i = 1; i <= Count; ++i) {
    TSWFMorphGradientRecord& record = Record(i);
    record.StartRatio = engine.ReadByte();
    ReadColor(engine, record.StartColor);
    record.EndRatio = engine.ReadByte();
    ReadColor(engine, record.EndColor);
  }
}

void TSWFMorphGradientFill::WriteToStream(TBitsEngine& engine) {
  CheckFillType(FillStyleType, FillKind::Gradient);
  // Count can be set without going through a read, so it is checked again before the loop and
  // before it is narrowed to a byte.
  CheckGradientCount(Count);
  engine.WriteByte(FillStyleType);
  engine.WriteMatrix(StartMatrix.GetRec());
  engine.WriteMatrix(EndMatrix.GetRec());
  engine.WriteByte(static_cast<std::uint8_t>(Count));
  for (int i = 1; i <= Count; ++i) {
    const TSWFMorphGradientRecord& record = Record(i);
    engine.WriteByte(record.StartRatio);
    engine.WriteRGBA(record.StartColor.GetRGBA());
    engine.WriteByte(record.EndRatio);
    engine.WriteRGBA(record.EndColor.GetRGBA());
  }
}

void TSWFMorphImageFill::Assign(const TSWFMorphFillStyle& source) {
  *this = SourceAs(*this, source);
}

void TSWFMorphImageFill::ReadFromStream(TBitsEngine& engine) {
  BitmapId = engine.ReadWord();
  StartMatrix.SetRec(engine.ReadMatrix());
  EndMatrix.SetRec(engine.ReadMatrix());
}

void TSWFMorphImageFill::WriteToStream(TBitsEngine& engine) {
  CheckFillType(FillStyleType, FillKind::Bitmap);
  engine.WriteByte(FillStyleType);
  engine.WriteWord(BitmapId);
  engine.WriteMatrix(StartMatrix.GetRec());
  engine.WriteMatrix(EndMatrix.GetRec());
}

std::unique_ptr<TSWFMorphFillStyle> CreateMorphFillStyle(std::uint8_t type) {
  return MakeFillStyle<TSWFMorphFillStyle, TSWFMorphColorFill, TSWFMorphGradientFill, TSWFMorphImageFill>(type);
}

void TSWFDefineMorphShape::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  // Needed because the lists are cleared before they are filled: assigning a shape to itself would
  // otherwise empty it.
  if (&s == this) return;
  TSWFObject::Assign(source);
  CharacterId = s.CharacterId;
  StartBounds.Assign(s.StartBounds);
  EndBounds.Assign(s.EndBounds);
  StartEdges.clear();
  CopyShapeRecords(s.StartEdges, StartEdges);
  EndEdges.clear();
  CopyShapeRecords(s.EndEdges, EndEdges);
  MorphFillStyles.clear();
  // Fills are of different classes behind one base pointer, so Clone makes the copy; line styles
  // have a single class and are copied directly.
  for (const auto& style : s.MorphFillStyles) MorphFillStyles.push_back(style->Clone());
  MorphLineStyles.clear();
  for (const auto& style : s.MorphLineStyles) MorphLineStyles.push_back(std::make_unique<TSWFMorphLineStyle>(*style));
}

// The parts have to be read in this order, as nothing but the end of one marks the start of the
// next. Old styles and edges are cleared first, so the object can be read into again.
void TSWFDefineMorphShape::ReadFromStream(TBitsEngine& engine) {
  CharacterId = engine.ReadWord();
  StartBounds.SetTRect(engine.ReadRect());
  EndBounds.SetTRect(engine.ReadRect());
  engine.ReadDWord();  // the offset of the end edges: they follow the start edges anyway
  MorphFillStyles.clear();
  const std::uint16_t fillCount = ReadStyleCount(engine);
  for (std::uint16_t i = 0; i < fillCount; ++i) {
    auto style = CreateMorphFillStyle(engine.ReadByte());
    style->ReadFromStream(engine);
    MorphFillStyles.push_back(std::move(style));
  }
  MorphLineStyles.clear();
  const std::uint16_t lineCount = ReadStyleCount(engine);
  for (std::uint16_t i = 0; i < lineCount; ++i) {
    auto style = std::make_unique<TSWFMorphLineStyle>();
    style->ReadFromStream(engine);
    MorphLineStyles.push_back(std::move(style));
  }
  StartEdges.clear();
  EndEdges.clear();
  // One byte holds both index widths, fills in the high half and lines in the low half: 0x21 means
  // two fill bits and one line bit. Each edge list has a byte of its own.
  const std::uint8_t startWidths = engine.ReadByte();
  ReadShapeRecords(engine, StartEdges, startWidths >> 4, nullptr, startWidths & 15);
  const std::uint8_t endWidths = engine.ReadByte();
  ReadShapeRecords(engine, EndEdges, endWidths >> 4, nullptr, endWidths & 15);
  // The end edges are written without style indices.
  CheckStyleIndexWidths(StartEdges, MorphFillStyles.size(), MorphLineStyles.size(), TStyleFlagClearing::NoStyles);
}

void TSWFDefineMorphShape::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterId);
  engine.WriteRect(StartBounds.GetRec());
  engine.WriteRect(EndBounds.GetRec());
  ByteBuffer& out = engine.Output();
  // Remembered as a position rather than a pointer, because the buffer still grows before the
  // offset is filled in.
  const std::size_t offsetPosition = out.Position();
  engine.WriteDWord(0);
  const std::size_t afterOffset = out.Position();

  WriteStyleCount(engine, MorphFillStyles.size());
  for (const auto& style : MorphFillStyles) style->WriteToStream(engine);
  WriteStyleCount(engine, MorphLineStyles.size());
  for (const auto& style : MorphLineStyles) style->WriteToStream(engine);
  // The widths follow from the number of styles now in the lists, not from the file read, so
  // adding or removing styles needs no further bookkeeping.
  const int fillBits = GetBitsCount(static_cast<std::uint32_t>(MorphFillStyles.size()));
  const int lineBits = GetBitsCount(static_cast<std::uint32_t>(MorphLineStyles.size()));
  engine.WriteBits(static_cast<std::uint32_t>(fillBits), 4);
  engine.WriteBits(static_cast<std::uint32_t>(lineBits), 4);
  WriteMorphEdges(engine, StartEdges, fillBits, lineBits, [&](TSWFStyleChangeRecord& change) {
    // Without fills or lines there is no index to select, so the matching flags are cleared before
    // the record goes out.
    if (MorphFillStyles.empty()) change.StateFillStyle0 = change.StateFillStyle1 = false;
    if (MorphLineStyles.empty()) change.StateLineStyle = false;
  });

  // Counts from just behind the offset field to the start of the end edges, so it covers both
  // style lists and the start edges but not the four bytes of the field itself.
  const std::size_t offset = out.Position() - afterOffset;
  if (offset > UINT32_MAX) throw SwfError("start edges of " + std::to_string(offset) + " bytes");
  platform::StoreU32LE(out.Data() + offsetPosition, static_cast<std::uint32_t>(offset));

  engine.WriteByte(0);  // the end edges use no style indices
  // With both widths at 0 an index has no bits to be stored in, so the selections are cleared.
  // This changes EndEdges itself.
  WriteMorphEdges(engine, EndEdges, 0, 0, [](TSWFStyleChangeRecord& change) {
    change.StateFillStyle0 = change.StateFillStyle1 = change.StateLineStyle = false;
  });
}

// Reports the shape's own id as a definition, then hands the visitor to the fills and to both edge
// lists for the ids they contain.
void TSWFDefineMorphShape::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  visitor.Defines(CharacterId);
  for (const auto& style : MorphFillStyles) style->VisitCharacterIds(visitor);
  VisitShapeRecordIds(StartEdges, visitor);
  VisitShapeRecordIds(EndEdges, visitor);
}

}  // namespace swf
