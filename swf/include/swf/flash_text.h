#pragma once
// TFlashText: a text of the movie builder, written as a static text (DefineText, or DefineText2
// for a colour with alpha) or as an edit text (DefineEditText); in a box, or anchored at a point
// with an alignment. Texts are UTF-8 ("ANSI") or UTF-16 ("wide"); setting one gives its font the
// characters, so the font's glyphs cover the text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "swf/flash_object.h"
#include "swf/swf_records.h"

namespace swf {

class TFlashFont;

// Alignments (the SWF edit-text values); an anchored static text centres for both 2 and 3.
inline constexpr std::uint8_t kTextAlignLeft = 0;
inline constexpr std::uint8_t kTextAlignRight = 1;
inline constexpr std::uint8_t kTextAlignCenter = 2;
inline constexpr std::uint8_t kTextAlignJustify = 3;

class TFlashText final : public TFlashVisualObject {
 public:
  // An empty static text without font.
  explicit TFlashText(TFlashMovie* owner = nullptr);
  // A static text in a box (pixels in a pixel movie): the font (not owned, may be null) receives
  // the characters; the anchor is the box's top left; FontHeight is the font's size; outlines
  // are used unless the font is a device font. SwfError for a box beyond 32 bits in twips.
  TFlashText(TFlashMovie* owner, const std::string& text, const TSWFRGBARec& color, TFlashFont* font,
             const TRect& bounds);
  // A static UTF-16 text anchored at (x, y) with an alignment; its UTF-8 form is kept too.
  static std::unique_ptr<TFlashText> CreateAtPoint(TFlashMovie* owner, const std::u16string& wideText,
                                                   const TSWFRGBARec& color, TFlashFont* font, std::int32_t x,
                                                   std::int32_t y, std::uint8_t align);
  ~TFlashText() override;

  // Twips.
  std::uint16_t FontHeight = 0;
  bool Anchored = false;
  std::int32_t AnchorX = 0;
  std::int32_t AnchorY = 0;
  // Edit-text properties.
  bool AutoSize = false;
  bool Border = false;
  bool Multiline = false;
  bool Password = false;
  bool WordWrap = false;
  bool ReadOnly = false;
  bool NoSelect = false;
  std::string VariableName;

  const std::string& Text() const noexcept { return text_; }
  const std::u16string& WideText() const noexcept { return wideText_; }
  TFlashFont* Font() const noexcept { return font_; }
  bool IsEditText() const noexcept { return isEditText_; }
  bool HTML() const noexcept { return html_; }
  bool UseOutlines() const noexcept { return useOutlines_; }
  bool HasColor() const noexcept { return hasColor_; }
  bool HasLayout() const noexcept { return hasLayout_; }
  bool HasMaxLength() const noexcept { return hasMaxLength_; }
  std::uint16_t MaxLength() const noexcept { return maxLength_; }
  std::uint8_t Align() const noexcept { return align_; }
  // Twips.
  std::int32_t LeftMargin() const noexcept { return leftMargin_; }
  std::int32_t RightMargin() const noexcept { return rightMargin_; }
  std::int32_t Indent() const noexcept { return indent_; }
  std::int32_t Leading() const noexcept { return leading_; }
  const TSWFRect& Bounds() const noexcept { return bounds_; }

  // The font (not owned; it must stay in the same movie while the text exists); its usage gains
  // the edit-text mark for an edit text, else the static-text mark.
  void SetFont(TFlashFont* font);
  // When different from the current text: the font receives the characters, then it is stored.
  void SetText(const std::string& text);
  void SetWideText(const std::u16string& text);
  // The colour; marks the text as having one.
  TSWFRGBA& GetColor();
  void SetAlign(std::uint8_t align);
  // Also turns the font's layout on or off.
  void SetLayout(bool value);
  // Each turns layout on and stores the value times the units factor.
  void SetLeftMargin(std::int32_t value);
  void SetRightMargin(std::int32_t value);
  void SetIndent(std::int32_t value);
  void SetLeading(std::int32_t value);
  void SetMaxLength(std::uint16_t length) noexcept;
  // Turning it on clears ReadOnly and NoSelect.
  void SetEditText(bool value);
  // Turning it on also makes the text an edit text.
  void SetHTML(bool value);
  // Turning it on makes the font an outline (not device) font.
  void SetUseOutlines(bool value);
  // The box times the units factor. SwfError beyond 32 bits in twips.
  void SetBounds(const TRect& rect);
  // The text matrix, made on first use (identity).
  TSWFMatrix& GetMatrix();

  // 4 for an edit text, else 3.
  int GetMinVersion() const override { return isEditText_ ? 4 : 3; }
  // The id and owner and every property; the source's font only when both have the same owner.
  void Assign(const TBasedSWFObject& source) override;
  // A static text: DefineText (opaque colour) or DefineText2, nothing for an empty text; an edit
  // text: DefineEditText. SwfError for a static text without font or a value a field cannot
  // hold; the font's exceptions pass.
  void WriteToStream(TBitsEngine& engine) override;

 private:
  void WriteStaticText(TBitsEngine& engine);
  void WriteEditText(TBitsEngine& engine);
  // value x the units factor; SwfError beyond 32 bits.
  std::int32_t Scaled(std::int64_t value) const;

  std::string text_;
  std::u16string wideText_;
  TFlashFont* font_ = nullptr;
  TSWFRGBA color_{true};
  bool hasColor_ = false;
  TSWFRect bounds_;
  std::uint8_t align_ = kTextAlignLeft;
  std::optional<TSWFMatrix> matrix_;
  bool isEditText_ = false;
  bool html_ = false;
  bool useOutlines_ = false;
  bool hasLayout_ = false;
  std::int32_t leftMargin_ = 0;
  std::int32_t rightMargin_ = 0;
  std::int32_t indent_ = 0;
  std::int32_t leading_ = 0;
  bool hasMaxLength_ = false;
  std::uint16_t maxLength_ = 0;
};

}  // namespace swf
