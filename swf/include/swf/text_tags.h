#pragma once
// Text tags: DefineText and DefineText2 (static texts as records of glyph entries of fonts) and
// DefineEditText (a text field). Strings are held as bytes (UTF-8 on this platform, where the
// conversion to UTF-8 that the format asks for from version 6 leaves them as they are); strings
// read from a file are written back as they were read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "swf/swf_object.h"
#include "swf/swf_records.h"

namespace swf {

// One glyph of a text record: its index in the font and the advance to the next glyph (twips).
struct TSWFGlyphEntry {
  std::uint32_t GlyphIndex = 0;
  std::int32_t GlyphAdvance = 0;
  bool operator==(const TSWFGlyphEntry&) const = default;
};

// A run of glyphs with its style: font and height, colour, start offsets. The setters set their
// style flags.
class TSWFTextRecord {
 public:
  // A record holds at most this many glyphs; the writer continues longer runs in further records.
  static constexpr std::size_t kMaxGlyphsPerRecord = 255;

  bool StyleFlagsHasFont = false;
  bool StyleFlagsHasColor = false;
  bool StyleFlagsHasXOffset = false;
  bool StyleFlagsHasYOffset = false;
  // The colour is written as RGBA (set from the owning text before each write and read).
  bool WithAlpha = false;
  std::vector<TSWFGlyphEntry> GlyphEntries;

  std::uint16_t FontID() const noexcept { return fontId_; }
  void SetFontID(std::uint16_t id) noexcept;
  std::uint16_t TextHeight() const noexcept { return textHeight_; }
  void SetTextHeight(std::uint16_t height) noexcept;
  // Offsets are 16-bit fields (-32768 to 65535 fit; the reader gives them as unsigned values).
  std::int32_t XOffset() const noexcept { return xOffset_; }
  void SetXOffset(std::int32_t offset) noexcept;
  std::int32_t YOffset() const noexcept { return yOffset_; }
  void SetYOffset(std::int32_t offset) noexcept;
  // The colour, made on first use (opaque black); sets StyleFlagsHasColor.
  TSWFRGBA& GetTextColor();
  // The colour as it stands (null when never made).
  const TSWFRGBA* TextColor() const noexcept { return textColor_ ? &*textColor_ : nullptr; }
  // The entry at an index (std::out_of_range beyond the list).
  TSWFGlyphEntry& GetGlyphEntry(std::size_t index) { return GlyphEntries.at(index); }

  // Copies the style flags, the fields of the flags set in the source and the glyph entries.
  void Assign(const TSWFTextRecord& source);
  // Writes the record, and when it has more than kMaxGlyphsPerRecord glyphs, further records
  // without style that continue the run. SwfError for a value that does not fit its field.
  void WriteToStream(TBitsEngine& engine, int glyphBits, int advanceBits) const;
  // Reads a record whose first byte (flags) has already been read.
  void ReadFromStream(TBitsEngine& engine, std::uint8_t flags, int glyphBits, int advanceBits);
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor);

 private:
  std::uint16_t fontId_ = 0;
  std::uint16_t textHeight_ = 0;
  std::int32_t xOffset_ = 0;
  std::int32_t yOffset_ = 0;
  std::optional<TSWFRGBA> textColor_;
};

// DefineText (code 11): a static text of RGB records. DefineText2 sets HasAlpha.
class TSWFDefineText : public TSWFObject {
 public:
  TSWFDefineText() noexcept : TSWFObject(kTagDefineText) {}

  std::uint16_t CharacterID = 0;
  TSWFRect TextBounds;
  TSWFMatrix TextMatrix;
  // The widths of the glyph indexes and advances in the records: stored, not computed.
  std::uint8_t GlyphBits = 0;
  std::uint8_t AdvanceBits = 0;
  // Record colours are RGBA.
  bool HasAlpha = false;
  std::vector<TSWFTextRecord> TextRecords;

  // The record at an index (std::out_of_range beyond the list).
  TSWFTextRecord& GetTextRecord(std::size_t index) { return TextRecords.at(index); }
  // Appends an empty record; the reference lasts until the list changes.
  TSWFTextRecord& AddTextRecord();

  void Assign(const TBasedSWFObject& source) override;
  // Records are read until a first byte of 0; the rest of the body is skipped.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;

 protected:
  TSWFDefineText(std::uint16_t tagCode, bool hasAlpha) noexcept : TSWFObject(tagCode), HasAlpha(hasAlpha) {}
};

class TSWFDefineText2 final : public TSWFDefineText {
 public:
  TSWFDefineText2() noexcept : TSWFDefineText(kTagDefineText2, true) {}
  int GetMinVersion() const override { return 3; }
};

// DefineEditText (code 37): a text field with its variable, font, colour, layout and initial text.
class TSWFDefineEditText final : public TSWFObject {
 public:
  TSWFDefineEditText() noexcept : TSWFObject(kTagDefineEditText) {}

  std::uint16_t CharacterID = 0;
  TSWFRect Bounds;
  bool HasText = false;
  bool WordWrap = false;
  bool Multiline = false;
  bool Password = false;
  bool ReadOnly = false;
  bool HasTextColor = false;
  bool HasMaxLength = false;
  bool HasFont = false;
  bool AutoSize = false;
  bool HasLayout = false;
  bool NoSelect = false;
  bool Border = false;
  bool HTML = false;
  bool UseOutlines = false;
  std::uint16_t FontID = 0;
  std::uint16_t FontHeight = 0;
  std::uint16_t MaxLength = 0;
  std::uint8_t Align = 0;
  std::uint16_t LeftMargin = 0;
  std::uint16_t RightMargin = 0;
  std::uint16_t Indent = 0;
  std::int16_t Leading = 0;
  std::string VariableName;
  std::string InitialText;
  // Written (as UTF-8) instead of InitialText when not empty.
  std::u16string WideInitialText;
  // The movie's version: from 6 the strings are written as UTF-8. The reader leaves it alone.
  std::uint32_t SWFVersion = 0;

  // The colour, made on first use (opaque black); sets HasTextColor.
  TSWFRGBA& GetTextColor();
  const TSWFRGBA* TextColor() const noexcept { return textColor_ ? &*textColor_ : nullptr; }

  int GetMinVersion() const override { return AutoSize ? 6 : 4; }
  // Copies the fields of the flags set in the source; the version and wide text always.
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;

 private:
  std::optional<TSWFRGBA> textColor_;
};

}  // namespace swf
