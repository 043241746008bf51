/*
 * Runs the blocking steps of an update through the platform layer and reports them as true or
 * false, catching the exceptions of the close request, the uninstaller and the installer.
 * CloseMainProgram comes first; UninstallAndInstall follows once it returns true.
 */
#include "update_steps.h"

#include "platform/folders.h"
#include "platform/instance_channel.h"
#include "platform/process.h"

namespace renovo {

bool CloseMainProgram(const StartOptions& options) {
  try {
    platform::SendCloseRequest(options.mainWindow, kMainProgramWait);
  } catch (const std::exception&) {
  }
  // The process end decides the result, even after a failed close request.
  return platform::WaitForProcessEnd(static_cast<pid_t>(options.mainProcess), kMainProgramWait);
}

bool RunUninstaller(const std::filesystem::path& uninstaller) {
  try {
    const pid_t child = platform::StartProgram(uninstaller, {"/SILENT", "/VERYSILENT"});
    platform::WaitForChild(child);
    // True means started and waited for; what WaitForChild returns is not looked at.
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool StartInstaller(const std::filesystem::path& package, const PublicKey& key, std::string_view offeredVersion) {
  try {
    const auto installer = ExtractInstaller(package, key, offeredVersion, platform::PrivateTempDir());
    platform::StartProgram(installer, {});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool UninstallAndInstall(const std::filesystem::path& uninstaller, const std::filesystem::path& package,
                         const PublicKey& key, std::string_view offeredVersion,
                         const std::function<void()>& uninstallFailed) {
  // The callback may be empty, hence the second test.
  if (!RunUninstaller(uninstaller) && uninstallFailed) uninstallFailed();
  return StartInstaller(package, key, offeredVersion);
}

}  // namespace renovo
