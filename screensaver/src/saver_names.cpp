/*
 * Checks and derives file names purely as bytes, without touching the file system.
 */
#include "saver_names.h"

#include <algorithm>

namespace screensaver {

bool IsPlainFileName(std::string_view name) noexcept {
  constexpr std::size_t kLongestName = 255;
  if (name.empty() || name.size() > kLongestName || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up would otherwise be negative and be refused as
    // below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || byte < 0x20 || byte == 0x7F;
  });
}

std::string InstalledSaverName(std::string_view installerName) {
  const std::size_t dot = installerName.find('.');
  if (dot == std::string_view::npos) return std::string(installerName);
  return std::string(installerName.substr(0, dot + 1)) + "scr";
}

}  // namespace screensaver
