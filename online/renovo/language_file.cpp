/*
 * Reads a language file of INI form and looks up its texts. Read fills two maps and the delimiter,
 * Caption picks one language's part out of a joined caption, and Text finds a single string by its
 * id.
 */
#include "language_file.h"

namespace renovo {

LanguageTexts LanguageTexts::Read(std::string_view bytes) {
  LanguageTexts texts;
  // Too large a file gives the same empty result as an empty one.
  if (bytes.size() > kMostLanguageFileBytes) return texts;
  // A UTF-8 byte order mark would otherwise hide the first section's bracket.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string section;
  std::string pendingDelimiter;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('[') && line.ends_with(']')) {
      section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (section == "OPTIONS" && key == "Delimiter" && !value.empty()) {
      texts.delimiter_ = std::string(value);
    } else if (section == "Captions") {
      // A later line with the same key replaces the earlier one.
      texts.captions_.insert_or_assign(std::string(key), std::string(value));
    } else if (section == "Strings") {
      constexpr std::string_view kOwner = "TfrmLanguage.";
      // The owner's prefix is dropped, so "TfrmLanguage.a=b" is found as "a"; keys of other owners
      // are skipped.
      if (key.starts_with(kOwner)) texts.strings_.insert_or_assign(std::string(key.substr(kOwner.size())), std::string(value));
    }
  }
  return texts;
}

// Languages count from 1. With ';' as delimiter, "A;B;" gives "B" for 2 and nothing for 3, as no
// text is left.
std::optional<std::string> LanguageTexts::Caption(std::string_view key, int language) const {
  const auto found = captions_.find(key);
  if (found == captions_.end() || language < 1) return std::nullopt;
  std::string_view rest = found->second;
  for (int k = 1;; ++k) {
    const auto end = rest.find(delimiter_);
    // Each language's text ends with the delimiter; a last text without one still counts.
    const std::string_view item = rest.substr(0, end);
    if (k == language) return std::string(item);
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end + delimiter_.size());
    if (rest.empty()) return std::nullopt;
  }
}

// An unknown id is returned itself, so there is still something to show.
std::string LanguageTexts::Text(std::string_view id) const {
  const auto found = strings_.find(id);
  return found == strings_.end() ? std::string(id) : found->second;
}

}  // namespace renovo
