#pragma once
// The steps of an update once the package is downloaded: the main program asked to close and
// waited for, the uninstaller run, the verified installer started. Each blocks; the wizard runs
// them off the window's thread.

#include <filesystem>
#include <functional>
#include <string_view>

#include "signed_package.h"
#include "update_options.h"

namespace renovo {

// How long the main program gets to end after the close request.
inline constexpr std::chrono::milliseconds kMainProgramWait{1000};

// Sends the close request for the main window over the main program's single-instance channel
// (nobody listening is no failure) and waits up to kMainProgramWait for its process to end. True
// when it has ended (or no longer exists).
bool CloseMainProgram(const StartOptions& options);

// Runs the uninstaller with "/SILENT" and "/VERYSILENT" and waits for it. False when it cannot
// be started (a missing uninstaller included).
bool RunUninstaller(const std::filesystem::path& uninstaller);

// Copies the installer out of the package into a new 0700 file of the private temporary folder,
// verifying it again (signature and offered version) as it is copied, and starts it without
// arguments. False when the package is not soundly signed, older than offered, or the installer
// cannot be started; nothing is run then.
bool StartInstaller(const std::filesystem::path& package, const PublicKey& key, std::string_view offeredVersion);

// The update once the main program has ended: the uninstaller, then the verified installer. An
// uninstaller that cannot be started is reported through uninstallFailed (called on this
// thread) and the installer is started all the same. True when the installer was started.
bool UninstallAndInstall(const std::filesystem::path& uninstaller, const std::filesystem::path& package,
                         const PublicKey& key, std::string_view offeredVersion,
                         const std::function<void()>& uninstallFailed);

}  // namespace renovo
