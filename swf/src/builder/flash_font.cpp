/*
 * Collects the characters a movie's text uses and turns them, with the face's style, metrics and
 * outlines, into a DefineFont2 tag. AddChar files codes into chars_, a list sorted by code without
 * duplicates, and lookups rely on that order. WriteToStream then has BuildGlyphs fetch the
 * outlines not yet built from the system font. SystemFont keeps the opened face cached and reopens
 * it when the name, charset, style or font source has changed, so these may be altered between
 * calls. The movie's own functions at the end create fonts and register them with the movie.
 */
#include "swf/flash_font.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/numbers.h"
#include "platform/text.h"
#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "swf/font_reader.h"
#include "swf/platform_font.h"
#include "swf/swf_error.h"

namespace swf {
namespace {

// MulDiv's rounding: the nearest whole value, halves away from zero.
std::int32_t MulDivRound(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  // Integer division cuts toward zero, so half the denominator is first pushed away from zero: 5 *
  // 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives (-5 - 1) / 2 = -3. The denominator has to be
  // positive.
  const std::int64_t product = value * numerator;
  const std::int64_t half = denominator / 2;
  return static_cast<std::int32_t>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Limits a 64-bit value to the range of T before the cast, so that an out-of-range number ends at
// the nearest bound instead of wrapping: 70000 becomes 65535 as an unsigned 16-bit value, and -1
// becomes 0.
template <class T>
T ClampTo(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

// ----------------------------------------------------------------------------------------- TFont

void TFont::SetSize(std::int32_t points) noexcept { Height = -MulDivRound(points, kPixelsPerInch, 72); }

// Height is widened before the minus sign because the lowest 32-bit value has no positive
// counterpart in 32 bits.
std::int32_t TFont::GetSize() const noexcept { return MulDivRound(-static_cast<std::int64_t>(Height), 72, kPixelsPerInch); }

// ------------------------------------------------------------------------------------ TFlashChar

TFlashChar::TFlashChar(std::uint16_t code, bool wide) : Code(code), Wide(wide), WideCode(code) {}

// The copy gets shape records of its own, so rebuilding one character's glyph cannot alter the
// other's. A glyph not yet built leaves the new records empty and Advance as it was.
void TFlashChar::Assign(const TFlashChar& source) {
  // Without this return the records would be replaced by an empty list before being copied from
  // themselves.
  if (&source == this) return;
  Code = source.Code;
  WideCode = source.WideCode;
  Wide = source.Wide;
  GlyphBuilt = source.GlyphBuilt;
  records_ = std::make_shared<TSWFShapeRecords>();
  if (GlyphBuilt) {
    Advance = source.Advance;
    CopyShapeRecords(*source.records_, *records_);
  }
}

// ------------------------------------------------------------------------------------ TFlashFont

TFlashFont::TFlashFont(TFlashMovie* owner) : TFlashIDObject(owner) {}

// SetSize runs in the body because it asks for the units factor, which needs the base class to be
// constructed already. A size that does not fit throws from here.
TFlashFont::TFlashFont(TFlashMovie* owner, bool asDevice, std::string name, bool bold, bool italic,
                       std::int32_t size)
    : TFlashIDObject(owner), Name(std::move(name)), Bold(bold), Italic(italic), AsDevice(asDevice) {
  SetSize(size);
}

TFlashFont::~TFlashFont() = default;

// Size is held in twips, the given size times the units factor. With a factor of 20, size 12 is
// stored as 240; 3276 still fits as 65520, while 3277 would be 65540 and throws. The product is 64
// bits wide so the check sees the true value, and a failed call leaves Size unchanged.
void TFlashFont::SetSize(std::int32_t size) {
  const std::int64_t twips = static_cast<std::int64_t>(size) * GetUnitsFactor();
  if (twips < 0 || twips > std::numeric_limits<std::uint16_t>::max()) {
    throw SwfError("font size " + std::to_string(size) + " does not fit 16 bits in twips");
  }
  Size = static_cast<std::uint16_t>(twips);
}

// Derives the language code and text encoding from the charset. Setting the current charset again
// changes nothing, and the Hangul, GB2312 and Big5 cases set just the language, leaving encoding_
// at its previous value.
void TFlashFont::SetCharset(std::uint8_t charset) {
  if (charset == charset_) return;
  charset_ = charset;
  switch (charset) {
    case fonts::kAnsiCharset:
    case fonts::kSymbolCharset:
      language_ = 0;
      encoding_ = kFontEncodingAnsi;
      break;
    case fonts::kDefaultCharset:
      language_ = 0;
      encoding_ = kFontEncodingUnicode;
      break;
    case fonts::kShiftJisCharset:
      language_ = 2;
      encoding_ = kFontEncodingShiftJis;
      break;
    case fonts::kHangulCharset:
      language_ = 3;
      break;
    case fonts::kGb2312Charset:
      language_ = 4;
      break;
    case fonts::kChineseBig5Charset:
      language_ = 5;
      break;
    default:
      language_ = 64;
      encoding_ = kFontEncodingUnicode;
      break;
  }
}

// The metrics are read when layout goes from off to on. Repeating true keeps values set in the
// meantime, and switching it off leaves them in place.
void TFlashFont::SetLayout(bool value) {
  const bool first = value && !hasLayout_;
  hasLayout_ = value;
  if (first) ReadMetrics();
}

// Resolves the font's fields to a description and opens the face again if that description or the
// source differs from the cached one. The reference belongs to this cache, so do not hold it
// across a change of name, style or charset followed by another call.
const fonts::Font& TFlashFont::SystemFont() const {
  std::shared_ptr<fonts::FontSource> source = GetFontSource();
  const fonts::FontDescription description =
      DescribeFont(*source, {.Name = Name, .Charset = charset_, .Bold = Bold, .Italic = Italic, .SmallText = SmallText});
  if (!openedFont_ || openedSource_ != source || !(openedDescription_ == description)) {
    openedFont_ = source->Open(description);
    openedSource_ = std::move(source);
    openedDescription_ = description;
  }
  return *openedFont_;
}

// Overwrites Ascent, Descent and Leading with the system font's values, limited to their 16-bit
// fields; a negative ascent or descent becomes 0.
void TFlashFont::ReadMetrics() {
  const fonts::TextMetrics metrics = SystemFont().Metrics();
  Ascent = ClampTo<std::uint16_t>(metrics.Ascent);
  Descent = ClampTo<std::uint16_t>(metrics.Descent);
  Leading = ClampTo<std::int16_t>(metrics.InternalLeading);
}

// Adds the text by UTF-16 unit, so a character above U+FFFF enters as two surrogate codes.
void TFlashFont::AddChars(std::string_view text) {
  for (const char16_t unit : platform::ToUtf16(text)) AddChar(unit);
}

// Non-empty text marks the font as wide even if its codes are all below 256; empty text leaves the
// mark alone.
void TFlashFont::AddCharsW(std::u16string_view text) {
  if (text.empty()) return;
  hasWideChars_ = true;
  for (const char16_t unit : text) AddChar(unit);
}

// Returns true when the code was new. A code of 256 or more makes the font wide from then on, and
// the flag is set before the character is created so that the new entry carries it. Characters
// added earlier keep their own Wide value.
bool TFlashFont::AddChar(std::uint16_t code) {
  if (code >= 256) hasWideChars_ = true;
  bool added = false;
  // Code and WideCode are equal (see the header), so the list is sorted by either; the position
  // is found by binary search instead of the linear scan the comparison rule would suggest.
  const auto position = std::lower_bound(chars_.begin(), chars_.end(), code,
                                         [](const auto& c, std::uint16_t value) { return c->Code < value; });
  if (position == chars_.end() || (*position)->Code != code) {
    chars_.insert(position, std::make_unique<TFlashChar>(code, hasWideChars_));
    added = true;
  }
  // Runs for a code already present too, since the font may have become wide since that code was
  // added. The owner's version is raised here and not lowered.
  if (IsWide() && Owner() && Owner()->Version() < 6) Owner()->SetVersion(6);
  return added;
}

TFlashChar* TFlashFont::FindChar(std::uint16_t code) const {
  const std::ptrdiff_t index = GlyphIndexOf(code);
  return index < 0 ? nullptr : chars_[static_cast<std::size_t>(index)].get();
}

// Gives the position in chars_, or -1. The search stops at the first code not below the wanted
// one, so looking for 66 among 65 and 67 lands on 67, and the comparison afterwards rejects it.
std::ptrdiff_t TFlashFont::GlyphIndexOf(std::uint16_t code) const {
  const auto position = std::lower_bound(chars_.begin(), chars_.end(), code,
                                         [](const auto& c, std::uint16_t value) { return c->Code < value; });
  if (position == chars_.end() || (*position)->Code != code) return -1;
  return position - chars_.begin();
}

// A device font is judged by the font-wide flag alone; for other fonts one wide character is
// enough.
bool TFlashFont::IsWide() const noexcept {
  if (hasWideChars_) return true;
  if (AsDevice) return false;
  return std::any_of(chars_.begin(), chars_.end(), [](const auto& c) { return c->Wide; });
}

// Fetches outline and advance for used characters that have none yet, so repeated calls do just
// the new ones. The metrics are read again on each call, even when no glyph is left to build.
void TFlashFont::BuildGlyphs() {
  ReadMetrics();
  const fonts::Font* font = nullptr;
  for (const auto& c : chars_) {
    if (!c->Used || c->GlyphBuilt) continue;
    if (!font) font = &SystemFont();
    const fonts::GlyphOutline outline = font->Outline(c->WideCode);
    TSWFShapeRecords& records = *c->Records();
    records.clear();
    // A character without an outline (a space, a glyph the face lacks) keeps an empty shape.
    if (!outline.Polygons.empty()) {
      TFlashEdges pen(records);
      ImportGlyphOutline(outline, pen);
    }
    c->Advance = font->CharWidths(c->WideCode).Advance();
    c->GlyphBuilt = true;
  }
}

fonts::TextSize TFlashFont::GetTextExtent(std::string_view text) const { return GetTextExtentW(platform::ToUtf16(text)); }

// Measured in the font's em units first, then scaled to Size, so the result is in twips like Size
// itself.
fonts::TextSize TFlashFont::GetTextExtentW(std::u16string_view text) const {
  const fonts::TextSize units = SystemFont().TextExtent(text);
  return {ScaleToSize(units.Width), ScaleToSize(units.Height)};
}

// A value of one full em yields Size: half of kFontEmUnits at Size 240 gives 120.
std::int32_t TFlashFont::ScaleToSize(std::int64_t value) const {
  return platform::RoundToInt(static_cast<double>(value) / kFontEmUnits * Size);
}

void TFlashFont::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  const auto& s = SourceAs(*this, source);
  if (&s == this) return;
  Name = s.Name;
  Size = s.Size;
  Bold = s.Bold;
  Italic = s.Italic;
  SmallText = s.SmallText;
  AsDevice = s.AsDevice;
  Usage = s.Usage;
  Ascent = s.Ascent;
  Descent = s.Descent;
  Leading = s.Leading;
  // The language and encoding are copied after this call, because SetCharset returns early for an
  // equal charset and does not set the encoding for every charset.
  SetCharset(s.charset_);
  language_ = s.language_;
  encoding_ = s.encoding_;
  hasLayout_ = s.hasLayout_;
  hasWideChars_ = s.hasWideChars_;
  chars_.clear();
  chars_.reserve(s.chars_.size());
  for (const auto& c : s.chars_) {
    auto copy = std::make_unique<TFlashChar>(c->Code, c->Wide);
    copy->Assign(*c);
    chars_.push_back(std::move(copy));
  }
}

// Fills the tag from the fields, then adds the glyph tables if the font is embedded. May change
// the font itself, as metrics and glyphs are read when needed.
void TFlashFont::WriteToStream(TBitsEngine& engine) {
  TSWFDefineFont2 tag;
  tag.SWFVersion = Owner() ? Owner()->Version() : 6;
  tag.FontID = GetCharacterId();
  // Edit text forces layout data into the tag even when hasLayout_ is off.
  const bool layout = hasLayout_ || (Usage & kFontUsedByEditText) != 0;
  tag.FontFlagsHasLayout = layout;
  tag.FontFlagsShiftJIS = encoding_ == kFontEncodingShiftJis;
  tag.FontFlagsANSI = encoding_ == kFontEncodingAnsi;
  tag.FontFlagsWideCodes = encoding_ == kFontEncodingUnicode || IsWide();
  tag.FontFlagsSmallText = SmallText;
  tag.FontFlagsItalic = Italic;
  tag.FontFlagsBold = Bold;
  tag.LanguageCode = language_;
  tag.FontName = Name;
  // Three zeros are taken to mean that the metrics were not read yet; one non-zero value keeps
  // them all.
  if ((layout || !chars_.empty()) && Ascent == 0 && Descent == 0 && Leading == 0) ReadMetrics();
  // The values go into the tag before BuildGlyphs below, which reads the metrics anew into the
  // same fields.
  if (layout) {
    tag.FontAscent = Ascent;
    tag.FontDescent = Descent;
    tag.FontLeading = Leading;
  }
  // A device font normally carries no glyphs, but static text refers to glyphs by index and so
  // needs the tables.
  if (!AsDevice || (Usage & kFontUsedByStaticText) != 0) {
    BuildGlyphs();
    for (const auto& c : chars_) {
      if (!c->Used) continue;
      tag.GlyphShapeTable.push_back(c->Records());
      tag.CodeTable.push_back(tag.FontFlagsWideCodes ? c->WideCode : c->Code);
      if (layout) {
        // An empty rectangle per glyph keeps the bounds table as long as the glyph and advance
        // tables.
        tag.FontBoundsTable.emplace_back();
        tag.FontAdvanceTable.push_back(c->Advance);
      }
    }
  }
  tag.WriteToStream(engine);
}

// ------------------------------------------------------------------------- the movie's fonts

TFlashFont& TFlashMovie::AddFont() {
  TFlashFont& font = AddCharacter(std::make_unique<TFlashFont>(this));
  fonts_.Add(&font);
  return font;
}

// Only the magnitude of Height counts here, since TFont stores sizes as negative heights. It is
// widened before abs because the lowest 32-bit value would overflow. The font joins the movie
// last, so a size that throws adds nothing.
TFlashFont& TFlashMovie::AddFontFromTFont(const TFont& source, bool asDevice) {
  auto font = std::make_unique<TFlashFont>(this, asDevice, source.Name, source.Bold(), source.Italic(),
                                           ClampTo<std::int32_t>(std::abs(std::int64_t{source.Height})));
  font->SetCharset(source.Charset);
  TFlashFont& added = AddCharacter(std::move(font));
  fonts_.Add(&added);
  return added;
}

}  // namespace swf
