/*
 * Finds where a photo stands in layer 0 and where a move from it leads. The functions offered to
 * the dialogs first resolve project and element to a Place and give an empty answer when that
 * fails. Nothing is kept between calls, so each answer reflects the project as it is at that
 * moment.
 */
#include "photo_navigation.h"

#include "platform/text.h"
#include "projara/projara.h"

namespace pavenna {
namespace {

struct Place {
  ProjectData* data = nullptr;
  int index = -1;
  int count = 0;
};

// A null data is the one sign of failure, so callers test nothing else; an element found on
// another layer counts as failed too.
Place PlaceOf(ProjectFile* file, BaseElement* element) {
  ProjectData* data = file ? PFGetProjectData(file) : nullptr;
  if (!data || !element) return {};
  std::int32_t layer = 0;
  const std::int32_t index = PDGetElementIndex(data, element, &layer);
  if (index < 0 || layer != 0) return {};
  return {data, index, PDGetElementCount(data, 0)};
}

}  // namespace

NavButtons NavigationFor(ProjectFile* file, BaseElement* element) {
  const Place place = PlaceOf(file, element);
  if (!place.data) return {};
  NavButtons buttons;
  // A single photo has index 0 and count 1, which leaves all four off.
  buttons.first = buttons.previous = place.index > 0;
  buttons.next = buttons.last = place.index < place.count - 1;
  return buttons;
}

BaseElement* MoveTarget(ProjectFile* file, BaseElement* element, Move move) {
  const Place place = PlaceOf(file, element);
  if (!place.data) return nullptr;
  int target = place.index;
  switch (move) {
    case Move::kFirst: target = 0; break;
    case Move::kPrevious: target = place.index > 0 ? place.index - 1 : place.index; break;
    case Move::kNext: target = place.index < place.count - 1 ? place.index + 1 : place.index; break;
    case Move::kLast: target = place.count - 1; break;
    case Move::kNone: break;
  }
  return PDGetElement(place.data, 0, target);
}

std::u16string SlideLabel(ProjectFile* file, BaseElement* element) {
  const Place place = PlaceOf(file, element);
  if (!place.data) return {};
  // The index counts from 0: index 2 of 5 reads "Slide 3 of 5".
  return u"Slide " + platform::ToUtf16(std::to_string(place.index + 1)) + u" of " +
         platform::ToUtf16(std::to_string(place.count));
}

}  // namespace pavenna
