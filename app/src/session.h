#pragma once
// The start and end of the main window's life that need no widgets: which folder the Browse page
// opens, the project a start opens, and what shutdown stores and removes.

#include <filesystem>
#include <string>

#include "commands.h"

class ProjectFile;

namespace tvr {

// The folder the folder tree selects at start: the stored PhotoPath when it names an existing
// folder and fits the 512-character buffer it is read into, else picturesFolder (the user's
// pictures) when it exists, else homeFolder.
std::u16string StartFolder(const std::u16string& picturesFolder, const std::u16string& homeFolder);

// Opens the project the start was given ("" for none: a new project). The window is registered
// for the project's notifications before the project loads, so its buttons follow the loaded
// notification.
void OpenAtStart(CommandPresenter& commands, ProjectFile* file, HWND window, const std::string& joinedArguments);

// Stores the folder shown at shutdown as PhotoPath and saves the configuration.
bool StorePhotoPath(const std::u16string& selectedFolder);

// "TVRtmp" in the private temporary folder: where previews are made.
std::filesystem::path PreviewFolder();

// Deletes the files of the folder, then the folder when nothing else is left in it.
void ClearTempFolder(const std::filesystem::path& folder);

}  // namespace tvr
