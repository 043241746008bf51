#pragma once
// One language file in memory: texts by id.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace polylingo {

// Language files are small; anything larger is not one of ours.
inline constexpr std::uint64_t kMaxLanguageFileBytes = 4u << 20;

class LanguageTable {
 public:
  // Parses the text of a language file (UTF-8). Lines that are not ID=text are skipped.
  static LanguageTable Parse(std::string_view text);
  // Reads and parses a file; throws std::system_error or std::length_error when it cannot.
  static LanguageTable Load(const std::filesystem::path& path);

  // The text of an id, or null. The pointer lives as long as the table.
  const char16_t* Find(std::u16string_view id) const;
  std::size_t Size() const { return texts_.size(); }

 private:
  std::unordered_map<std::u16string, std::u16string> texts_;
};

}  // namespace polylingo
