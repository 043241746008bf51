#pragma once
// Font tags: DefineFont (glyph outlines), DefineFontInfo and DefineFontInfo2 (name, style and
// character codes of a DefineFont), and DefineFont2 (outlines, codes, metrics and kerning in one
// tag). Glyph outlines are shape records without styles. Names are held as bytes (UTF-8 on this
// platform, where the conversion to UTF-8 that the format asks for from version 6 leaves them as
// they are); a name read from a file is written back exactly as it was read while it is unchanged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/shape_tags.h"
#include "swf/swf_object.h"
#include "swf/swf_records.h"

namespace swf {

// One glyph's outline. Shared, so that a builder can hand in the record lists of its characters
// and keep them.
using TSWFGlyphShape = std::shared_ptr<TSWFShapeRecords>;

// DefineFont (code 10): glyph outlines only.
class TSWFDefineFont : public TSWFObject {
 public:
  TSWFDefineFont() noexcept : TSWFObject(kTagDefineFont) {}

  std::uint16_t FontID = 0;
  std::vector<TSWFGlyphShape> GlyphShapeTable;

  // Appends an empty glyph of this tag's own; the reference lasts while the glyph is in the table.
  TSWFShapeRecords& AddGlyph();

  // Copies the id and a copy of every glyph's records.
  void Assign(const TBasedSWFObject& source) override;
  // Reads the offset table's first entry for the glyph count (which the reader's context keeps for
  // a DefineFontInfo that follows), then the glyphs one after the other.
  void ReadFromStream(TBitsEngine& engine) override;
  // The glyphs' style changes get their index widths in place. SwfError when the glyphs pass the
  // 64 KB that 16-bit offsets reach.
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.Defines(FontID); }

 protected:
  explicit TSWFDefineFont(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
  // A glyph: the byte 0x10 (one fill-index bit, no line-index bits), its records told to write
  // their indexes so, an end record unless the last record is one, padded to a byte. With
  // fixFirstRecord a first style change that selects no fill gets fill style 1 (and the line flag).
  static void WriteGlyph(TBitsEngine& engine, TSWFShapeRecords& records, bool fixFirstRecord);
  // A glyph: its first byte gives the index widths of its records.
  static TSWFGlyphShape ReadGlyph(TBitsEngine& engine);
};

// The bytes of a font name as read from a file, written back instead of the name while the name
// is the one read (so a name stored with a trailing NUL keeps it).
struct TSWFReadFontName {
  std::string Name;
  std::string Bytes;
};

// DefineFontInfo (code 13): the name, style flags and one character code per glyph of a DefineFont.
class TSWFDefineFontInfo : public TSWFObject {
 public:
  TSWFDefineFontInfo() noexcept : TSWFObject(kTagDefineFontInfo) {}

  std::uint16_t FontID = 0;
  std::string FontName;
  bool FontFlagsSmallText = false;
  bool FontFlagsShiftJIS = false;
  bool FontFlagsANSI = false;
  bool FontFlagsItalic = false;
  bool FontFlagsBold = false;
  bool FontFlagsWideCodes = false;
  std::vector<std::uint16_t> CodeTable;
  // The movie's version: from 6 the name is written as UTF-8. Set by the reader to the file's.
  std::uint8_t SWFVersion = 0;

  void Assign(const TBasedSWFObject& source) override;
  void SetReadOptions(const TSWFReadOptions& options) override { SWFVersion = options.Version; }
  // Reads as many codes as the DefineFont read last by the same reader has glyphs.
  void ReadFromStream(TBitsEngine& engine) override;
  // SwfError for a name longer than 255 bytes or a code beyond a byte without WideCodes.
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(FontID); }

 protected:
  explicit TSWFDefineFontInfo(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
  // DefineFontInfo2 writes the name as UTF-8 and WideCodes and 16-bit codes always, and has a
  // language byte after the flags.
  virtual bool IsInfo2() const noexcept { return false; }
  virtual void ReadLanguage(TBitsEngine& /*engine*/) {}
  virtual void WriteLanguage(TBitsEngine& /*engine*/) const {}

 private:
  std::optional<TSWFReadFontName> readName_;
};

// DefineFontInfo2 (code 62): DefineFontInfo with a language code.
class TSWFDefineFontInfo2 final : public TSWFDefineFontInfo {
 public:
  TSWFDefineFontInfo2() noexcept : TSWFDefineFontInfo(kTagDefineFontInfo2) {}

  std::uint8_t LanguageCode = 0;

  int GetMinVersion() const override { return 6; }
  void Assign(const TBasedSWFObject& source) override;

 protected:
  bool IsInfo2() const noexcept override { return true; }
  void ReadLanguage(TBitsEngine& engine) override;
  void WriteLanguage(TBitsEngine& engine) const override;
};

struct TSWFKerningRecord {
  std::uint16_t FontKerningCode1 = 0;
  std::uint16_t FontKerningCode2 = 0;
  std::int16_t FontKerningAdjustment = 0;
  bool operator==(const TSWFKerningRecord&) const = default;
};

// DefineFont2 (code 48): outlines, codes, name, style, and with layout the metrics, advances,
// bounds and kerning pairs. The code table and the glyph table have one entry per glyph.
class TSWFDefineFont2 final : public TSWFDefineFont {
 public:
  TSWFDefineFont2() noexcept : TSWFDefineFont(kTagDefineFont2) {}

  bool FontFlagsHasLayout = false;
  bool FontFlagsShiftJIS = false;
  bool FontFlagsSmallText = false;
  bool FontFlagsANSI = false;
  // Offsets are written in 32 bits; the writer also uses them, whatever this says, when the data
  // passes what 16 bits reach.
  bool FontFlagsWideOffsets = false;
  bool FontFlagsWideCodes = false;
  bool FontFlagsItalic = false;
  bool FontFlagsBold = false;
  std::uint8_t LanguageCode = 0;
  std::string FontName;
  std::vector<std::uint16_t> CodeTable;
  // Layout, in the font's em square of 1024 units.
  std::uint16_t FontAscent = 0;
  std::uint16_t FontDescent = 0;
  std::int16_t FontLeading = 0;
  // One advance (-32768 to 65535; read back signed) and one bounding box per glyph.
  std::vector<std::int32_t> FontAdvanceTable;
  std::vector<TSWFRect> FontBoundsTable;
  // The kerning count read from a file; the writer writes the table's count.
  std::uint16_t KerningCount = 0;
  // The movie's version: from 6 the name is written as UTF-8. Set by the reader to the file's.
  std::uint8_t SWFVersion = 0;

  // The kerning pairs, made on first request.
  std::vector<TSWFKerningRecord>& GetKerningTable();
  const std::vector<TSWFKerningRecord>* FontKerningTable() const noexcept {
    return kerning_ ? &*kerning_ : nullptr;
  }

  int GetMinVersion() const override { return 3; }
  // Copies everything; the layout fields and tables only when the source has FontFlagsHasLayout.
  void Assign(const TBasedSWFObject& source) override;
  void SetReadOptions(const TSWFReadOptions& options) override { SWFVersion = options.Version; }
  void ReadFromStream(TBitsEngine& engine) override;
  // Layout is written only with FontFlagsHasLayout and codes; a font without codes is written as
  // ANSI. The glyphs' style changes get their index widths, and a first one that selects no fill
  // fill style 1, in place (also in lists a builder shares). SwfError when the code and glyph tables (or, with layout, the advance and bounds tables)
  // differ in count, for a name over 255 bytes and for a code beyond a byte without WideCodes.
  void WriteTagBody(TBitsEngine& engine) override;

 private:
  std::optional<std::vector<TSWFKerningRecord>> kerning_;
  std::optional<TSWFReadFontName> readName_;
};

}  // namespace swf
