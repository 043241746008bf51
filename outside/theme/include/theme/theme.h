#pragma once
// Theme: the Theme page of the main program. A panel that chooses the project's theme template
// among those the transition library has installed, edits the texts of the template's opening
// movie (title, director, starring, motive) and ending movie (starring), and keeps the project's
// background-music list (MP3 and WAV files: add, remove, move, volume). Every change is written
// into the project at once through the project library.
//
// There is one panel per process. The functions run on the GUI thread of a program that has a
// QApplication and serves the platform queue from Qt's loop (platform/qt). No function throws.

#include "platform/window.h"

class ProjectFile;

extern "C" {

// Makes the panel a child of parent (a platform window of a widget; null: a top-level panel),
// places it at (left, top) with the given size and shows it. The application window is unused.
// Returns the panel's platform window, or null when it cannot be made (or the window of the panel
// that exists already).
HWND THCreateForm(HWND application, HWND parent, int left, int top, int width, int height);
// Closes and frees the panel. False when the handle is not the panel's.
bool THDestroyForm(HWND panel);
// The project file the panel works on; false when there is no panel or file is null.
bool THSetProjectFile(ProjectFile* file);
// Shows the choices of the project just made (isNew non-zero) or opened.
void THLoadProject(int isNew);
// The Theme page was shown (non-zero) or left: a shown panel looks at the installed templates
// and the project afresh.
void THSetActive(int active);

}  // extern "C"
