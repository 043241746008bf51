#pragma once
// Pavenna: the Edit page of the main program. A panel that edits one photo element of the
// current project at a time (brightness, contrast, blur and sharpness with a live preview, a
// colour filter, rotation, cropping, undo, redo and restore, the motion effect, the caption
// overlay and the narration), writing every edit into the element at once.
//
// There is one panel per process. The functions run on the GUI thread of a program that has a
// QApplication and serves the platform queue from Qt's loop (platform/qt). No function throws.

#include <functional>
#include <string>

#include "image/picture.h"
#include "platform/window.h"

class BaseElement;
class ProjectFile;

extern "C" {

// Makes the panel a child of parent (a platform window of a widget; null: a top-level panel),
// places it at (left, top) with the given size and shows it. The application window owns the
// library's windows. Returns the panel's platform window, or null when it cannot be made (or a
// panel exists already, whose window is returned then).
HWND TECreateForm(HWND application, HWND parent, int left, int top, int width, int height);
// Empties the panel as TEClear does, then closes and frees it. False when the handle is not the
// panel's.
bool TEDestroyForm(HWND panel);
// Shows a photo element; true when its picture is shown. The same element again does nothing.
bool TESetElement(BaseElement* element);
// Remembers the project file the panel works in; false for null.
bool TESetProjectFile(ProjectFile* file);
// Called before an element is removed: deletes its edit cache, and empties the panel when it is
// the element shown (then true).
bool TEDelElement(BaseElement* element);
// Empties the panel and deletes every edit cache file it made or read.
void TEClear();

}  // extern "C"

namespace pavenna {

// A photo element's picture as the Edit page makes it, for pictures drawn elsewhere (the
// storyline's thumbnails). key names the photo with its edits (the name of its edit cache file):
// it changes with every edit, and is empty for a photo without filters or one that is missing.
// make gives the panel's edit cache of it when there is one, else the photo at the panel's
// working size run through its filters; it holds copies of what it needs, so any thread may run
// it, and an empty picture means the photo could not be loaded.
struct EditedPicture {
  std::u16string key;
  std::function<imaging::Picture()> make;
};
EditedPicture EditedPictureOf(BaseElement* element);

}  // namespace pavenna
