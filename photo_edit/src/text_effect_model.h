#pragma once
// The Text Effect dialog's caption logic without widgets: the captions of one photo element in
// the caption box, the caption list, the text and font controls, the effect box and the
// description, each edit written into the element at once. The widget forwards its controls
// here and shows State() and Box(); the preview, the panel's overlay and the photo's picture
// are told through callbacks.
//
// An element may hold more captions than the box's nine: the first nine are shown and edited,
// the rest are left untouched and a tenth cannot be added.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "caption_box.h"
#include "common/project_records.h"
#include "panel_model.h"
#include "photo_navigation.h"

class BaseElement;
class ProjectFile;

namespace pavenna {

// The entries of the font size box.
inline constexpr int kFontSizes[] = {7, 8, 10, 11, 12, 14, 16, 18, 20, 24, 30, 36, 48, 56, 72, 96, 108, 120};
// The longest text typed into the text input.
inline constexpr std::size_t kMostCaptionInput = 512;

// The caption record of a text of the box, its position in 1/10000 of the box.
TextItem CaptionRecord(const FontInfo& text);

// Whether a key typed into the description box is let through, keeping the description to
// three lines of at most 50 characters: caret is where it is typed, selection whether text is
// selected. Backspace is u'\b', Enter u'\r' or u'\n'.
bool DescriptionKeyAllowed(std::u16string_view description, std::size_t caret, bool selection, char16_t key);

// What the caption preview plays: the effect on the word "Sample" in the selected text's font
// and colour.
struct CaptionPreview {
  std::u16string effect;
  std::u16string fontName;
  std::uint32_t colour = 0;  // 0x00BBGGRR
};

struct TextEffectState {
  bool textControls = false;  // size, font, colour, style boxes and the text input
  std::u16string text;        // the text input
  std::u16string fontName = u"Arial";
  std::uint32_t colour = 0;
  int sizeIndex = -1;    // into kFontSizes
  int effectIndex = -1;  // into the effect names
  bool bold = false, italic = false;
  std::u16string description;
  std::u16string slide;
  NavButtons nav;
};

class TextEffectModel {
 public:
  // effects: the names Glyphra offers, in its order.
  TextEffectModel(PanelDialogs& dialogs, std::vector<std::u16string> effects);

  // Told after every stored edit (the panel redraws its caption overlay).
  void SetOverlayRefresh(std::function<void(BaseElement*)> refresh) { overlay_ = std::move(refresh); }
  // Told when the preview is due, and when it is to be rewound (the last caption was deleted).
  void SetPreview(std::function<void(const CaptionPreview&)> preview) { preview_ = std::move(preview); }
  void SetPreviewRewind(std::function<void()> rewind) { rewind_ = std::move(rewind); }
  // Told when the photo changes (the widget loads its picture, empty when it cannot).
  void SetPhotoChanged(std::function<void(BaseElement*)> changed) { photoChanged_ = std::move(changed); }
  void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  void LoadElement(BaseElement* element, ProjectFile* file);
  // The element is about to be deleted, or the project cleared: the dialog lets go of it.
  void Forget(BaseElement* element);

  // ---- Controls.
  void Add();
  void Select(int index);
  void SetChecked(int index, bool checked);
  void Type(std::u16string text);
  void SetFontName(std::u16string name);
  void SetSizeIndex(int index);
  void SetColour(std::uint32_t colour);
  void SetBold(bool on);
  void SetItalic(bool on);
  void ChooseEffect(int index);
  void Delete();
  void Up();
  void Down();
  void BoxMouseDown(int x, int y) { box_.MouseDown(x, y); }
  void BoxMouseMove(int x, int y);
  void BoxMouseUp() { box_.MouseUp(); }
  // The user changed the description (never called for what loading shows).
  void DescriptionEdited(std::u16string text);
  void MoveTo(Move move);
  void ShowPreview();

  // ---- What is shown.
  const TextEffectState& State() const { return state_; }
  const CaptionBox& Box() const { return box_; }
  const std::vector<std::u16string>& Effects() const { return effects_; }
  BaseElement* Element() const { return element_; }

 private:
  void LoadCaptions();
  void ShowSelected();
  // Stores the box's text at index into the element.
  void Store(int index);
  void Edit(const std::function<void(FontInfo&)>& change);
  void Refresh();
  void Changed();

  PanelDialogs& dialogs_;
  std::vector<std::u16string> effects_;
  CaptionBox box_;
  TextEffectState state_;
  BaseElement* element_ = nullptr;
  ProjectFile* project_ = nullptr;
  int hiddenTexts_ = 0;
  std::function<void(BaseElement*)> overlay_;
  std::function<void(const CaptionPreview&)> preview_;
  std::function<void()> rewind_;
  std::function<void(BaseElement*)> photoChanged_;
  std::function<void()> changed_;
};

}  // namespace pavenna
