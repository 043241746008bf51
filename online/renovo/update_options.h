#pragma once
// The update program's command line: what the installed program is, and how this run was started.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace renovo {

struct StartOptions {
  std::string version;      // -V, sent as versionId
  std::string uninstaller;  // -U
  std::string productId;    // -P, names the settings too
  std::string email;        // -M
  int userType = 1;         // 0 with -R
  std::uintptr_t mainWindow = 0;  // -H
  std::int64_t mainProcess = 0;   // -ID
  bool restarted = false;         // -E
  std::int64_t minimumDays = 0;   // -D
  std::int64_t language = 0;      // -L
};

// True for a product id that can name a settings file: letters, digits, "-" and "_", 1 to 64.
bool IsProductId(std::string_view text);

// Reads the arguments (without the program's name). None when an argument is no option nor an
// option's value, a decimal value is no number, version, uninstaller or product id is empty or
// the product id is no IsProductId, or main window or main process is 0.
std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& arguments);

// The command line that starts the update program for options, in the order -V -U -P -M (-R)
// -H -ID (-L) (-D); -R only for user type 0, -L and -D only when not 0, -E never. What
// ParseStartOptions reads back as the same options.
std::vector<std::string> StartArguments(const StartOptions& options);

}  // namespace renovo
