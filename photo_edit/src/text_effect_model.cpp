/*
 * Keeps the captions of a photo element, the caption box and the control state in step. Most
 * control edits go through Edit, which changes the selected text in the box, copies it to state_,
 * writes it to the element with Store and then tells the widget through Changed. A caption has the
 * same index in the box and in the element, so adding, deleting and moving are done on both sides
 * in pairs. Loading goes the other way, from element to box, and stores nothing.
 */
#include "text_effect_model.h"

#include <algorithm>

#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"

namespace pavenna {
namespace {

constexpr std::size_t kMostDescriptionLines = 3;
constexpr std::size_t kMostLineCharacters = 50;

// Gives -1 for a size that is not in the list: 12 gives 4, 13 gives -1.
int SizeIndexOf(int size) {
  const auto* found = std::find(std::begin(kFontSizes), std::end(kFontSizes), size);
  return found == std::end(kFontSizes) ? -1 : static_cast<int>(found - std::begin(kFontSizes));
}

}  // namespace

// The record is built anew from the box's text, so a field not set here goes out with its initial
// value, not with what the element held. A text at half the box's width gets area[0] = 5000.
TextItem CaptionRecord(const FontInfo& text) {
  TextItem item{};
  platform::CopyCut(text.text, item.text);
  platform::CopyCut(text.fontName, item.font_name);
  item.font_color = static_cast<std::int32_t>(text.colour);
  item.font_size = text.size;
  platform::CopyCut(text.effect, item.effect);
  item.style = (text.bold ? kTextBold : 0) | (text.italic ? kTextItalic : 0) | (text.underline ? kTextUnderline : 0) |
               (text.strikeOut ? kTextStrike : 0);
  item.area[0] = platform::RoundToInt(text.x * 10000.0 / CaptionBox::kWidth);
  item.area[1] = platform::RoundToInt(text.y * 10000.0 / CaptionBox::kHeight);
  return item;
}

bool DescriptionKeyAllowed(std::u16string_view description, std::size_t caret, bool selection, char16_t key) {
  if (key == u'\b') return true;
  const auto lines = static_cast<std::size_t>(std::count(description.begin(), description.end(), u'\n')) + 1;
  const bool enter = key == u'\r' || key == u'\n';
  // An Enter would add a fourth line, wherever the caret is.
  if (enter && lines >= kMostDescriptionLines) return false;
  caret = std::min(caret, description.size());
  // The search starts one before the caret, so a caret right after a line break belongs to the new
  // line. In "ab\ncd" with the caret at 3 the break is found at 2 and the line begins at 3.
  const std::size_t lineStart = description.rfind(u'\n', caret == 0 ? std::u16string_view::npos : caret - 1);
  const std::size_t begin = lineStart == std::u16string_view::npos || caret == 0 ? 0 : lineStart + 1;
  // On the last line find returns npos, which min turns into the end of the text.
  const std::size_t end = std::min(description.find(u'\n', begin), description.size());
  // With a selection the key replaces text, so a full line does not stop it.
  const bool full = end - begin >= kMostLineCharacters && !selection;
  const auto line = static_cast<std::size_t>(std::count(description.begin(), description.begin() + begin, u'\n'));
  if (line + 1 >= kMostDescriptionLines) return !full;
  // Enter passes even on a full line, since it does not lengthen that line.
  return enter || !full;
}

TextEffectModel::TextEffectModel(PanelDialogs& dialogs, std::vector<std::u16string> effects)
    : dialogs_(dialogs), effects_(std::move(effects)) {
  // Reads the member, as the parameter has been moved from by now. -1 stands for no effect.
  state_.effectIndex = effects_.empty() ? -1 : 0;
}

void TextEffectModel::Changed() {
  if (changed_) changed_();
}

void TextEffectModel::Refresh() {
  if (overlay_) overlay_(element_);
}

void TextEffectModel::ShowPreview() {
  if (!preview_) return;
  CaptionPreview preview;
  if (state_.effectIndex >= 0) preview.effect = effects_[static_cast<std::size_t>(state_.effectIndex)];
  preview.fontName = box_.ShowFontName();
  preview.colour = box_.ShowFontColour();
  preview_(preview);
}

// A null element is accepted and shows no captions and an empty description. LoadCaptions must
// come before ShowPreview, which takes the effect from the state and the font from the box that
// the first caption has just filled.
void TextEffectModel::LoadElement(BaseElement* element, ProjectFile* file) {
  element_ = element;
  project_ = file;
  // The photo is shown even when its picture cannot be loaded, so its captions stay in reach.
  if (photoChanged_) photoChanged_(element_);
  LoadCaptions();
  // What loading shows is not an edit: the description is shown, never stored.
  TextItem description{};
  state_.description = element_ && IEGetDescriptionTextItem(element_, &description)
                           ? std::u16string(platform::ArrayText(description.text))
                           : std::u16string();
  state_.slide = SlideLabel(project_, element_);
  if (box_.Count() > 0) ShowPreview();
  state_.nav = NavigationFor(project_, element_);
  Changed();
}

// Changes the box directly instead of through Edit, so positions rounded to box pixels are not
// written back to the element.
void TextEffectModel::LoadCaptions() {
  box_.Clear();
  state_.text.clear();
  const int count = element_ ? IEGetInterestTextCount(element_) : 0;
  const int shown = std::min(count, CaptionBox::kMostTexts);
  // With 11 captions, 9 are shown and 2 counted as hidden.
  hiddenTexts_ = count - shown;
  for (int i = 0; i < shown; ++i) {
    TextItem item{};
    IEGetInterestTextItem(element_, i, &item);
    box_.AddText(std::u16string(platform::ArrayText(item.text)));
    // ChangeSelected works on the selected text only, so each new text is selected before it is
    // filled.
    box_.SelectText(i);
    box_.ChangeSelected([&](FontInfo& text) {
      text.colour = static_cast<std::uint32_t>(item.font_color) & 0x00FFFFFFu;
      text.fontName = platform::ArrayText(item.font_name);
      text.size = item.font_size;
      text.x = platform::RoundToInt(item.area[0] * static_cast<double>(CaptionBox::kWidth) / 10000.0);
      text.y = platform::RoundToInt(item.area[1] * static_cast<double>(CaptionBox::kHeight) / 10000.0);
      text.effect = platform::ArrayText(item.effect);
      text.bold = (item.style & kTextBold) != 0;
      text.strikeOut = (item.style & kTextStrike) != 0;
      text.italic = (item.style & kTextItalic) != 0;
      text.underline = (item.style & kTextUnderline) != 0;
    });
  }
  state_.textControls = box_.Count() > 0;
  if (box_.Count() > 0) {
    // The loop leaves the last text selected; the dialog starts with the first.
    box_.SelectText(0);
    ShowSelected();
  }
}

// Null lets go of whatever element is held; an element other than the held one is ignored. It must
// run before the element is deleted, as only a plain pointer is kept. With the box empty, Edit
// does nothing afterwards.
void TextEffectModel::Forget(BaseElement* element) {
  if (element && element != element_) return;
  element_ = nullptr;
  project_ = nullptr;
  box_.Clear();
  hiddenTexts_ = 0;
  state_.textControls = false;
  state_.nav = {};
  Changed();
}

// Only fills state_; telling the widget is left to the caller.
void TextEffectModel::ShowSelected() {
  const FontInfo* text = box_.SelectedText();
  if (!text) return;
  state_.text = text->text;
  state_.fontName = text->fontName;
  state_.colour = text->colour;
  // Values without an entry leave the boxes as they are.
  if (const int size = SizeIndexOf(text->size); size >= 0) state_.sizeIndex = size;
  const auto effect = std::find(effects_.begin(), effects_.end(), text->effect);
  if (effect != effects_.end()) state_.effectIndex = static_cast<int>(effect - effects_.begin());
  state_.bold = text->bold;
  state_.italic = text->italic;
}

// Refresh comes after the write, so that the overlay is told once the element holds the new
// caption.
void TextEffectModel::Store(int index) {
  if (!element_ || index < 0 || index >= box_.Count()) return;
  const TextItem item = CaptionRecord(box_.Texts()[static_cast<std::size_t>(index)]);
  IEModifyInterestText(element_, index, &item);
  Refresh();
}

void TextEffectModel::Edit(const std::function<void(FontInfo&)>& change) {
  if (box_.Count() == 0) return;
  box_.ChangeSelected(change);
  ShowSelected();
  Store(box_.Selected());
  Changed();
}

// ---- Controls.

void TextEffectModel::Add() {
  if (!element_) return;
  // Hidden captions exist only while the box is full, so a text that gets in here never has hidden
  // ones behind it.
  if (!box_.AddText(u"")) {
    dialogs_.Show(u"Too many texts!", u"Caption Settings", PanelDialogs::Icon::kInformation);
    return;
  }
  state_.textControls = true;
  const int index = box_.Count() - 1;
  box_.SelectText(index);
  // The fourth effect when Glyphra offers one, else the first, else none.
  state_.effectIndex = effects_.size() > 3 ? 3 : effects_.empty() ? -1 : 0;
  box_.ChangeSelected([&](FontInfo& text) {
    text.effect = state_.effectIndex >= 0 ? effects_[static_cast<std::size_t>(state_.effectIndex)] : u"";
  });
  ShowSelected();
  // Set after ShowSelected, which may choose a size entry itself. 10 is the third entry, index 2.
  state_.sizeIndex = SizeIndexOf(10);
  const TextItem item = CaptionRecord(box_.Texts()[static_cast<std::size_t>(index)]);
  IEAddInterestText(element_, &item);
  ShowPreview();
  Refresh();
  Changed();
}

void TextEffectModel::Select(int index) {
  if (!box_.SelectText(index)) return;
  ShowSelected();
  ShowPreview();
  Changed();
}

void TextEffectModel::SetChecked(int index, bool checked) {
  // The box only: the caption still shows on the panel and in the show.
  box_.SetTextVisible(index, checked);
  Changed();
}

void TextEffectModel::Type(std::u16string text) {
  // Counts UTF-16 units: of 600 typed, the first 512 stay.
  if (text.size() > kMostCaptionInput) text.resize(kMostCaptionInput);
  Edit([&](FontInfo& selected) { selected.text = std::move(text); });
}

void TextEffectModel::SetFontName(std::u16string name) {
  Edit([&](FontInfo& selected) { selected.fontName = std::move(name); });
}

void TextEffectModel::SetSizeIndex(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kFontSizes))) return;
  Edit([&](FontInfo& selected) { selected.size = kFontSizes[index]; });
}

void TextEffectModel::SetColour(std::uint32_t colour) {
  Edit([&](FontInfo& selected) { selected.colour = colour & 0x00FFFFFFu; });
  if (box_.Count() > 0) ShowPreview();
}

void TextEffectModel::SetBold(bool on) {
  Edit([&](FontInfo& selected) { selected.bold = on; });
}

void TextEffectModel::SetItalic(bool on) {
  Edit([&](FontInfo& selected) { selected.italic = on; });
}

// With no captions Edit returns at once, yet the chosen effect is still kept and previewed, which
// is why Changed is called here too.
void TextEffectModel::ChooseEffect(int index) {
  if (index < 0 || index >= static_cast<int>(effects_.size())) return;
  state_.effectIndex = index;
  Edit([&](FontInfo& selected) { selected.effect = effects_[static_cast<std::size_t>(index)]; });
  ShowPreview();
  Changed();
}

// Each step of a drag is stored at once, for the caption the box reports as moved.
void TextEffectModel::BoxMouseMove(int x, int y) {
  const auto moved = box_.MouseMove(x, y);
  if (!moved) return;
  Store(moved->index);
  Changed();
}

void TextEffectModel::Delete() {
  if (!element_ || box_.Count() == 0) return;
  const int index = box_.Selected();
  box_.DeleteText(index);
  IEDeleteInterestText(element_, index);
  Refresh();
  // A caption beyond the ninth moves up into the box's reach.
  if (hiddenTexts_ > 0) LoadCaptions();
  if (box_.Count() == 0) {
    state_.text.clear();
    state_.bold = state_.italic = false;
    state_.textControls = false;
    if (rewind_) rewind_();
    Changed();
    return;
  }
  // Selects the caption that took the deleted one's place, or the new last one: deleting index 4
  // of five selects 3.
  Select(std::min(index, box_.Count() - 1));
}

// The box refuses a move past its end, and then the element is not touched. The selection follows
// the moved text.
void TextEffectModel::Up() {
  const int index = box_.Selected();
  if (!element_ || !box_.MoveTextUp(index)) return;
  box_.SelectText(index - 1);
  IEMoveInterestText(element_, index, index - 1);
  Refresh();
  Changed();
}

void TextEffectModel::Down() {
  const int index = box_.Selected();
  if (!element_ || !box_.MoveTextDown(index)) return;
  box_.SelectText(index + 1);
  // Moves the lower neighbour up, the same exchange seen from the other side: for index 2, caption
  // 3 goes to 2 and the selected one ends at 3.
  IEMoveInterestText(element_, index + 1, index);
  Refresh();
  Changed();
}

void TextEffectModel::DescriptionEdited(std::u16string text) {
  state_.description = std::move(text);
  if (!element_) return;
  // Only the text is the user's edit; the rest of the record stays as it is.
  TextItem item{};
  IEGetDescriptionTextItem(element_, &item);
  platform::CopyCut(state_.description, item.text);
  IESetDescriptionTextItem(element_, &item);
  Refresh();
}

// Without a target the photo stays and only the navigation buttons are worked out again.
void TextEffectModel::MoveTo(Move move) {
  BaseElement* target = MoveTarget(project_, element_, move);
  if (target) LoadElement(target, project_);
  state_.nav = NavigationFor(project_, element_);
  Changed();
}

}  // namespace pavenna
