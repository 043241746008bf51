#pragma once
// The sound server's record sources, and the one chosen in the recorder's settings.

#include <filesystem>
#include <string>
#include <vector>

namespace vocalti {

struct Source {
  std::string name;         // what the server knows it by
  std::string description;  // what the user reads
};

// The sources of the sound server (empty when none answers).
std::vector<Source> ListSources();

// The recorder's settings file, and the source chosen there (empty: the server's default).
std::filesystem::path SettingsPath();
std::string ChosenSource();
bool ChooseSource(const std::string& name);

}  // namespace vocalti
