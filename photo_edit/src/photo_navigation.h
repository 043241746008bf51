#pragma once
// Stepping through the photos of layer 0, as the caption and narration dialogs do.

#include <string>

class BaseElement;
class ProjectFile;

namespace pavenna {

enum class Move : int { kNone = 0, kFirst = 1, kPrevious = 2, kNext = 3, kLast = 4 };

struct NavButtons {
  bool first = false, previous = false, next = false, last = false;
};

// First and Previous on unless element is the first of layer 0, Next and Last unless it is the
// last; all off without a project or when element is not on layer 0.
NavButtons NavigationFor(ProjectFile* file, BaseElement* element);
// The element a move leads to (element itself when it cannot go further); null without a
// project or when element is not on layer 0.
BaseElement* MoveTarget(ProjectFile* file, BaseElement* element, Move move);
// "Slide N of M" for the element's place in layer 0; empty when it has none.
std::u16string SlideLabel(ProjectFile* file, BaseElement* element);

}  // namespace pavenna
