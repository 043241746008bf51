/*
 * Translates between a command line and StartOptions in both directions. The parser walks the
 * arguments once, storing values as it meets them, and checks the required ones only at the end,
 * so options may come in a different order. StartArguments must write what the parser accepts.
 */
#include "update_options.h"

#include "platform/numbers.h"

namespace renovo {

bool IsProductId(std::string_view text) {
  // UpdateSettings appends the id to a folder path, so neither "/" nor "." may pass.
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& arguments) {
  StartOptions options;
  // Leaves target untouched when the text is no number.
  const auto number = [](const std::string& text, std::int64_t& target) {
    const auto value = platform::ParseInt(text);
    if (!value) return false;
    target = *value;
    return true;
  };
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& option = arguments[k];
    // An option with a value takes the next argument as it is; a missing one reads as empty.
    const std::string value = k + 1 < arguments.size() ? arguments[k + 1] : std::string();
    std::int64_t integer = 0;
    if (option == "-R") {
      options.userType = 0;
      continue;
    }
    if (option == "-E") {
      options.restarted = true;
      continue;
    }
    if (option == "-V") options.version = value;
    else if (option == "-U") options.uninstaller = value;
    else if (option == "-P") options.productId = value;
    else if (option == "-M") options.email = value;
    else if (option == "-H") {
      // A negative number is refused before the cast, which would turn -1 into a huge unsigned
      // value.
      if (!number(value, integer) || integer < 0) return std::nullopt;
      options.mainWindow = static_cast<std::uintptr_t>(integer);
    } else if (option == "-ID") {
      if (!number(value, integer)) return std::nullopt;
      options.mainProcess = integer;
    } else if (option == "-D") {
      if (!number(value, options.minimumDays)) return std::nullopt;
    } else if (option == "-L") {
      if (!number(value, options.language)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    // Steps over the value just used. -R and -E continue before this point, so the argument after
    // them is read as an option.
    ++k;
  }
  // CloseMainProgram casts the process id to pid_t, so it must be positive and fit 31 bits:
  // 2147483647 passes, 2147483648 does not.
  if (options.version.empty() || options.uninstaller.empty() || !IsProductId(options.productId) || options.mainWindow == 0 ||
      options.mainProcess <= 0 || options.mainProcess > 0x7FFFFFFF) {
    return std::nullopt;
  }
  return options;
}

std::vector<std::string> StartArguments(const StartOptions& options) {
  // An empty email still goes out as an argument of its own; without it the parser would take the
  // next option as the value of -M.
  std::vector<std::string> arguments = {"-V", options.version, "-U", options.uninstaller, "-P", options.productId,
                                        "-M", options.email};
  if (options.userType == 0) arguments.emplace_back("-R");
  arguments.insert(arguments.end(), {"-H", std::to_string(options.mainWindow), "-ID", std::to_string(options.mainProcess)});
  if (options.language != 0) arguments.insert(arguments.end(), {"-L", std::to_string(options.language)});
  if (options.minimumDays != 0) arguments.insert(arguments.end(), {"-D", std::to_string(options.minimumDays)});
  return arguments;
}

}  // namespace renovo
