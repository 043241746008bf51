#pragma once
// The installed theme templates: the folders of the theme folder, each named by its template id
// and holding a "theme.xml". An id is only ever compared with the names found there; it never
// becomes part of a path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme_description.h"

namespace tessivo {

// The theme folder: the one set by SetThemeFolderOverride, else "themes" in the resource folder.
std::filesystem::path ThemeFolder();
// An absolute folder replaces the default; an empty path restores it. Thread-safe.
void SetThemeFolderOverride(std::filesystem::path folder);

struct InstalledTheme {
  std::u16string Id;              // the folder's name: 1 to 63 characters of valid UTF-8
  std::filesystem::path Folder;   // the folder itself
};

// Every folder of the theme folder whose name can be an id, sorted by id; none when the theme
// folder is missing or unreadable.
std::vector<InstalledTheme> ListInstalledThemes();
// The installed folder whose name equals id exactly, or none.
std::optional<InstalledTheme> FindInstalledTheme(std::u16string_view id);

// Reads the theme's "theme.xml" (a regular file of at most kMaxThemeDescriptionBytes). Throws
// ThemeError when it is missing, unreadable or broken.
ThemeDescription ReadThemeDescription(const InstalledTheme& theme);

}  // namespace tessivo
