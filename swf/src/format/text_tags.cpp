/*
 * Reads, writes and copies static text, stored as runs of glyph indexes with advances, and
 * editable text fields. Presence flags steer everything: a flag decides whether its field is in
 * the stream, and setters raise the flag along with the value. A static text tag owns its records
 * and hands them the glyph and advance bit widths and the alpha mode, which a record cannot learn
 * from its own bytes. Reader and writer must therefore keep the same field order and tests.
 */
#include "swf/text_tags.h"

#include <algorithm>
#include <string>

#include "font_text_fields.h"
#include "platform/text.h"
#include "swf/swf_error.h"

namespace swf {

namespace {

// Set in each record's first byte, which keeps that byte non-zero even without style, so a reader
// does not take it for the zero that ends the list.
constexpr std::uint8_t kTextRecordType = 0x80;
constexpr TSWFRGBARec kOpaqueBlack{0, 0, 0, 255};

TSWFRGBA OpaqueBlack() {
  TSWFRGBA color;
  color.SetRGBA(kOpaqueBlack);
  return color;
}

}  // namespace

// ---------------------------------------------------------------- text records

void TSWFTextRecord::SetFontID(std::uint16_t id) noexcept {
  fontId_ = id;
  StyleFlagsHasFont = true;
}
// Height and font ID share one flag, so setting either makes both go into the stream.
void TSWFTextRecord::SetTextHeight(std::uint16_t height) noexcept {
  textHeight_ = height;
  StyleFlagsHasFont = true;
}
void TSWFTextRecord::SetXOffset(std::int32_t offset) noexcept {
  xOffset_ = offset;
  StyleFlagsHasXOffset = true;
}
void TSWFTextRecord::SetYOffset(std::int32_t offset) noexcept {
  yOffset_ = offset;
  StyleFlagsHasYOffset = true;
}
// Creates opaque black on first use and raises the colour flag, so even a call meant just to look
// at the colour causes one to be written. Const code reads textColor_ directly instead.
TSWFRGBA& TSWFTextRecord::GetTextColor() {
  if (!textColor_) textColor_ = OpaqueBlack();
  StyleFlagsHasColor = true;
  return *textColor_;
}

// Copies the flags first, then only the values they cover; a value whose flag is off keeps what
// this record held before. The setters raise flags again, but only ones the source has on.
void TSWFTextRecord::Assign(const TSWFTextRecord& source) {
  StyleFlagsHasFont = source.StyleFlagsHasFont;
  StyleFlagsHasColor = source.StyleFlagsHasColor;
  StyleFlagsHasXOffset = source.StyleFlagsHasXOffset;
  StyleFlagsHasYOffset = source.StyleFlagsHasYOffset;
  if (source.StyleFlagsHasFont) {
    SetFontID(source.fontId_);
    SetTextHeight(source.textHeight_);
  }
  if (source.StyleFlagsHasColor) {
    // The flag can be on with no colour object behind it; such a source counts as opaque black,
    // just as when it is written.
    GetTextColor().SetRGBA(source.textColor_ ? source.textColor_->GetRGBA() : kOpaqueBlack);
  }
  if (source.StyleFlagsHasXOffset) SetXOffset(source.xOffset_);
  if (source.StyleFlagsHasYOffset) SetYOffset(source.yOffset_);
  WithAlpha = source.WithAlpha;
  GlyphEntries = source.GlyphEntries;
}

void TSWFTextRecord::WriteToStream(TBitsEngine& engine, int glyphBits, int advanceBits) const {
  // The style goes with the first record; a run longer than a record holds continues in records
  // without style, whose glyphs follow on from the previous ones.
  std::size_t next = 0;
  // The body runs at least once, so a record without glyphs still writes its style and a count of
  // zero.
  do {
    const std::size_t count = std::min(GlyphEntries.size() - next, kMaxGlyphsPerRecord);
    if (next == 0) {
      // Font and colour together give 0x80 | 8 | 4 = 0x8C. The Y flag is the higher of the two
      // offset bits, yet the X offset comes first in the data.
      engine.WriteByte(static_cast<std::uint8_t>(kTextRecordType | (StyleFlagsHasFont ? 8 : 0) |
                                                 (StyleFlagsHasColor ? 4 : 0) | (StyleFlagsHasYOffset ? 2 : 0) |
                                                 (StyleFlagsHasXOffset ? 1 : 0)));
      if (StyleFlagsHasFont) engine.WriteWord(fontId_);
      if (StyleFlagsHasColor) {
        const TSWFRGBARec color = textColor_ ? textColor_->GetRGBA() : kOpaqueBlack;
        if (WithAlpha) {
          engine.WriteRGBA(color);
        } else {
          engine.WriteRGB({color.R, color.G, color.B});
        }
      }
      if (StyleFlagsHasXOffset) detail::WriteWord16(engine, xOffset_, "XOffset");
      if (StyleFlagsHasYOffset) detail::WriteWord16(engine, yOffset_, "YOffset");
      // The height follows the offsets rather than the font ID, although one flag covers both.
      if (StyleFlagsHasFont) engine.WriteWord(textHeight_);
    } else {
      engine.WriteByte(kTextRecordType);
    }
    engine.WriteByte(static_cast<std::uint8_t>(count));
    for (std::size_t i = next; i < next + count; ++i) {
      engine.WriteBits(GlyphEntries[i].GlyphIndex, glyphBits);
      engine.WriteSignedBits(GlyphEntries[i].GlyphAdvance, advanceBits);
    }
    // Ends the packed glyph bits on a byte boundary, because the next record starts with a whole
    // byte. Three glyphs of 5 + 8 bits take 39 bits and so fill 5 bytes.
    engine.FlushBits(true);
    next += count;
  } while (next < GlyphEntries.size());
}

// Expects the flags byte to be consumed already, since the caller needs it to detect the end of
// the list. WithAlpha must be set beforehand, as it decides whether the colour takes four bytes or
// three.
void TSWFTextRecord::ReadFromStream(TBitsEngine& engine, std::uint8_t flags, int glyphBits, int advanceBits) {
  StyleFlagsHasFont = flags & 8;
  StyleFlagsHasColor = flags & 4;
  StyleFlagsHasYOffset = flags & 2;
  StyleFlagsHasXOffset = flags & 1;
  if (StyleFlagsHasFont) fontId_ = engine.ReadWord();
  if (StyleFlagsHasColor) {
    textColor_.emplace();
    if (WithAlpha) {
      textColor_->SetRGBA(engine.ReadRGBA());
    } else {
      textColor_->SetRGB(engine.ReadRGB());
    }
  }
  if (StyleFlagsHasXOffset) xOffset_ = engine.ReadWord();
  if (StyleFlagsHasYOffset) yOffset_ = engine.ReadWord();
  if (StyleFlagsHasFont) textHeight_ = engine.ReadWord();
  const std::uint8_t count = engine.ReadByte();
  // Resizing replaces the earlier length, and the loop then overwrites each entry. A run split on
  // writing comes back as several records, the later ones without style.
  GlyphEntries.resize(count);
  for (TSWFGlyphEntry& entry : GlyphEntries) {
    entry.GlyphIndex = engine.ReadBits(glyphBits);
    entry.GlyphAdvance = engine.ReadSignedBits(advanceBits);
  }
  engine.FlushBits(false);
}

// Reports the font only when the flag is on, matching what is written; otherwise fontId_ may hold
// an unused value.
void TSWFTextRecord::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  if (StyleFlagsHasFont) visitor.RefersTo(fontId_);
}

// ---------------------------------------------------------------- DefineText, DefineText2

TSWFTextRecord& TSWFDefineText::AddTextRecord() { return TextRecords.emplace_back(); }

void TSWFDefineText::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  CharacterID = s.CharacterID;
  TextBounds.Assign(s.TextBounds);
  TextMatrix.Assign(s.TextMatrix);
  GlyphBits = s.GlyphBits;
  AdvanceBits = s.AdvanceBits;
  HasAlpha = s.HasAlpha;
  // The old records go first, so the copy replaces the list instead of extending it.
  TextRecords.clear();
  for (const TSWFTextRecord& record : s.TextRecords) AddTextRecord().Assign(record);
}

// HasAlpha is not in the stream and must be right before the call, because it sets the colour size
// in the records.
void TSWFDefineText::ReadFromStream(TBitsEngine& engine) {
  CharacterID = engine.ReadWord();
  TextBounds.SetTRect(engine.ReadRect());
  TextMatrix.SetRec(engine.ReadMatrix());
  GlyphBits = engine.ReadByte();
  AdvanceBits = engine.ReadByte();
  // The byte that opens a record doubles as the end mark: non-zero is the flags of another record,
  // zero stops the loop.
  for (std::uint8_t flags = engine.ReadByte(); flags != 0; flags = engine.ReadByte()) {
    TSWFTextRecord& record = AddTextRecord();
    record.WithAlpha = HasAlpha;
    record.ReadFromStream(engine, flags, GlyphBits, AdvanceBits);
  }
}

// Writes the bit widths as they stand and does not work them out from the glyphs, so they must be
// set to suit the records beforehand.
void TSWFDefineText::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterID);
  engine.WriteRect(TextBounds.GetRec());
  engine.WriteMatrix(TextMatrix.GetRec());
  engine.WriteByte(GlyphBits);
  engine.WriteByte(AdvanceBits);
  for (TSWFTextRecord& record : TextRecords) {
    // Refreshed on each write, so records added or changed by hand still follow the tag's colour
    // format.
    record.WithAlpha = HasAlpha;
    record.WriteToStream(engine, GlyphBits, AdvanceBits);
  }
  engine.WriteByte(0);
}

void TSWFDefineText::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  visitor.Defines(CharacterID);
  for (TSWFTextRecord& record : TextRecords) record.VisitCharacterIds(visitor);
}

// ---------------------------------------------------------------- DefineEditText

TSWFRGBA& TSWFDefineEditText::GetTextColor() {
  if (!textColor_) textColor_ = OpaqueBlack();
  HasTextColor = true;
  return *textColor_;
}

// Optional values are copied only under their flags, so those the source lacks keep this object's
// old contents, which stay unwritten while the flag is off.
void TSWFDefineEditText::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  CharacterID = s.CharacterID;
  Bounds.Assign(s.Bounds);
  HasText = s.HasText;
  WordWrap = s.WordWrap;
  Multiline = s.Multiline;
  Password = s.Password;
  ReadOnly = s.ReadOnly;
  HasTextColor = s.HasTextColor;
  HasMaxLength = s.HasMaxLength;
  HasFont = s.HasFont;
  AutoSize = s.AutoSize;
  HasLayout = s.HasLayout;
  NoSelect = s.NoSelect;
  Border = s.Border;
  HTML = s.HTML;
  UseOutlines = s.UseOutlines;
  if (s.HasFont) {
    FontID = s.FontID;
    FontHeight = s.FontHeight;
  }
  if (s.HasTextColor) GetTextColor().SetRGBA(s.textColor_ ? s.textColor_->GetRGBA() : kOpaqueBlack);
  if (s.HasMaxLength) MaxLength = s.MaxLength;
  if (s.HasLayout) {
    Align = s.Align;
    LeftMargin = s.LeftMargin;
    RightMargin = s.RightMargin;
    Indent = s.Indent;
    Leading = s.Leading;
  }
  VariableName = s.VariableName;
  if (s.HasText) InitialText = s.InitialText;
  // A copy writes what its source writes: the wide text and the version go with it.
  WideInitialText = s.WideInitialText;
  SWFVersion = s.SWFVersion;
}

// Both flag bytes come before any optional field and decide which ones follow. A wrong flag would
// shift all later reads.
void TSWFDefineEditText::ReadFromStream(TBitsEngine& engine) {
  CharacterID = engine.ReadWord();
  Bounds.SetTRect(engine.ReadRect());
  const std::uint8_t flags1 = engine.ReadByte();
  const std::uint8_t flags2 = engine.ReadByte();
  HasText = flags1 & 0x80;
  WordWrap = flags1 & 0x40;
  Multiline = flags1 & 0x20;
  Password = flags1 & 0x10;
  ReadOnly = flags1 & 0x08;
  HasTextColor = flags1 & 0x04;
  HasMaxLength = flags1 & 0x02;
  HasFont = flags1 & 0x01;
  AutoSize = flags2 & 0x40;
  HasLayout = flags2 & 0x20;
  NoSelect = flags2 & 0x10;
  Border = flags2 & 0x08;
  HTML = flags2 & 0x02;
  UseOutlines = flags2 & 0x01;
  if (HasFont) {
    FontID = engine.ReadWord();
    FontHeight = engine.ReadWord();
  }
  if (HasTextColor) {
    textColor_.emplace();
    textColor_->SetRGBA(engine.ReadRGBA());
  }
  if (HasMaxLength) MaxLength = engine.ReadWord();
  if (HasLayout) {
    Align = engine.ReadByte();
    LeftMargin = engine.ReadWord();
    RightMargin = engine.ReadWord();
    Indent = engine.ReadWord();
    // Leading is signed, unlike the margins and indent: -20 is stored as 0xFFEC and the cast turns
    // it back into -20.
    Leading = static_cast<std::int16_t>(engine.ReadWord());
  }
  VariableName = engine.ReadString();
  if (HasText) InitialText = engine.ReadString();
}

// Mirrors the reader's order and masks, so a change to one needs the same change in the other.
// HasText with HasFont, for instance, gives a first byte of 0x81.
void TSWFDefineEditText::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterID);
  engine.WriteRect(Bounds.GetRec());
  engine.WriteByte(static_cast<std::uint8_t>((HasText ? 0x80 : 0) | (WordWrap ? 0x40 : 0) | (Multiline ? 0x20 : 0) |
                                             (Password ? 0x10 : 0) | (ReadOnly ? 0x08 : 0) |
                                             (HasTextColor ? 0x04 : 0) | (HasMaxLength ? 0x02 : 0) |
                                             (HasFont ? 0x01 : 0)));
  engine.WriteByte(static_cast<std::uint8_t>((AutoSize ? 0x40 : 0) | (HasLayout ? 0x20 : 0) | (NoSelect ? 0x10 : 0) |
                                             (Border ? 0x08 : 0) | (HTML ? 0x02 : 0) | (UseOutlines ? 0x01 : 0)));
  if (HasFont) {
    engine.WriteWord(FontID);
    engine.WriteWord(FontHeight);
  }
  // Covers a flag that was set without a colour having been created.
  if (HasTextColor) engine.WriteRGBA(textColor_ ? textColor_->GetRGBA() : kOpaqueBlack);
  if (HasMaxLength) engine.WriteWord(MaxLength);
  if (HasLayout) {
    engine.WriteByte(Align);
    engine.WriteWord(LeftMargin);
    engine.WriteWord(RightMargin);
    engine.WriteWord(Indent);
    engine.WriteWord(static_cast<std::uint16_t>(Leading));
  }
  // SWF strings are UTF-8 from version 6 on, so SWFVersion must be set before writing.
  const bool utf8 = SWFVersion >= 6;
  engine.WriteString(VariableName, true, utf8);
  if (HasText) {
    // Wide text takes precedence over InitialText but still needs HasText. It is converted to
    // UTF-8 here whatever the version, so false is passed for the last argument.
    if (!WideInitialText.empty()) {
      engine.WriteString(platform::ToUtf8(WideInitialText), true, false);
    } else {
      // HTML text gets false even from version 6 on, while the variable name above follows the
      // version alone.
      engine.WriteString(InitialText, true, utf8 && !HTML);
    }
  }
}

// Reports the field's own ID as a definition, and the font as a reference only when the tag writes
// one.
void TSWFDefineEditText::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  visitor.Defines(CharacterID);
  if (HasFont) visitor.RefersTo(FontID);
}

}  // namespace swf
