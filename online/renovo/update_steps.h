#pragma once
// The steps of an update once the package is downloaded: the main program asked to close and
// waited for, the uninstaller run, the verified installer started. Each blocks; the wizard runs
// them off the window's thread.

#include <filesystem>
#include <optional>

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
// be started.
bool RunUninstaller(const std::filesystem::path& uninstaller);

// Copies the installer out of the package into a new 0700 file of the private temporary folder,
// verifying it again as it is copied, and starts it without arguments. False when the package is
// not soundly signed or the installer cannot be started; nothing is run then.
bool StartInstaller(const std::filesystem::path& package, const PublicKey& key);

}  // namespace renovo
