// Finding the installed templates and reading their descriptions, bounded: only regular files
// are opened, and never more than the format allows.
#include "installed_themes.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "common/transition_records.h"

namespace tessivo {
namespace {

std::mutex folderMutex;                 // protects folderOverride
std::filesystem::path folderOverride;   // empty: the default folder

// The id a folder name stands for, when it can be one.
std::optional<std::u16string> IdOfName(const std::string& name) {
  std::u16string id = platform::ToUtf16(name);
  if (id.empty() || id.size() >= static_cast<std::size_t>(kTranNameSize) || platform::ToUtf8(id) != name) {
    return std::nullopt;
  }
  return id;
}

// Calls visit for every folder of the theme folder whose name can be an id, until it answers true.
template <class Visit>
void ForEachThemeFolder(Visit visit) {
  std::error_code error;
  std::filesystem::directory_iterator entries(ThemeFolder(), error);
  if (error) return;
  for (const std::filesystem::directory_entry& entry : entries) {
    std::error_code typeError;
    if (!entry.is_directory(typeError) || typeError) continue;
    std::optional<std::u16string> id = IdOfName(entry.path().filename().string());
    if (id && visit(InstalledTheme{std::move(*id), entry.path()})) return;
  }
}

}  // namespace

std::filesystem::path ThemeFolder() {
  {
    std::lock_guard lock(folderMutex);
    if (!folderOverride.empty()) return folderOverride;
  }
  return platform::ResourceDir() / "themes";
}

void SetThemeFolderOverride(std::filesystem::path folder) {
  std::lock_guard lock(folderMutex);
  folderOverride = std::move(folder);
}

std::vector<InstalledTheme> ListInstalledThemes() {
  std::vector<InstalledTheme> themes;
  ForEachThemeFolder([&](InstalledTheme theme) {
    themes.push_back(std::move(theme));
    return false;
  });
  std::sort(themes.begin(), themes.end(), [](const InstalledTheme& a, const InstalledTheme& b) { return a.Id < b.Id; });
  return themes;
}

std::optional<InstalledTheme> FindInstalledTheme(std::u16string_view id) {
  std::optional<InstalledTheme> found;
  ForEachThemeFolder([&](InstalledTheme theme) {
    if (theme.Id != id) return false;
    found = std::move(theme);
    return true;
  });
  return found;
}

ThemeDescription ReadThemeDescription(const InstalledTheme& theme) {
  const std::filesystem::path file = theme.Folder / "theme.xml";
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) throw ThemeError("theme.xml is missing or not a file");
  std::vector<std::byte> bytes;
  try {
    bytes = platform::ReadFileBytes(file, kMaxThemeDescriptionBytes);
  } catch (const std::length_error&) {
    throw ThemeError("larger than 64 KiB");
  } catch (const std::system_error& failure) {
    throw ThemeError(std::string("theme.xml cannot be read: ") + failure.what());
  }
  return ParseThemeDescription(bytes);
}

}  // namespace tessivo
