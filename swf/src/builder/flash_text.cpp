/*
 * Holds a text with its font, colour and layout, and writes it either as static glyph records or
 * as an edit text field that carries the string itself. Setters convert lengths to twips at once,
 * so the writers work in twips throughout. Setting a string also registers its characters with the
 * current font, so the font has to be set first; static output later looks up each character's
 * glyph there. Optional properties carry flags that decide whether the edit field writes them. The
 * movie's methods at the end create texts and record them in its text list.
 */
#include "swf/flash_text.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/numbers.h"
#include "platform/text.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/font_reader.h"
#include "swf/swf_error.h"
#include "swf/swf_tools.h"
#include "swf/text_tags.h"

namespace swf {
namespace {

// Narrows a 64-bit value to a tag field, throwing instead of wrapping. For a std::uint16_t field
// 65535 passes, while -1 and 65536 throw.
template <class T>
T CheckedField(std::int64_t value, const char* field) {
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
    throw SwfError(std::string("text ") + field + " " + std::to_string(value) + " does not fit its field");
  }
  return static_cast<T>(value);
}

// Font units of a 1024-unit em to twips at a height: round(value / 1024 x height).
std::int32_t FontUnitsAt(std::int64_t value, std::int64_t height) {
  return platform::RoundToInt(static_cast<double>(value) / kFontEmUnits * static_cast<double>(height));
}

}  // namespace

TFlashText::TFlashText(TFlashMovie* owner) : TFlashVisualObject(owner) {}

TFlashText::TFlashText(TFlashMovie* owner, const std::string& text, const TSWFRGBARec& color, TFlashFont* font,
                       const TRect& bounds)
    : TFlashVisualObject(owner) {
  // The font comes before the text so that SetText can register the characters with it. The anchor
  // is read back from bounds_, which SetBounds has already scaled.
  SetFont(font);
  SetText(text);
  GetColor().SetRGBA(color);
  SetBounds(bounds);
  AnchorX = bounds_.Xmin();
  AnchorY = bounds_.Ymin();
  FontHeight = font ? font->Size : 0;
  useOutlines_ = font && !font->AsDevice;
}

std::unique_ptr<TFlashText> TFlashText::CreateAtPoint(TFlashMovie* owner, const std::u16string& wideText,
                                                      const TSWFRGBARec& color, TFlashFont* font, std::int32_t x,
                                                      std::int32_t y, std::uint8_t align) {
  auto text = std::make_unique<TFlashText>(owner);
  text->SetFont(font);
  // Both encodings are kept: static output prefers the UTF-16 string, and an edit field uses it
  // only with a wide font, falling back to UTF-8 otherwise.
  text->SetWideText(wideText);
  text->SetText(platform::ToUtf8(wideText));
  text->GetColor().SetRGBA(color);
  text->AnchorX = text->Scaled(x);
  text->AnchorY = text->Scaled(y);
  // Called after SetFont, because the layout setting is passed on to the font.
  text->SetAlign(align);
  text->AutoSize = true;
  text->Anchored = true;
  text->FontHeight = font ? font->Size : 0;
  text->useOutlines_ = font && !font->AsDevice;
  return text;
}

TFlashText::~TFlashText() = default;

std::int32_t TFlashText::Scaled(std::int64_t value) const {
  return ToTwips(value, GetUnitsFactor());
}

// Marks the font's usage by the kind of text this is at the moment of the call. Characters of a
// string set earlier are not registered with the new font.
void TFlashText::SetFont(TFlashFont* font) {
  font_ = font;
  if (font_) font_->Usage |= isEditText_ ? kFontUsedByEditText : kFontUsedByStaticText;
}

void TFlashText::SetText(const std::string& text) {
  if (text == text_) return;
  if (font_) font_->AddChars(text);
  text_ = text;
}

void TFlashText::SetWideText(const std::u16string& text) {
  if (text == wideText_) return;
  if (font_) font_->AddCharsW(text);
  wideText_ = text;
}

// Even reading through this accessor marks the colour as set, and an edit field will then write
// it.
TSWFRGBA& TFlashText::GetColor() {
  hasColor_ = true;
  return color_;
}

void TFlashText::SetAlign(std::uint8_t align) {
  SetLayout(true);
  align_ = align;
}

// Turning layout off keeps the stored margins, indent and leading, but leaves them out of the edit
// field.
void TFlashText::SetLayout(bool value) {
  hasLayout_ = value;
  if (font_) font_->SetLayout(value);
}

void TFlashText::SetLeftMargin(std::int32_t value) {
  hasLayout_ = true;
  leftMargin_ = Scaled(value);
}

void TFlashText::SetRightMargin(std::int32_t value) {
  hasLayout_ = true;
  rightMargin_ = Scaled(value);
}

void TFlashText::SetIndent(std::int32_t value) {
  hasLayout_ = true;
  indent_ = Scaled(value);
}

void TFlashText::SetLeading(std::int32_t value) {
  hasLayout_ = true;
  leading_ = Scaled(value);
}

void TFlashText::SetMaxLength(std::uint16_t length) noexcept {
  hasMaxLength_ = true;
  maxLength_ = length;
}

// Turning editing on resets ReadOnly and NoSelect, so callers that want either must set it
// afterwards.
void TFlashText::SetEditText(bool value) {
  isEditText_ = value;
  if (value) {
    ReadOnly = false;
    NoSelect = false;
  }
}

void TFlashText::SetHTML(bool value) {
  html_ = value;
  // Only edit fields can carry HTML. The test for an existing edit field keeps its ReadOnly and
  // NoSelect settings from being reset.
  if (value && !isEditText_) SetEditText(true);
}

// Turning outlines on also changes the font object, and so affects other texts sharing it. Turning
// them off leaves the font alone, and an edit field still uses outlines if the font is not a
// device font.
void TFlashText::SetUseOutlines(bool value) {
  useOutlines_ = value;
  if (value && font_) font_->AsDevice = false;
}

void TFlashText::SetBounds(const TRect& rect) {
  // The record takes both x values first, then both y values.
  bounds_.SetRec({Scaled(rect.Left), Scaled(rect.Right), Scaled(rect.Top), Scaled(rect.Bottom)});
}

TSWFMatrix& TFlashText::GetMatrix() {
  // The matrix exists only after a first access; without one, the static tag keeps its default.
  if (!matrix_) matrix_.emplace();
  return *matrix_;
}

void TFlashText::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  const auto& s = SourceAs(*this, source);
  // Chosen before the whole-object copy overwrites font_. A font of another movie is not taken
  // over, since its character id has meaning only there; this text keeps the font it had.
  TFlashFont* const font = s.Owner() == Owner() ? s.font_ : font_;
  *this = s;
  font_ = font;
}

void TFlashText::WriteToStream(TBitsEngine& engine) {
  if (isEditText_) {
    WriteEditText(engine);
  } else {
    WriteStaticText(engine);
  }
}

void TFlashText::WriteStaticText(TBitsEngine& engine) {
  const bool wideForm = !wideText_.empty();
  // An empty static text writes no tag at all.
  if (!wideForm && text_.empty()) return;
  if (!font_) throw SwfError("static text " + std::to_string(GetCharacterId()) + " has no font");
  std::unique_ptr<TSWFDefineText> tag;
  // DefineText stores colours without alpha, so anything less than fully opaque needs DefineText2.
  if (color_.A() == 255) {
    tag = std::make_unique<TSWFDefineText>();
  } else {
    tag = std::make_unique<TSWFDefineText2>();
  }
  // Must precede the GlyphIndexOf and Advance lookups below.
  font_->BuildGlyphs();
  tag->CharacterID = GetCharacterId();

  // Edges are held in 64 bits so that adding or subtracting an extent cannot overflow before
  // CheckedField tests the result.
  std::int64_t left = bounds_.Xmin(), top = bounds_.Ymin(), right = bounds_.Xmax(), bottom = bounds_.Ymax();
  if (Anchored) {
    fonts::TextSize extent = wideForm ? font_->GetTextExtentW(wideText_) : font_->GetTextExtent(text_);
    if (!wideForm && font_->Size != 0) {
      // The extent was measured at the font's own Size: a width of 1000 at Size 240 becomes 2000
      // at FontHeight 480.
      const auto rescale = [&](std::int32_t v) {
        return platform::RoundToInt(static_cast<double>(v) / font_->Size * FontHeight);
      };
      extent = {rescale(extent.Width), rescale(extent.Height)};
    }
    left = AnchorX;
    top = AnchorY;
    // The anchor is the right edge, the middle or the left edge, depending on alignment. With
    // AnchorX 1000 and width 400, right alignment starts at 600, and centred or justified text at
    // 800.
    if (align_ == kTextAlignRight) {
      left -= extent.Width;
    } else if (align_ == kTextAlignCenter || align_ == kTextAlignJustify) {
      left -= extent.Width / 2;
    }
    right = left + extent.Width;
    bottom = top + extent.Height;
  }
  tag->TextBounds.SetRec({CheckedField<std::int32_t>(left, "bounds"), CheckedField<std::int32_t>(right, "bounds"),
                          CheckedField<std::int32_t>(top, "bounds"), CheckedField<std::int32_t>(bottom, "bounds")});
  if (matrix_) tag->TextMatrix = *matrix_;

  TSWFTextRecord& record = tag->AddTextRecord();
  record.SetFontID(font_->GetCharacterId());
  record.GetTextColor().SetRGBA(color_.GetRGBA());
  record.SetTextHeight(FontHeight);
  // Glyphs sit on a baseline, so the ascent is added to the top edge. An ascent of 768 units at
  // height 480 is 360 twips; with top 100 the offset is 460.
  record.SetYOffset(CheckedField<std::int32_t>(FontUnitsAt(font_->Ascent, FontHeight) + top, "YOffset"));
  // The cast cannot lose anything, because left passed the bounds check above.
  if (left != 0) record.SetXOffset(static_cast<std::int32_t>(left));

  // One entry per character; the tag continues a run of more than 255 glyphs in further records,
  // which carry on from where the previous one ended.
  const std::u16string units = wideForm ? wideText_ : platform::ToUtf16(text_);
  record.GlyphEntries.reserve(units.size());
  std::uint32_t maxIndex = 0;
  std::int32_t maxAdvance = 0;
  for (const char16_t unit : units) {
    const std::ptrdiff_t index = font_->GlyphIndexOf(unit);
    // A character its font lacks (the font was changed after the text was set) is left out.
    if (index < 0) continue;
    const std::int32_t advance = FontUnitsAt(font_->GetChar(static_cast<std::size_t>(index)).Advance, FontHeight);
    record.GlyphEntries.push_back({static_cast<std::uint32_t>(index), advance});
    // All glyph entries of the tag share one bit width for indexes and one for advances, so the
    // largest of each is tracked. Advances count by magnitude, so negative ones fit too.
    maxIndex = std::max(maxIndex, static_cast<std::uint32_t>(index));
    maxAdvance = std::max(maxAdvance, std::abs(advance));
  }
  tag->GlyphBits = static_cast<std::uint8_t>(GetBitsCount(maxIndex));
  tag->AdvanceBits = static_cast<std::uint8_t>(GetBitsCountSigned(maxAdvance, 1));
  tag->WriteToStream(engine);
}

void TFlashText::WriteEditText(TBitsEngine& engine) {
  TSWFDefineEditText tag;
  tag.CharacterID = GetCharacterId();
  tag.SWFVersion = Owner() ? Owner()->Version() : 6;
  if (Anchored) {
    // An anchored field starts as an empty rectangle at its anchor; AutoSize, as set by
    // CreateAtPoint, lets the player size it to the text.
    tag.Bounds.SetRec({AnchorX, AnchorX, AnchorY, AnchorY});
  } else {
    tag.Bounds = bounds_;
  }
  tag.AutoSize = AutoSize;
  tag.Border = Border;
  tag.HTML = html_;
  tag.Multiline = Multiline;
  tag.NoSelect = NoSelect;
  tag.Password = Password;
  tag.ReadOnly = ReadOnly;
  tag.WordWrap = WordWrap;
  tag.UseOutlines = useOutlines_ || (font_ && !font_->AsDevice);
  if (font_) {
    tag.HasFont = true;
    tag.FontID = font_->GetCharacterId();
    tag.FontHeight = FontHeight;
  }
  if (hasColor_) tag.GetTextColor().SetRGBA(color_.GetRGBA());
  if (hasMaxLength_) {
    tag.HasMaxLength = true;
    tag.MaxLength = maxLength_;
  }
  if (hasLayout_) {
    tag.HasLayout = true;
    tag.Align = align_;
    // Margins and indent are unsigned fields, so negative values throw here; leading is signed and
    // may be negative, such as -40.
    tag.LeftMargin = CheckedField<std::uint16_t>(leftMargin_, "LeftMargin");
    tag.RightMargin = CheckedField<std::uint16_t>(rightMargin_, "RightMargin");
    tag.Indent = CheckedField<std::uint16_t>(indent_, "Indent");
    tag.Leading = CheckedField<std::int16_t>(leading_, "Leading");
  }
  tag.VariableName = VariableName;
  // A wide font takes the UTF-16 text; any font takes the UTF-8 text when there is no UTF-16 one,
  // so a text is never dropped because its font turned wide.
  if (font_ && font_->IsWide() && !wideText_.empty()) {
    tag.HasText = true;
    tag.WideInitialText = wideText_;
  } else if (!text_.empty()) {
    tag.HasText = true;
    tag.InitialText = text_;
  }
  tag.WriteToStream(engine);
}

// ------------------------------------------------------------------------- the movie's texts

TFlashText& TFlashMovie::AddText(const std::string& text, const TSWFRGBARec& color, TFlashFont* font,
                                 const TRect& bounds) {
  // AddCharacter takes ownership; texts_ receives just the address.
  TFlashText& added = AddCharacter(std::make_unique<TFlashText>(this, text, color, font, bounds));
  texts_.Add(&added);
  return added;
}

TFlashText& TFlashMovie::AddTextW(const std::u16string& text, const TSWFRGBARec& color, TFlashFont* font,
                                  std::int32_t x, std::int32_t y, std::uint8_t align) {
  TFlashText& added = AddCharacter(TFlashText::CreateAtPoint(this, text, color, font, x, y, align));
  texts_.Add(&added);
  return added;
}

TFlashText& TFlashMovie::AddDynamicText(const std::string& variableName, const std::string& text,
                                        const TSWFRGBARec& color, TFlashFont* font, const TRect& bounds) {
  const std::uint8_t usageBefore = font ? font->Usage : 0;
  TFlashText& added = AddText(text, color, font, bounds);
  added.SetEditText(true);
  // AddText has marked the font as used by static text. Restoring the earlier flags drops that
  // mark unless another text had set it, then adds the edit use.
  if (font) font->Usage = usageBefore | kFontUsedByEditText;
  added.VariableName = variableName;
  return added;
}

}  // namespace swf
