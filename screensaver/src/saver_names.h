#pragma once
// Names of screen-saver files, and the resources a saver and an installer package carry.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/resources.h"

namespace screensaver {

// The saver program carried in Drapix and in every installer package; the installer program
// carried in Drapix; the movie carried in every saver. All in language 2052.
inline const platform::ResourceKey kSaverProgram{"SCR", 101, 2052};
inline const platform::ResourceKey kInstallerProgram{"SCR", 102, 2052};
inline const platform::ResourceKey kMovie{"SWF", 103, 2052};

// The file mode of saver programs and installer packages.
inline constexpr std::uint32_t kProgramMode = 0755;

// True for a name that can only ever name a file inside a folder: not empty, no "/", not "." or
// "..", no control characters, at most 255 bytes (UTF-8).
bool IsPlainFileName(std::string_view name) noexcept;

// The saver file an installer named installerName installs: its name up to and including the
// first ".", followed by "scr" (MyShow.exe gives MyShow.scr, My.Show.exe gives My.scr); a name
// without a dot is used as it is.
std::string InstalledSaverName(std::string_view installerName);

}  // namespace screensaver
