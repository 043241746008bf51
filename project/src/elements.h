#pragma once
// The elements of a project's storyline: photos (ImageElement) and texts (TextElement). Their
// handles are the BaseElement pointers the flat interface hands out. A project owns its elements
// (ProjectData keeps their place in it); every change callers can see is announced to the
// element's observer when it has one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/project_observer.h"
#include "common/project_records.h"
#include "values.h"

class ProjectData;
class ImageElement;
class TextElement;

enum ElementType : std::int32_t { kPhotoElement = 0, kTextElement = 1 };

// Bit 0 of an element's state: its clip is selected on the storyline.
inline constexpr std::int32_t kElementSelected = 1;

class BaseElement {
 public:
  BaseElement(const BaseElement&) = delete;
  BaseElement& operator=(const BaseElement&) = delete;
  virtual ~BaseElement() = default;

  ElementType Type() const { return type_; }
  std::uint32_t Id() const { return id_; }
  double BeginTime() const { return beginTime_; }
  double EndTime() const { return endTime_; }
  // Each announces PFN_ELEMENT_CHANGED.
  void SetBeginTime(double seconds);
  void SetEndTime(double seconds);
  // Sets both times, then announces PFN_ELEMENT_CHANGED once for each.
  void SetTimes(double begin, double end);
  // Adds seconds to both times, announced as SetTimes.
  void Shift(double seconds) { SetTimes(beginTime_ + seconds, endTime_ + seconds); }
  std::int32_t State() const { return state_; }
  void SetState(std::int32_t state) { state_ = state; }
  ProjectObserver* Observer() const { return observer_; }
  void SetObserver(ProjectObserver* observer) { observer_ = observer; }

  // The element as a photo or a text, or null when it is the other kind.
  ImageElement* AsImage();
  const ImageElement* AsImage() const;
  TextElement* AsText();
  const TextElement* AsText() const;

  // The handle value the announcements carry.
  std::intptr_t Handle() const { return reinterpret_cast<std::intptr_t>(this); }

 protected:
  BaseElement(ElementType type, std::uint32_t id, ProjectObserver* observer)
      : type_(type), id_(id), observer_(observer) {}
  void Notify(int code) const;
  // Copies the times (not the id, state or observer).
  void CopyTimesFrom(const BaseElement& other);

 private:
  friend class ProjectData;  // keeps layer_ and index_

  ElementType type_;
  std::uint32_t id_;
  double beginTime_ = 0.0;
  double endTime_ = 0.0;
  std::int32_t state_ = 0;
  ProjectObserver* observer_;
  // Where the element stands in its project, kept current by ProjectData.
  std::size_t layer_ = 0;
  std::size_t index_ = 0;
};

class ImageElement final : public BaseElement {
 public:
  ImageElement(std::uint32_t id, ProjectObserver* observer) : BaseElement(kPhotoElement, id, observer) {}

  const std::u16string& FileName() const { return fileName_; }
  void SetFileName(std::u16string_view path) { fileName_ = path; }

  // The transition into this photo, owned by it; null when there is none.
  const TransParam* Head() const { return head_.get(); }
  TransParam* Head() { return head_.get(); }
  // The transition out of this photo: the next photo's head, owned by that photo.
  const TransParam* Tail() const { return tail_; }
  TransParam* Tail() { return tail_; }
  TransParam* SetHead(std::unique_ptr<TransParam> head) {
    head_ = std::move(head);
    return head_.get();
  }
  std::unique_ptr<TransParam> ReleaseHead() { return std::move(head_); }
  void SetTail(TransParam* tail) { tail_ = tail; }

  const std::u16string& Effect() const { return effect_; }
  const std::u16string& EffectEx() const { return effectEx_; }
  // Sets each id given (a null pointer keeps it) and announces PFN_IMAGE_CHANGED.
  void SetEffect(const std::u16string* effect, const std::u16string* effectEx);

  const std::vector<FilterParam>& Filters() const { return filters_; }
  // Appends a copy; announces PFN_IMAGE_CHANGED.
  void AddFilter(const FilterParam& filter);
  // Silent removals: the first filter of that exact name; one by index (negative: all).
  void DeleteFilter(std::u16string_view name);
  void DeleteFilterByIndex(std::int32_t index);

  const projara::TextValue& Title() const { return title_; }
  void SetTitle(projara::TextValue title) { title_ = std::move(title); }  // silent
  void SetTitleText(std::u16string_view text) { title_.text = text; }  // silent
  const projara::TextValue& Description() const { return description_; }
  // Announces PFN_IMAGE_CHANGED.
  void SetDescription(projara::TextValue description);

  // Captions; changes announce PFN_INTEREST_TEXT_CHANGED. Out of range: nothing, false.
  const std::vector<projara::TextValue>& Captions() const { return captions_; }
  void AddCaption(projara::TextValue caption);
  bool DeleteCaption(std::int32_t index);
  bool ModifyCaption(std::int32_t index, projara::TextValue caption);
  // Moves caption index in front of the one at before (negative: to the end) and renumbers the
  // depths 0, 1, 2, ...; false (and nothing done) when an index is out of range.
  bool MoveCaption(std::int32_t index, std::int32_t before);

  // The narration; the photo has one while it has a file name or bytes.
  const projara::AudioValue& Dubbing() const { return dubbing_; }
  // Sets the narration and announces PFN_DUBBING_CHANGED.
  void SetDubbing(projara::AudioValue dubbing);
  // Drops the file name and bytes (keeping times and volume) and announces PFN_DUBBING_CHANGED.
  void ClearDubbing();

  // Copies times, path, effect ids, filters, title, description, captions and narration; not the
  // id, state, observer or transitions. Silent.
  void CopyContentFrom(const ImageElement& other);

 private:
  std::u16string fileName_;
  std::unique_ptr<TransParam> head_;
  TransParam* tail_ = nullptr;
  std::u16string effect_;
  std::u16string effectEx_;
  std::vector<FilterParam> filters_;
  projara::TextValue title_;
  projara::TextValue description_;
  std::vector<projara::TextValue> captions_;
  projara::AudioValue dubbing_;
};

class TextElement final : public BaseElement {
 public:
  TextElement(std::uint32_t id, ProjectObserver* observer) : BaseElement(kTextElement, id, observer) {}

  const projara::TextValue& Item() const { return item_; }
  void SetItem(projara::TextValue item) { item_ = std::move(item); }  // silent
  // Sets the text and announces PFN_ELEMENT_CHANGED.
  void SetText(std::u16string_view text);

  // Copies times and the text item. Silent.
  void CopyContentFrom(const TextElement& other);

 private:
  projara::TextValue item_;
};

namespace projara {

// Moves items[index] in front of the item that stood at before (negative before: to the end).
// False, and nothing moved, when index is not a valid position or before is not below the size.
template <typename T>
bool MoveInFront(std::vector<T>& items, std::int32_t index, std::int32_t before);

// Removes or replaces items[index]; false, and nothing changed, for an index out of range.
template <typename T>
bool EraseAt(std::vector<T>& items, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return false;
  items.erase(items.begin() + index);
  return true;
}
template <typename T>
bool ReplaceAt(std::vector<T>& items, std::int32_t index, T item) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return false;
  items[static_cast<std::size_t>(index)] = std::move(item);
  return true;
}

}  // namespace projara
