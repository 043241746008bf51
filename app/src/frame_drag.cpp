/*
 * Decides by title part and press height; in the banded parts 0 to 14 count as caption and 15 does
 * not. Dragging reuses the double-click rule.
 */
#include "frame_drag.h"

namespace tvr {

bool DoubleClickToggles(TitlePart part, int yInPart) {
  switch (part) {
    case TitlePart::TopLeft:
    case TitlePart::Title:
      return true;
    case TitlePart::TopCenter:
    case TitlePart::TopLine:
    case TitlePart::SystemIcon:
      return yInPart >= 0 && yInPart < kCaptionBand;
    case TitlePart::Other:
      return false;
  }
  return false;
}

bool PressDragsWindow(TitlePart part, int yInPart, bool maximised) {
  return !maximised && DoubleClickToggles(part, yInPart);
}

}  // namespace tvr
