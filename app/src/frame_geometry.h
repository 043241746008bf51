#pragma once
// Where the main window's frame puts things: preview players in their scene panels, the Publish
// page's two columns, the maximised window and the button rows under the players.

namespace tvr {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A 4:3 player inside a scene panel of width x height, 8 pixels from its edges.
Rect FitPlayer(int width, int height);

struct PublishColumns {
  int buttons_width;  // pnlPub
  int preview_width;  // pnlPreview
  int preview_left;
  friend bool operator==(const PublishColumns&, const PublishColumns&) = default;
};
// The Publish page split 3:4 for a page client width; buttonsLeft is the button column's left.
PublishColumns LayOutPublishPage(int clientWidth, int buttonsLeft);

// The maximised window: the desktop work area, exactly.
inline Rect MaximisedGeometry(const Rect& workArea) { return workArea; }

// Lefts of a row of three buttons: the middle one centred in rowWidth, the others gap pixels
// away on either side.
struct ButtonRow {
  int left_button;
  int middle_button;
  int right_button;
  friend bool operator==(const ButtonRow&, const ButtonRow&) = default;
};
ButtonRow CentreButtonRow(int rowWidth, int leftWidth, int middleWidth, int gap);

}  // namespace tvr
