#pragma once
// The command line of the saver program. xscreensaver starts it with --root and the window to draw
// into in $XSCREENSAVER_WINDOW (xsecurelock passes the same variable); --window-id/-window-id ID
// names that window directly. The screen-saver letters work too, after "/" or "-" in either case:
// "s" plays full screen in a window of its own, "p ID" and "l ID" (or "p:ID") draw into window
// ID, "c" (configure) and "a" (change password) show nothing. Without arguments the saver draws
// into $XSCREENSAVER_WINDOW when it is set, and otherwise configures (shows nothing).

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace screensaver {

enum class SaverMode { Configure, ChangePassword, FullScreen, Embedded };

struct SaverCommand {
  SaverMode mode = SaverMode::Configure;
  std::uint32_t window = 0;  // the X window drawn into, for Embedded

  friend bool operator==(const SaverCommand&, const SaverCommand&) = default;
};

// A command line the saver cannot follow; the message says why.
class SaverUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments (without the program name) and $XSCREENSAVER_WINDOW. Throws
// SaverUsageError.
SaverCommand ParseSaverCommandLine(std::span<const std::string> arguments,
                                   const std::optional<std::string>& xscreensaverWindow);

// An X window id: decimal or 0x-prefixed hexadecimal, not 0, at most 32 bits.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

inline constexpr const char* kSaverUsage =
    "usage: nocturo [--root | --window-id ID | /s | /p ID | /l ID | /c | /a]\n";

}  // namespace screensaver
