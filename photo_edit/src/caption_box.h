#pragma once
// The caption box's texts without painting: up to nine captions over a 320 x 240 picture, one
// of them selected, each with its font, colour, size, style, effect and position in the box, and
// dragging the selected one with the mouse. The widget paints Texts() and forwards the mouse.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pavenna {

struct FontInfo {
  std::u16string text;
  std::u16string fontName = u"Arial";
  std::uint32_t colour = 0;  // 0x00BBGGRR
  int size = 10;
  int x = 0, y = 0;  // pixels in the box
  std::u16string effect;
  bool visible = true;
  bool bold = false, italic = false, underline = false, strikeOut = false;
};

class CaptionBox {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kMostTexts = 9;

  // Appends a text at the centre of the box, black "Arial" 10; false when nine texts exist. The
  // selection is left as it is.
  bool AddText(std::u16string text);
  // False when index is out of range.
  bool SelectText(int index);
  // Removes a text; the selected index is left as it is.
  bool DeleteText(int index);
  // Swap with the next or previous text; the selected index is left as it is.
  bool MoveTextDown(int index);
  bool MoveTextUp(int index);
  void SetTextVisible(int index, bool visible);
  void Clear();

  // The font and colour the box shows for its selected text (its ShowFontName and ShowFontColor):
  // Arial in red until a text is added or selected; they stay when the texts are cleared.
  const std::u16string& ShowFontName() const { return showFontName_; }
  std::uint32_t ShowFontColour() const { return showColour_; }

  int Count() const { return static_cast<int>(texts_.size()); }
  int Selected() const { return selected_; }
  const std::vector<FontInfo>& Texts() const { return texts_; }
  // The selected text, null when there is none.
  const FontInfo* SelectedText() const;
  // Changes the selected text's fields; without one, nothing.
  template <typename Change>
  void ChangeSelected(Change change) {
    if (FontInfo* text = SelectedMutable()) {
      change(*text);
      showFontName_ = text->fontName;
      showColour_ = text->colour;
    }
  }

  // Dragging the selected (visible) text: where it went, as (index, x, y), on each move.
  struct Moved {
    int index, x, y;
  };
  void MouseDown(int x, int y);
  std::optional<Moved> MouseMove(int x, int y);
  void MouseUp() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

 private:
  FontInfo* SelectedMutable();

  std::vector<FontInfo> texts_;
  int selected_ = 0;
  bool dragging_ = false;
  int lastX_ = 0, lastY_ = 0;
  std::u16string showFontName_ = u"Arial";
  std::uint32_t showColour_ = 0x0000E1;  // RGB(225, 0, 0)
};

}  // namespace pavenna
