#pragma once
// Which parts of the main window's title strip move the window and which toggle its maximised
// state, as the frameless window decides on a mouse press or double click.

namespace tvr {

enum class TitlePart { TopLeft, Title, TopCenter, TopLine, SystemIcon, Other };

// Presses less than this far from the top of the center, line and icon pictures count as the
// caption.
inline constexpr int kCaptionBand = 15;

// A press at yInPart pixels from the part's top: true when it drags the window. A maximised
// window is not dragged.
bool PressDragsWindow(TitlePart part, int yInPart, bool maximised);
// A double click at yInPart: true when it toggles between maximised and normal.
bool DoubleClickToggles(TitlePart part, int yInPart);

}  // namespace tvr
