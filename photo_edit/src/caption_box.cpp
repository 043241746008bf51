/*
 * Keeps a list of captions, the index of the selected one and the state of a mouse drag. Index
 * checks stand in front of the list edits, and SelectedText and SelectedMutable give null when the
 * selected index points past the list, so the drag calls rest on them. MouseDown must come before
 * MouseMove, which does nothing without a drag.
 */
#include "caption_box.h"

#include <utility>

namespace pavenna {

bool CaptionBox::AddText(std::u16string text) {
  if (Count() >= kMostTexts) return false;
  FontInfo info;
  info.text = std::move(text);
  info.x = kWidth / 2;
  info.y = kHeight / 2;
  texts_.push_back(std::move(info));
  showFontName_ = u"Arial";
  showColour_ = 0;
  return true;
}

bool CaptionBox::SelectText(int index) {
  if (index < 0 || index >= Count()) return false;
  selected_ = index;
  showFontName_ = texts_[static_cast<std::size_t>(index)].fontName;
  showColour_ = texts_[static_cast<std::size_t>(index)].colour;
  return true;
}

// The selected index may name another text afterwards, or none: with three texts and index 2
// selected, deleting one leaves two, and SelectedText then gives null.
bool CaptionBox::DeleteText(int index) {
  if (index < 0 || index >= Count()) return false;
  texts_.erase(texts_.begin() + index);
  return true;
}

bool CaptionBox::MoveTextDown(int index) {
  if (index < 0 || index >= Count() - 1) return false;
  std::swap(texts_[static_cast<std::size_t>(index)], texts_[static_cast<std::size_t>(index) + 1]);
  return true;
}

bool CaptionBox::MoveTextUp(int index) {
  if (index <= 0 || index >= Count()) return false;
  std::swap(texts_[static_cast<std::size_t>(index)], texts_[static_cast<std::size_t>(index) - 1]);
  return true;
}

void CaptionBox::SetTextVisible(int index, bool visible) {
  if (index >= 0 && index < Count()) texts_[static_cast<std::size_t>(index)].visible = visible;
}

void CaptionBox::Clear() {
  texts_.clear();
  selected_ = 0;
  dragging_ = false;
}

const FontInfo* CaptionBox::SelectedText() const {
  return selected_ >= 0 && selected_ < Count() ? &texts_[static_cast<std::size_t>(selected_)] : nullptr;
}

FontInfo* CaptionBox::SelectedMutable() {
  return selected_ >= 0 && selected_ < Count() ? &texts_[static_cast<std::size_t>(selected_)] : nullptr;
}

void CaptionBox::MouseDown(int x, int y) {
  const FontInfo* text = SelectedText();
  if (!text || !text->visible) return;
  dragging_ = true;
  lastX_ = x;
  lastY_ = y;
}

std::optional<CaptionBox::Moved> CaptionBox::MouseMove(int x, int y) {
  FontInfo* text = dragging_ ? SelectedMutable() : nullptr;
  if (!text) return std::nullopt;
  // Adds the step since the last mouse event: a press at (100, 100) and a move to (130, 90) take a
  // text from (160, 120) to (190, 110).
  text->x += x - lastX_;
  text->y += y - lastY_;
  lastX_ = x;
  lastY_ = y;
  return Moved{selected_, text->x, text->y};
}

}  // namespace pavenna
