#pragma once
// TFlashFont: a font of the movie builder. It collects the characters the movie's texts use and
// is written as one DefineFont2 tag, with glyph outlines and metrics read from the system's fonts
// through the font reader. TFlashChar is one character of it.
//
// Characters: the builder's "ANSI" texts are UTF-8; a character is one UTF-16 code unit of the
// text, and a code below 256 stands for the same Unicode code point (Latin-1), so Code and
// WideCode of a character are always equal and the list is sorted by both.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_source.h"
#include "swf/flash_object.h"
#include "swf/font_tags.h"

namespace swf {

// Usage bits of a font.
inline constexpr std::uint8_t kFontUsedByStaticText = 1;
inline constexpr std::uint8_t kFontUsedByEditText = 2;

// Encodings of a font (the SWF flags it writes).
inline constexpr std::uint8_t kFontEncodingAnsi = 0;
inline constexpr std::uint8_t kFontEncodingShiftJis = 1;
inline constexpr std::uint8_t kFontEncodingUnicode = 2;

// One character of a font: its code and, once built, its outline (owned, in font units of a
// 1024-unit em square, y axis down) and advance.
class TFlashChar {
 public:
  // Marks the character used; WideCode is Code (see the file comment).
  TFlashChar(std::uint16_t code, bool wide);

  std::uint16_t Code = 0;
  // Made while its font was wide.
  bool Wide = false;
  std::uint16_t WideCode = 0;
  // The glyph is written.
  bool Used = true;
  // The outline and advance have been read.
  bool GlyphBuilt = false;
  // Font units.
  std::int32_t Advance = 0;

  // The glyph's shape records; shared with the DefineFont2 tag while it is written.
  const TSWFGlyphShape& Records() const noexcept { return records_; }

  // Code, Wide and GlyphBuilt, and for a built glyph the advance and a copy of the records.
  void Assign(const TFlashChar& source);

 private:
  TSWFGlyphShape records_ = std::make_shared<TSWFShapeRecords>();
};

class TFlashFont final : public TFlashIDObject {
 public:
  // An empty device font; the caller fills Name and size.
  explicit TFlashFont(TFlashMovie* owner = nullptr);
  // A named font; the size through SetSize.
  TFlashFont(TFlashMovie* owner, bool asDevice, std::string name, bool bold, bool italic, std::int32_t size);
  ~TFlashFont() override;

  // The face name (UTF-8).
  std::string Name;
  // Twips.
  std::uint16_t Size = 0;
  bool Bold = false;
  bool Italic = false;
  bool SmallText = false;
  // A device font: its glyphs are written only when a static text uses it.
  bool AsDevice = true;
  // A set of kFontUsedBy* bits.
  std::uint8_t Usage = 0;
  // Font units, read from the system font when needed.
  std::uint16_t Ascent = 0;
  std::uint16_t Descent = 0;
  std::int16_t Leading = 0;

  std::uint8_t Charset() const noexcept { return charset_; }
  std::uint8_t Language() const noexcept { return language_; }
  std::uint8_t Encoding() const noexcept { return encoding_; }
  bool HasLayout() const noexcept { return hasLayout_; }
  bool HasWideChars() const noexcept { return hasWideChars_; }

  // Size = size x the owner's units factor. SwfError when that passes 65535 twips or is negative.
  void SetSize(std::int32_t size);
  // Stores the charset and sets Language and Encoding from it; the same charset changes nothing.
  void SetCharset(std::uint8_t charset);
  // Turning layout on the first time reads the metrics.
  void SetLayout(bool value);
  // Reads Ascent, Descent and Leading from the system font.
  void ReadMetrics();

  // Every character of the UTF-8 text.
  void AddChars(std::string_view text);
  // Every code unit of the text; a non-empty text makes the font wide.
  void AddCharsW(std::u16string_view text);
  // Adds the character unless present (the list stays sorted); answers whether it was added. A
  // wide font raises its owner movie to version 6.
  bool AddChar(std::uint16_t code);
  // The character with the code, or null.
  TFlashChar* FindChar(std::uint16_t code) const;
  // The position of the character with the code among the written glyphs, or -1.
  std::ptrdiff_t GlyphIndexOf(std::uint16_t code) const;
  // std::out_of_range beyond the list.
  TFlashChar& GetChar(std::size_t index) const { return *chars_.at(index); }
  const std::vector<std::unique_ptr<TFlashChar>>& GetCharList() const noexcept { return chars_; }
  bool IsWide() const noexcept;

  // Reads the metrics, then the outline and advance of every used character not built yet.
  void BuildGlyphs();
  // Width and height of the text drawn with this font, in twips at Size.
  fonts::TextSize GetTextExtent(std::string_view text) const;
  fonts::TextSize GetTextExtentW(std::u16string_view text) const;
  // Font units to twips: round(value / 1024 x Size), halves to even.
  std::int32_t ScaleToSize(std::int64_t value) const;

  int GetMinVersion() const override { return 3; }
  // The id and owner, every property (the charset through SetCharset) and a copy of every
  // character.
  void Assign(const TBasedSWFObject& source) override;
  // One DefineFont2 tag. Throws fonts::FontError when no system font can serve and SwfError for a
  // value the tag cannot hold.
  void WriteToStream(TBitsEngine& engine) override;

 private:
  // The system font for the current name, charset and style: described afresh for every call,
  // reopened only when the description or the process-wide source changed.
  const fonts::Font& SystemFont() const;

  std::uint8_t charset_ = fonts::kAnsiCharset;
  std::uint8_t language_ = 0;
  std::uint8_t encoding_ = kFontEncodingAnsi;
  bool hasLayout_ = false;
  bool hasWideChars_ = false;
  std::vector<std::unique_ptr<TFlashChar>> chars_;

  // The opened system font and what it was opened from (a cache, not a property of the font).
  mutable std::shared_ptr<fonts::FontSource> openedSource_;
  mutable fonts::FontDescription openedDescription_;
  mutable std::unique_ptr<fonts::Font> openedFont_;
};

}  // namespace swf
