#pragma once
// The theme templates shipped with the program: for each, a folder under "themes" holding its
// "theme.xml", the main movie that frames the photo area, and the opening and closing pages with
// the edit texts the export fills.

#include <filesystem>

namespace res_maker {

// Writes every theme into resourceFolder/themes; throws or answers false when one cannot be
// written.
bool WriteThemes(const std::filesystem::path& resourceFolder);

}  // namespace res_maker
