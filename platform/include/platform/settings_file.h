#pragma once
// A settings file in place of a registry key: named text values, one "Name=Value" line each
// (UTF-8, LF), kept in the settings folder and written whole through SaveFile with mode 0600.
// Secrets never go here (online/net's SecretStore keeps them).

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// Files larger than this are damage, not settings.
inline constexpr std::size_t kMostSettingsBytes = 64 * 1024;

class SettingsFile {
 public:
  // Reads the file. A missing, unreadable or oversized file reads as empty; lines without "=" or
  // with an empty name are skipped.
  static SettingsFile Load(std::filesystem::path path);

  // The value, or empty when there is none (as a missing registry value reads).
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Names may not hold "=", and neither names nor values CR, LF or NUL: std::invalid_argument.
  void Set(std::string_view name, std::string_view value);
  void Remove(std::string_view name);

  // Writes the file (its folder made when missing) with mode 0600. False when it could not be
  // written; the previous file is then unchanged.
  bool Save() const noexcept;

  const std::filesystem::path& Path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace platform
