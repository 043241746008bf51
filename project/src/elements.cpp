/*
 * Changes the photos and texts of a storyline and tells their observer. A setter stores the new
 * value first and announces it afterwards, so a receiver that reads the element sees the finished
 * change. The caption methods go through bounds-checked vector helpers and announce only when the
 * helper succeeded.
 */
#include "elements.h"

#include <algorithm>

#include "common/project_notify.h"

namespace projara {

template <typename T>
bool MoveInFront(std::vector<T>& items, std::int32_t index, std::int32_t before) {
  const auto count = static_cast<std::int64_t>(items.size());
  if (index < 0 || index >= count || before >= count) return false;
  const auto from = items.begin() + index;
  // Each branch rotates just the stretch between the old and the new place, so the other items
  // keep their order.
  if (before < 0) {
    std::rotate(from, from + 1, items.end());
  } else if (before > index) {
    // Moving 0 before 2 in A B C D rotates A B and gives B A C D.
    std::rotate(from, from + 1, items.begin() + before);
  } else {
    // Moving 3 before 1 in A B C D gives A D B C; with before equal to index nothing moves, yet
    // the result is true.
    std::rotate(items.begin() + before, from, from + 1);
  }
  return true;
}

// The template body is visible only in this source file, so another item type needs its own
// instantiation here or its callers will not link.
template bool MoveInFront(std::vector<TextValue>&, std::int32_t, std::int32_t);
template bool MoveInFront(std::vector<AudioValue>&, std::int32_t, std::int32_t);

}  // namespace projara

void BaseElement::Notify(int code) const {
  if (observer_) observer_->OnNotify(code, Handle());
}

void BaseElement::SetBeginTime(double seconds) {
  beginTime_ = seconds;
  Notify(PFN_ELEMENT_CHANGED);
}

void BaseElement::SetEndTime(double seconds) {
  endTime_ = seconds;
  Notify(PFN_ELEMENT_CHANGED);
}

// Both times are stored before the first announcement, so no receiver sees a new begin paired with
// an old end.
void BaseElement::SetTimes(double begin, double end) {
  beginTime_ = begin;
  endTime_ = end;
  // A receiver may delete the element while the first announcement is delivered.
  ProjectObserver* const observer = observer_;
  // From here on only locals are used, so the second call does not touch the element.
  const std::intptr_t handle = Handle();
  if (!observer) return;
  observer->OnNotify(PFN_ELEMENT_CHANGED, handle);
  observer->OnNotify(PFN_ELEMENT_CHANGED, handle);
}

void BaseElement::CopyTimesFrom(const BaseElement& other) {
  beginTime_ = other.beginTime_;
  endTime_ = other.endTime_;
}

// The type tag is fixed by the subclass constructors, which is what makes the static_cast valid
// without a run-time type check.
ImageElement* BaseElement::AsImage() { return type_ == kPhotoElement ? static_cast<ImageElement*>(this) : nullptr; }
const ImageElement* BaseElement::AsImage() const {
  return type_ == kPhotoElement ? static_cast<const ImageElement*>(this) : nullptr;
}
TextElement* BaseElement::AsText() { return type_ == kTextElement ? static_cast<TextElement*>(this) : nullptr; }
const TextElement* BaseElement::AsText() const {
  return type_ == kTextElement ? static_cast<const TextElement*>(this) : nullptr;
}

void ImageElement::SetEffect(const std::u16string* effect, const std::u16string* effectEx) {
  if (effect) effect_ = *effect;
  if (effectEx) effectEx_ = *effectEx;
  Notify(PFN_IMAGE_CHANGED);
}

void ImageElement::AddFilter(const FilterParam& filter) {
  filters_.push_back(projara::SanitizedFilter(filter));
  Notify(PFN_IMAGE_CHANGED);
}

void ImageElement::DeleteFilter(std::u16string_view name) {
  // With two filters of the same name only the earlier one goes; a second call removes the other.
  const auto it = std::find_if(filters_.begin(), filters_.end(),
                               [&](const FilterParam& filter) { return projara::ArrayText(filter.name) == name; });
  if (it != filters_.end()) filters_.erase(it);
}

void ImageElement::DeleteFilterByIndex(std::int32_t index) {
  if (index < 0) {
    filters_.clear();
  } else if (static_cast<std::size_t>(index) < filters_.size()) {
    filters_.erase(filters_.begin() + index);
  }
}

void ImageElement::SetDescription(projara::TextValue description) {
  description_ = std::move(description);
  Notify(PFN_IMAGE_CHANGED);
}

void ImageElement::AddCaption(projara::TextValue caption) {
  captions_.push_back(std::move(caption));
  Notify(PFN_INTEREST_TEXT_CHANGED);
}

bool ImageElement::DeleteCaption(std::int32_t index) {
  if (!projara::EraseAt(captions_, index)) return false;
  Notify(PFN_INTEREST_TEXT_CHANGED);
  return true;
}

bool ImageElement::ModifyCaption(std::int32_t index, projara::TextValue caption) {
  if (!projara::ReplaceAt(captions_, index, std::move(caption))) return false;
  Notify(PFN_INTEREST_TEXT_CHANGED);
  return true;
}

bool ImageElement::MoveCaption(std::int32_t index, std::int32_t before) {
  if (!projara::MoveInFront(captions_, index, before)) return false;
  // Depths follow the new order, so a caption's depth equals its index after a move.
  for (std::size_t i = 0; i < captions_.size(); ++i) captions_[i].depth = static_cast<std::int32_t>(i);
  Notify(PFN_INTEREST_TEXT_CHANGED);
  return true;
}

void ImageElement::SetDubbing(projara::AudioValue dubbing) {
  dubbing_ = std::move(dubbing);
  Notify(PFN_DUBBING_CHANGED);
}

void ImageElement::ClearDubbing() {
  dubbing_.filename.clear();
  dubbing_.data = {};
  dubbing_.reserved = 0;
  Notify(PFN_DUBBING_CHANGED);
}

// The transitions stay out because head_ has a single owner and tail_ points into the next photo;
// the target keeps its own.
void ImageElement::CopyContentFrom(const ImageElement& other) {
  CopyTimesFrom(other);
  fileName_ = other.fileName_;
  effect_ = other.effect_;
  effectEx_ = other.effectEx_;
  filters_ = other.filters_;
  title_ = other.title_;
  description_ = other.description_;
  captions_ = other.captions_;
  dubbing_ = other.dubbing_;
}

void TextElement::SetText(std::u16string_view text) {
  item_.text = text;
  Notify(PFN_ELEMENT_CHANGED);
}

void TextElement::CopyContentFrom(const TextElement& other) {
  CopyTimesFrom(other);
  item_ = other.item_;
}
