/*
 * Reads and writes the SWF font tags: glyph outlines, font names and flags, character codes,
 * metrics and kerning. A read fills the fields, and a write rebuilds the body from them, computing
 * offset tables and counts afresh rather than keeping those it read. DefineFont holds outlines
 * alone; its read leaves the glyph count in the engine's context, where DefineFontInfo finds how
 * many codes to read, so the font has to be read first. DefineFont2 carries outlines, codes and
 * layout in one tag and shares DefineFont's glyph reader and writer. Values too large for their
 * fields raise SwfError.
 */
#include "swf/font_tags.h"

#include <algorithm>
#include <string>

#include "font_text_fields.h"
#include "swf/swf_error.h"

namespace swf {

namespace {

// The first byte of every glyph written: one fill-index bit, no line-index bits.
constexpr std::uint8_t kGlyphIndexWidths = 0x10;

// Keeps two forms of the name: Bytes as stored and Name cut at the first NUL. A length of 6 with
// "Arial" and a NUL gives six Bytes and the Name "Arial"; without a NUL, find returns npos and
// Name is the whole string.
TSWFReadFontName ReadFontName(TBitsEngine& engine) {
  const std::uint8_t length = engine.ReadByte();
  const auto bytes = engine.ReadBytes(length);
  TSWFReadFontName name;
  name.Bytes.assign(bytes.begin(), bytes.end());
  name.Name = name.Bytes.substr(0, name.Bytes.find('\0'));
  return name;
}

// The length byte and the bytes of a name: those read from the file while the name is the one
// read, else the name itself (converted to UTF-8 with utf8, which leaves it as it is here).
void WriteFontName(TBitsEngine& engine, const std::string& name, const std::optional<TSWFReadFontName>& read,
                   bool utf8) {
  // Comparing with the cut name tells whether the caller has changed it. An untouched "Arial" goes
  // out with its stored NUL as six bytes, while a new name goes out as it stands.
  const bool asRead = read && read->Name == name;
  const std::string& bytes = asRead ? read->Bytes : name;
  detail::WriteByteField(engine, bytes.size(), "font name length");
  engine.WriteString(bytes, false, utf8 && !asRead);
}

// Narrow codes take one byte, so a code above 255 throws here unless the font is marked as having
// wide codes. Kerning codes go through this function too and use the same width as the code table.
void WriteCode(TBitsEngine& engine, std::uint16_t code, bool wide) {
  if (wide) {
    engine.WriteWord(code);
  } else {
    detail::WriteByteField(engine, code, "character code without wide codes:");
  }
}

std::uint16_t ReadCode(TBitsEngine& engine, bool wide) { return wide ? engine.ReadWord() : engine.ReadByte(); }

}  // namespace

// ---------------------------------------------------------------- DefineFont

TSWFShapeRecords& TSWFDefineFont::AddGlyph() {
  // The table holds shared pointers, so the returned reference stays good when later glyphs make
  // the table grow.
  return *GlyphShapeTable.emplace_back(std::make_shared<TSWFShapeRecords>());
}

// Makes a deep copy. The glyph pointers are shared ones and WriteGlyph changes the records it
// writes, so copying only the pointers would let writing one font alter another. A null glyph
// becomes an empty record list, which keeps the glyph indices aligned with the code table.
void TSWFDefineFont::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  FontID = s.FontID;
  GlyphShapeTable.clear();
  for (const TSWFGlyphShape& glyph : s.GlyphShapeTable) {
    TSWFShapeRecords& copy = AddGlyph();
    if (glyph) CopyShapeRecords(*glyph, copy);
  }
}

// Writes one outline and leaves the output on a byte boundary. It changes the caller's records:
// style changes get the widths announced by the first byte, and with fixFirstRecord the opening
// record may also get a new fill selection.
void TSWFDefineFont::WriteGlyph(TBitsEngine& engine, TSWFShapeRecords& records, bool fixFirstRecord) {
  engine.WriteByte(kGlyphIndexWidths);
  for (std::size_t i = 0; i < records.size(); ++i) {
    TSWFShapeRecord& record = *records[i];
    if (record.ShapeRecType() == TSWFShapeRecType::StyleChange) {
      auto& change = static_cast<TSWFStyleChangeRecord&>(record);
      change.NumFillBits = 1;
      change.NumLineBits = 0;
      // True when the opening record selects neither fill, or sets fill 1 to index 0. In both
      // cases the fix selects index 1 for fill 1 and drops fill 0, so that the outline starts with
      // a fill.
      const bool selectsNoFill = (!change.StateFillStyle0 && !change.StateFillStyle1) ||
                                 (change.StateFillStyle1 && change.FillStyle1 == 0);
      if (fixFirstRecord && i == 0 && selectsNoFill) {
        change.StateFillStyle0 = false;
        change.StateFillStyle1 = true;
        change.StateLineStyle = true;
        change.FillStyle1 = 1;
      }
    }
    record.WriteToStream(engine);
  }
  // The reader finds the end of a glyph by its end record, so one is added if the list lacks it.
  // An empty or null glyph therefore still takes up bytes and has an offset of its own.
  if (records.empty() || records.back()->ShapeRecType() != TSWFShapeRecType::End) {
    TSWFEndShapeRecord().WriteToStream(engine);
  }
  // Both tag writers take the next glyph's offset from the byte position, so no bits may be left
  // pending here.
  engine.FlushBits(true);
}

TSWFGlyphShape TSWFDefineFont::ReadGlyph(TBitsEngine& engine) {
  // The high four bits are the fill-index width and the low four the line-index width: 0x10 means
  // one fill bit and no line bits. Other widths are accepted as long as the indices pass the check
  // below.
  const std::uint8_t widths = engine.ReadByte();
  auto records = std::make_shared<TSWFShapeRecords>();
  ReadShapeRecords(engine, *records, widths >> 4, nullptr, widths & 0x0F);
  // Glyphs are written with one fill-index bit and no line-index bits: a glyph that needs more
  // (styles of its own, other fills, a line) is refused, and the tag keeps its original bytes.
  for (const auto& record : *records) {
    if (record->ShapeRecType() != TSWFShapeRecType::StyleChange) continue;
    const auto& change = static_cast<const TSWFStyleChangeRecord&>(*record);
    if (change.StateNewStyles || (change.StateFillStyle0 && change.FillStyle0 > 1) ||
        (change.StateFillStyle1 && change.FillStyle1 > 1) || (change.StateLineStyle && change.LineStyle != 0)) {
      throw SwfError("a glyph uses styles that glyph outlines cannot hold");
    }
  }
  return records;
}

void TSWFDefineFont::ReadFromStream(TBitsEngine& engine) {
  FontID = engine.ReadWord();
  const std::uint16_t firstOffset = engine.ReadWord();
  // The first offset points just past the table of 16-bit offsets, so half of it is the number of
  // glyphs: an offset of 6 means three entries and three glyphs.
  const std::uint32_t count = firstOffset / 2u;
  // Set before the return for an empty font, so that a following DefineFontInfo reads no codes
  // instead of using the count of an earlier font.
  engine.Context().FontGlyphCount = count;
  if (count == 0) return;
  // Offsets count from the start of the table, and its first entry has already been read, hence
  // the 2 bytes back.
  const std::size_t tableStart = engine.Position() - 2;
  engine.ReadBytes(2 * static_cast<std::size_t>(count - 1));  // the other offsets: glyphs follow each other
  GlyphShapeTable.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // A glyph that 16-bit offsets cannot reach could not be written again.
    if (engine.Position() - tableStart > 0xFFFF) throw SwfError("a glyph beyond the reach of 16-bit offsets");
    GlyphShapeTable.push_back(ReadGlyph(engine));
  }
}

void TSWFDefineFont::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(FontID);
  if (GlyphShapeTable.empty()) {
    engine.WriteWord(0);
    return;
  }
  // The first offset equals the table size, two bytes per glyph. 0x7FFF glyphs give 65534, which
  // fits 16 bits; one more would give 65536.
  if (GlyphShapeTable.size() > 0x7FFF) {
    throw SwfError(std::to_string(GlyphShapeTable.size()) + " glyphs do not fit a DefineFont offset table");
  }
  const std::size_t tableStart = engine.Position();
  // Zeros hold the place of the table, since each offset is known only once the glyphs before it
  // are written. The second loop goes back and fills them in.
  for (std::size_t i = 0; i < GlyphShapeTable.size(); ++i) engine.WriteWord(0);
  std::vector<std::size_t> offsets;
  offsets.reserve(GlyphShapeTable.size());
  TSWFShapeRecords none;
  for (const TSWFGlyphShape& glyph : GlyphShapeTable) {
    offsets.push_back(engine.Position() - tableStart);
    WriteGlyph(engine, glyph ? *glyph : none, false);
  }
  const std::size_t end = engine.Position();
  engine.Seek(tableStart);
  for (const std::size_t offset : offsets) {
    if (offset > 0xFFFF) throw SwfError("glyph offset " + std::to_string(offset) + " does not fit 16 bits");
    engine.WriteWord(static_cast<std::uint16_t>(offset));
  }
  // Returns to the end of the glyphs, so that whatever is written next does not overwrite them.
  engine.Seek(end);
}

// ---------------------------------------------------------------- DefineFontInfo, DefineFontInfo2

void TSWFDefineFontInfo::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFDefineFontInfo::ReadFromStream(TBitsEngine& engine) {
  FontID = engine.ReadWord();
  readName_ = ReadFontName(engine);
  FontName = readName_->Name;
  const std::uint8_t flags = engine.ReadByte();
  FontFlagsSmallText = flags & 0x20;
  FontFlagsShiftJIS = flags & 0x10;
  FontFlagsANSI = flags & 0x08;
  FontFlagsItalic = flags & 0x04;
  FontFlagsBold = flags & 0x02;
  FontFlagsWideCodes = flags & 0x01;
  ReadLanguage(engine);
  // A DefineFontInfo2 has two-byte codes whatever its flag says. The writer applies the same rule
  // and sets the flag bit to match.
  const bool wide = FontFlagsWideCodes || IsInfo2();
  // The tag does not store the number of its codes; it is taken from the context, where
  // TSWFDefineFont::ReadFromStream puts it. FontID plays no part in this lookup.
  const std::uint32_t count = engine.Context().FontGlyphCount;
  CodeTable.clear();
  // A code takes at least one byte, so the bytes left cap the reservation, and a large count with
  // little data behind it does not claim memory in advance.
  CodeTable.reserve(std::min<std::size_t>(count, engine.Input().Remaining()));
  for (std::uint32_t i = 0; i < count; ++i) CodeTable.push_back(ReadCode(engine, wide));
}

void TSWFDefineFontInfo::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(FontID);
  WriteFontName(engine, FontName, readName_, IsInfo2() || SWFVersion >= 6);
  const bool wide = FontFlagsWideCodes || IsInfo2();
  engine.WriteByte(static_cast<std::uint8_t>((FontFlagsSmallText ? 0x20 : 0) | (FontFlagsShiftJIS ? 0x10 : 0) |
                                             (FontFlagsANSI ? 0x08 : 0) | (FontFlagsItalic ? 0x04 : 0) |
                                             (FontFlagsBold ? 0x02 : 0) | (wide ? 0x01 : 0)));
  WriteLanguage(engine);
  for (const std::uint16_t code : CodeTable) WriteCode(engine, code, wide);
}

void TSWFDefineFontInfo2::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFDefineFontInfo2::ReadLanguage(TBitsEngine& engine) { LanguageCode = engine.ReadByte(); }
void TSWFDefineFontInfo2::WriteLanguage(TBitsEngine& engine) const { engine.WriteByte(LanguageCode); }

// ---------------------------------------------------------------- DefineFont2

std::vector<TSWFKerningRecord>& TSWFDefineFont2::GetKerningTable() {
  // Creates the table on first use, so a font that never had kerning can be filled through the
  // returned reference.
  if (!kerning_) kerning_.emplace();
  return *kerning_;
}

// The glyphs are deep-copied by the base class. The name as read is copied along with FontName, so
// the copy also writes back the original name bytes as long as the name is unchanged.
void TSWFDefineFont2::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFDefineFont::Assign(source);
  FontFlagsHasLayout = s.FontFlagsHasLayout;
  FontFlagsShiftJIS = s.FontFlagsShiftJIS;
  FontFlagsSmallText = s.FontFlagsSmallText;
  FontFlagsANSI = s.FontFlagsANSI;
  FontFlagsWideOffsets = s.FontFlagsWideOffsets;
  FontFlagsWideCodes = s.FontFlagsWideCodes;
  FontFlagsItalic = s.FontFlagsItalic;
  FontFlagsBold = s.FontFlagsBold;
  LanguageCode = s.LanguageCode;
  FontName = s.FontName;
  readName_ = s.readName_;
  CodeTable = s.CodeTable;
  KerningCount = s.KerningCount;
  SWFVersion = s.SWFVersion;
  // Metrics, bounds and kerning are copied only if the source has its layout flag set; otherwise
  // the values already in this object stay, with the flag off.
  if (s.FontFlagsHasLayout) {
    FontAscent = s.FontAscent;
    FontDescent = s.FontDescent;
    FontLeading = s.FontLeading;
    FontAdvanceTable = s.FontAdvanceTable;
    FontBoundsTable = s.FontBoundsTable;
    kerning_ = s.kerning_;
  }
}

// Reads in file order, because later parts depend on earlier ones: the flags give the width of
// offsets and codes, and the glyph count gives the length of the code, advance and bounds tables.
void TSWFDefineFont2::ReadFromStream(TBitsEngine& engine) {
  FontID = engine.ReadWord();
  const std::uint8_t flags = engine.ReadByte();
  FontFlagsHasLayout = flags & 0x80;
  FontFlagsShiftJIS = flags & 0x40;
  FontFlagsSmallText = flags & 0x20;
  FontFlagsANSI = flags & 0x10;
  FontFlagsWideOffsets = flags & 0x08;
  FontFlagsWideCodes = flags & 0x04;
  FontFlagsItalic = flags & 0x02;
  FontFlagsBold = flags & 0x01;
  LanguageCode = engine.ReadByte();
  readName_ = ReadFontName(engine);
  FontName = readName_->Name;
  const std::uint16_t count = engine.ReadWord();
  GlyphShapeTable.clear();
  CodeTable.clear();
  if (count > 0) {
    const std::size_t tableStart = engine.Position();
    // The offsets of the glyphs; the code-table offset after them is not used (the codes follow
    // the last glyph).
    const std::size_t offsetWidth = FontFlagsWideOffsets ? 4 : 2;
    // One entry more than there are glyphs. With two glyphs and narrow offsets the table takes 6
    // bytes, so a first glyph right behind it has offset 6.
    const auto table = engine.ReadBytes(offsetWidth * (static_cast<std::size_t>(count) + 1));
    GlyphShapeTable.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = table.data() + offsetWidth * i;
      const std::size_t offset = FontFlagsWideOffsets ? platform::LoadU32LE(entry) : platform::LoadU16LE(entry);
      // Unlike DefineFont, each glyph is found through its own offset, so gaps between glyphs do
      // no harm. After the loop the position is just behind the glyph of the last entry, where the
      // codes are read.
      engine.Seek(tableStart + offset);
      GlyphShapeTable.push_back(ReadGlyph(engine));
    }
    CodeTable.reserve(count);
    for (std::size_t i = 0; i < count; ++i) CodeTable.push_back(ReadCode(engine, FontFlagsWideCodes));
  }
  if (FontFlagsHasLayout) {
    FontAscent = engine.ReadWord();
    FontDescent = engine.ReadWord();
    FontLeading = static_cast<std::int16_t>(engine.ReadWord());
    FontAdvanceTable.resize(count);
    for (std::int32_t& advance : FontAdvanceTable) advance = static_cast<std::int16_t>(engine.ReadWord());
    FontBoundsTable.resize(count);
    for (TSWFRect& bounds : FontBoundsTable) bounds.SetTRect(engine.ReadRect());
    KerningCount = engine.ReadWord();
    // Getting the table also creates it, so a font with layout but no pairs ends up with an empty
    // table rather than none.
    auto& kerning = GetKerningTable();
    kerning.clear();
    for (std::uint16_t i = 0; i < KerningCount; ++i) {
      TSWFKerningRecord record;
      record.FontKerningCode1 = ReadCode(engine, FontFlagsWideCodes);
      record.FontKerningCode2 = ReadCode(engine, FontFlagsWideCodes);
      record.FontKerningAdjustment = static_cast<std::int16_t>(engine.ReadWord());
      kerning.push_back(record);
    }
  }
}

// The size checks come before the first byte is written, because glyph i, code i, advance i and
// bounds i belong together and share one count in the file.
void TSWFDefineFont2::WriteTagBody(TBitsEngine& engine) {
  const std::size_t count = CodeTable.size();
  if (GlyphShapeTable.size() != count) {
    throw SwfError("a code table of " + std::to_string(count) + " codes for " +
                   std::to_string(GlyphShapeTable.size()) + " glyphs");
  }
  if (count > 0xFFFF) throw SwfError(std::to_string(count) + " glyphs do not fit the glyph count");
  // Without glyphs the layout block is left out and its flag bit written as 0, even if
  // FontFlagsHasLayout is set.
  const bool layout = FontFlagsHasLayout && count > 0;
  if (layout && (FontAdvanceTable.size() != count || FontBoundsTable.size() != count)) {
    throw SwfError("layout tables of " + std::to_string(FontAdvanceTable.size()) + " advances and " +
                   std::to_string(FontBoundsTable.size()) + " bounds for " + std::to_string(count) + " glyphs");
  }

  // The glyphs first, on their own: the width of the offsets follows from their size.
  ByteBuffer glyphData;
  std::vector<std::size_t> glyphOffsets;
  {
    TBitsEngine glyphEngine(glyphData);
    TSWFShapeRecords none;
    glyphOffsets.reserve(count);
    for (const TSWFGlyphShape& glyph : GlyphShapeTable) {
      // The buffer size is an exact start position because WriteGlyph ends on a whole byte. These
      // offsets are relative to the glyph data; the table size is added when they are written.
      glyphOffsets.push_back(glyphData.Size());
      WriteGlyph(glyphEngine, glyph ? *glyph : none, true);
    }
  }
  const std::size_t narrowTable = 2 * (count + 1);
  // The largest offset is that of the code table, the table size plus all glyph bytes. For 100
  // glyphs the narrow table takes 202 bytes, so up to 65333 glyph bytes fit; one more makes every
  // entry four bytes wide. A set FontFlagsWideOffsets keeps wide entries even for small fonts.
  const bool wideOffsets = FontFlagsWideOffsets || narrowTable + glyphData.Size() > 0xFFFF;
  const std::size_t tableSize = (wideOffsets ? 4 : 2) * (count + 1);
  if (tableSize + glyphData.Size() > 0xFFFFFFFFu) throw SwfError("glyph data beyond 4 GB");

  engine.WriteWord(FontID);
  // The bits describe what is written, not just the fields: layout and wide offsets use the values
  // worked out above, and a font without glyphs is marked ANSI.
  engine.WriteByte(static_cast<std::uint8_t>((layout ? 0x80 : 0) | (FontFlagsShiftJIS ? 0x40 : 0) |
                                             (FontFlagsSmallText ? 0x20 : 0) |
                                             (FontFlagsANSI || count == 0 ? 0x10 : 0) | (wideOffsets ? 0x08 : 0) |
                                             (FontFlagsWideCodes ? 0x04 : 0) | (FontFlagsItalic ? 0x02 : 0) |
                                             (FontFlagsBold ? 0x01 : 0)));
  engine.WriteByte(LanguageCode);
  WriteFontName(engine, FontName, readName_, SWFVersion >= 6);
  engine.WriteWord(static_cast<std::uint16_t>(count));
  const auto writeOffset = [&](std::size_t offset) {
    if (wideOffsets) {
      engine.WriteDWord(static_cast<std::uint32_t>(offset));
    } else {
      engine.WriteWord(static_cast<std::uint16_t>(offset));
    }
  };
  for (const std::size_t offset : glyphOffsets) writeOffset(tableSize + offset);
  writeOffset(tableSize + glyphData.Size());  // the code table's
  engine.WriteBytes(glyphData.Bytes());
  for (const std::uint16_t code : CodeTable) WriteCode(engine, code, FontFlagsWideCodes);
  if (layout) {
    engine.WriteWord(FontAscent);
    engine.WriteWord(FontDescent);
    engine.WriteWord(static_cast<std::uint16_t>(FontLeading));
    for (const std::int32_t advance : FontAdvanceTable) detail::WriteWord16(engine, advance, "advance");
    for (const TSWFRect& bounds : FontBoundsTable) engine.WriteRect(bounds.GetRec());
    const std::vector<TSWFKerningRecord> noKerning;
    // The count written is the size of this table; KerningCount is not consulted. A table that was
    // never created counts as empty.
    const auto& kerning = kerning_ ? *kerning_ : noKerning;
    if (kerning.size() > 0xFFFF) throw SwfError(std::to_string(kerning.size()) + " kerning pairs do not fit the count");
    engine.WriteWord(static_cast<std::uint16_t>(kerning.size()));
    for (const TSWFKerningRecord& record : kerning) {
      WriteCode(engine, record.FontKerningCode1, FontFlagsWideCodes);
      WriteCode(engine, record.FontKerningCode2, FontFlagsWideCodes);
      engine.WriteWord(static_cast<std::uint16_t>(record.FontKerningAdjustment));
    }
  }
}

}  // namespace swf
