#pragma once
// Registration of a saver program with xscreensaver, the desktop's screen saver: an entry in the
// programs list of the user's ~/.xscreensaver, selected as the one saver to run. This is what
// installing a screen saver means on this platform; the packaging library and the installer
// program both do it.
//
// ~/.xscreensaver is an X resource file. The programs list is one resource whose value spans
// lines joined by a trailing "\"; its entries are separated by the escape "\n" and read
// [-] [VISUAL:] ["label"] command. Our entry is "label" 'program' --root. Every line that is not
// the entry or the mode and selected resources is kept byte for byte.

#include <filesystem>
#include <string>
#include <string_view>

namespace screensaver {

// The files xscreensaver reads its settings from.
struct XScreenSaverFiles {
  std::filesystem::path initFile;     // the user's settings
  std::filesystem::path appDefaults;  // the system's defaults, read when the user has no settings
  // ~/.xscreensaver and /etc/X11/app-defaults/XScreenSaver.
  static XScreenSaverFiles ForUser();
};

// The init file text with the saver entered into the programs list (in place of an entry that
// runs the same program, else as the first entry) and selected to run alone ("mode: one",
// "selected:" its index). A text without a programs list gets one holding only the saver.
std::string AddSaverToInitFile(std::string_view text, std::string_view label, const std::filesystem::path& program);

// A new init file's text: the programs list of the system's defaults (their "*programs:"
// resource), or nothing when they have none.
std::string InitFileFromAppDefaults(std::string_view appDefaults);

// Registers the saver: the init file, or when it is missing a new one started from the system's
// defaults, gets the entry and is written through a temporary file. Throws std::runtime_error
// saying what failed.
void RegisterSaver(const XScreenSaverFiles& files, std::string_view label, const std::filesystem::path& program);

}  // namespace screensaver
