/*
 * Chooses the folder to show at start, opens the first project, and at shutdown stores the folder
 * and empties the preview directory. The PhotoPath configuration string links one run to the next:
 * StorePhotoPath writes and flushes it, StartFolder reads it back.
 */
#include "session.h"

#include <array>
#include <system_error>

#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "projara/projara.h"

namespace tvr {

namespace {

bool IsFolder(const std::u16string& path) {
  // The error code overload makes an unreadable path count as no folder instead of throwing.
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(platform::ToUtf8(path), error);
}

}  // namespace

std::u16string StartFolder(const std::u16string& picturesFolder, const std::u16string& homeFolder) {
  std::array<char16_t, 512> buffer{};
  if (QVGetConfigStrEx(u"PhotoPath", buffer.data(), static_cast<std::uint32_t>(buffer.size()))) {
    const std::u16string stored(buffer.data());
    if (IsFolder(stored)) return stored;
  }
  // homeFolder is returned unchecked, as the last resort.
  return IsFolder(picturesFolder) ? picturesFolder : homeFolder;
}

void OpenAtStart(CommandPresenter& commands, ProjectFile* file, HWND window, const std::string& joinedArguments) {
  if (joinedArguments.empty()) {
    commands.New();  // registers the window when it ends
    return;
  }
  PFRegistNotifyHwnd(file, window);
  commands.OpenProject(platform::ToUtf16(joinedArguments));
}

bool StorePhotoPath(const std::u16string& selectedFolder) {
  QVSetConfigStr(u"PhotoPath", selectedFolder.c_str());
  return QVConfigFlush();
}

std::filesystem::path PreviewFolder() { return platform::PrivateTempDir() / "TVRtmp"; }

void ClearTempFolder(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // The link itself is examined, so a link to a directory is deleted and its target left alone.
    // Real subdirectories stay.
    if (it->symlink_status(ignored).type() != std::filesystem::file_type::directory) std::filesystem::remove(it->path(), ignored);
  }
  std::filesystem::remove(folder, error);  // fails quietly while anything is left
}

}  // namespace tvr
