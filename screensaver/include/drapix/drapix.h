#pragma once
// Drapix: turns a published movie (SWF) into a screen saver, installed at once for the user or
// wrapped into an installer package. The library carries the saver program (nocturo) and the
// installer program (nocturo-install) inside its own file as resources "SCR" 101 and 102.
//
// A saver is a copy of nocturo with the movie as its resource "SWF" 103. Installing writes it to
// the per-user folder "ScreenSavers" (platform::ScreenSaverDir) and registers it with xscreensaver
// (an entry in ~/.xscreensaver, selected). A package is a copy of nocturo-install with the saver
// as its resource "SCR" 101. The movie is streamed straight into the saver in its target, which
// is written beside its final name and renamed over it (mode 0755): a failure never damages an
// earlier saver or package of the same name, and no temporary saver is left anywhere.
//
// No function throws.

#include <cstdint>

// Modes.
inline constexpr std::int32_t SSM_INSTALL = 0;
inline constexpr std::int32_t SSM_PACKAGE = 1;

// Results.
inline constexpr std::int32_t SSE_OK = 0;         // done; the movie file is deleted (a movie at the
                                                  // output's own path was replaced by the output)
inline constexpr std::int32_t SSE_SWF_OPEN = 1;   // the movie cannot be opened, or is locked elsewhere
inline constexpr std::int32_t SSE_SWF_READ = 2;   // the movie cannot be read whole
inline constexpr std::int32_t SSE_SCR_READ = 3;   // a saver made first could not be read back (no longer
                                                  // returned: the saver is written straight into its target)
inline constexpr std::int32_t SSE_SCR_WRITE = 4;  // the saver cannot be made: the library carries no usable saver program
inline constexpr std::int32_t SSE_PKG_WRITE = 5;  // the package cannot be written
inline constexpr std::int32_t SSE_INSTALL = 6;    // the saver cannot be written into the ScreenSavers folder
inline constexpr std::int32_t SSE_REGISTER = 7;   // the saver is installed but xscreensaver's settings cannot be updated
inline constexpr std::int32_t SSE_MODE = 8;       // unknown mode; nothing touched
inline constexpr std::int32_t SSE_NAME = 9;       // the name is not a plain file name; nothing touched

extern "C" {

// Makes a screen saver of the movie at moviePath (UTF-16, NUL-terminated; null reads as empty).
// The movie is opened exclusively (a non-blocking flock: a movie locked elsewhere gives
// SSE_SWF_OPEN and nothing is written) and deleted only on success; every failure keeps it.
//   SSM_INSTALL: name is the saver's file name (MyShow.scr: label "MyShow"); folder is ignored.
//   SSM_PACKAGE: name is the package's file name, written into folder (joined as a path; empty
//                means the current folder).
// name must be a plain file name: not empty, no "/", not "." or "..", no control characters.
// Mode and name are checked before anything is touched.
std::int32_t ExportToScreenSaver(const char16_t* moviePath, std::int32_t mode, const char16_t* name,
                                 const char16_t* folder);
}
