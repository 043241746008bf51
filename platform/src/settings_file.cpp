/*
 * Keeps named settings in memory as text and reads or writes them as one name=value line each.
 * Load builds the object from a file, and Set holds new entries to the rules that let Load read
 * back what Save wrote. Changes stay in memory until Save is called, and Save reports failure by
 * its result, not by an exception.
 */
#include "platform/settings_file.h"

#include <stdexcept>
#include <system_error>

#include "platform/files.h"

namespace platform {
namespace {

// The length 3 is given explicitly because the literal would otherwise be cut at its embedded
// null, which would then go unchecked.
bool HoldsLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

}  // namespace

SettingsFile SettingsFile::Load(std::filesystem::path path) {
  SettingsFile settings;
  settings.path_ = std::move(path);
  std::vector<std::byte> bytes;
  try {
    bytes = ReadFileBytes(settings.path_, kMostSettingsBytes);
  } catch (const std::exception&) {
    // A file that cannot be read gives empty settings that still know their path, so a later Save
    // can write there.
    return settings;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto equals = line.find('=');
    // The first equals sign splits the line, so "a=b=c" gives the name "a" and the value "b=c",
    // while "=x" is skipped for its empty name. If a name occurs twice, the later line wins.
    if (equals != std::string_view::npos && equals > 0 && line.find('\0') == std::string_view::npos) {
      settings.values_.insert_or_assign(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    start = end + 1;
  }
  return settings;
}

std::string SettingsFile::Get(std::string_view name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? std::string() : found->second;
}

bool SettingsFile::Has(std::string_view name) const { return values_.find(name) != values_.end(); }

void SettingsFile::Set(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos || HoldsLineBreak(name) || HoldsLineBreak(value)) {
    throw std::invalid_argument("a settings value cannot hold a line break");
  }
  values_.insert_or_assign(std::string(name), std::string(value));
}

void SettingsFile::Remove(std::string_view name) {
  if (const auto found = values_.find(name); found != values_.end()) values_.erase(found);
}

bool SettingsFile::Save() const noexcept {
  try {
    std::filesystem::create_directories(path_.parent_path());
    SaveFile file(path_);
    file.SetMode(0600);
    for (const auto& [name, value] : values_) {
      // Any failed write returns before Commit is reached.
      if (!file.Write(name) || !file.Write("=") || !file.Write(value) || !file.Write("\n")) return false;
    }
    return file.Commit();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace platform
