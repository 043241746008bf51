/*
 * Turns the argument list into one SaverCommand, or throws SaverUsageError at the first argument
 * it cannot follow. Arguments are taken left to right and each accepted one replaces the whole
 * command, so the last wins: "/s /c" gives Configure. Window ids from an argument or the
 * environment pass through RequireWindow, so an Embedded command never carries window 0.
 */
#include "saver_command_line.h"

#include <cctype>
#include <charconv>

namespace screensaver {

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  // The whole text must be used up: "12ab" stops early and "0x" alone is read as decimal "0" with
  // "x" left over, so both fail. Signs and values over 32 bits fail too; "0x1a" gives 26.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

namespace {

std::uint32_t RequireWindow(std::optional<std::string_view> text, std::string_view option) {
  if (!text) throw SaverUsageError(std::string(option) + " needs a window id");
  const auto id = ParseWindowId(*text);
  if (!id) throw SaverUsageError("not a window id: " + std::string(*text));
  return *id;
}

}  // namespace

SaverCommand ParseSaverCommandLine(std::span<const std::string> arguments,
                                   const std::optional<std::string>& xscreensaverWindow) {
  const auto environmentWindow = [&](std::string_view option) {
    if (!xscreensaverWindow) throw SaverUsageError(std::string(option) + " needs $XSCREENSAVER_WINDOW");
    return SaverCommand{SaverMode::Embedded, RequireWindow(*xscreensaverWindow, "$XSCREENSAVER_WINDOW")};
  };
  // A variable that is set but empty still counts as set, and is then refused as a window id.
  if (arguments.empty()) return xscreensaverWindow ? environmentWindow("") : SaverCommand{};

  SaverCommand command;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const auto next = [&]() -> std::optional<std::string_view> {
      // Moves i on, so the id is not read again as an option of its own.
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    if (argument == "--root" || argument == "-root") {
      command = environmentWindow(argument);
    } else if (argument == "--window-id" || argument == "-window-id") {
      command = {SaverMode::Embedded, RequireWindow(next(), argument)};
    } else if (argument.starts_with("--window-id=")) {
      command = {SaverMode::Embedded, RequireWindow(argument.substr(12), "--window-id")};
    } else if (argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') &&
               (argument.size() == 2 || argument[2] == ':')) {
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
      // "/p:42" attaches "42". "/p:" attaches an empty text, which is refused instead of taking
      // the next argument.
      const std::optional<std::string_view> attached =
          argument.size() > 2 ? std::optional(argument.substr(3)) : std::nullopt;
      switch (letter) {
        case 's':
          command = {SaverMode::FullScreen, 0};
          break;
        case 'p':
        case 'l':
          command = {SaverMode::Embedded, RequireWindow(attached ? attached : next(), argument)};
          break;
        case 'c':
          command = {SaverMode::Configure, 0};
          break;
        case 'a':
          command = {SaverMode::ChangePassword, 0};
          break;
        default:
          throw SaverUsageError("unknown option: " + std::string(argument));
      }
    } else {
      throw SaverUsageError("unknown option: " + std::string(argument));
    }
  }
  return command;
}

}  // namespace screensaver
