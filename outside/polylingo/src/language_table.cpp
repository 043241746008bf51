/*
 * Turns the UTF-8 bytes of a language file into a map from UTF-16 ids to UTF-16 texts. Load reads
 * the bytes under the size cap and passes them to Parse, which cuts lines, resolves escapes while
 * the text is still UTF-8 and converts last. Find answers from the finished map.
 */
#include "language_table.h"

#include "platform/files.h"
#include "platform/text.h"

namespace polylingo {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Resolves \n, \r, \t and \\; any other backslash stays as it is.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      // The continue skips the extra step below, so the character after the backslash is copied by
      // the next round: \x stays \x.
      default: out += '\\'; continue;
    }
    ++i;
  }
  return out;
}

}  // namespace

LanguageTable LanguageTable::Parse(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  LanguageTable table;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed leaves an empty rest, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (TrimBlanks(line).empty() || TrimBlanks(line).starts_with('#')) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view id = TrimBlanks(line.substr(0, equals));
    if (id.empty()) continue;
    // Only the id was trimmed; blanks around the text are kept. try_emplace leaves an id that is
    // already stored untouched.
    table.texts_.try_emplace(platform::ToUtf16(id), platform::ToUtf16(Unescape(line.substr(equals + 1))));
  }
  return table;
}

LanguageTable LanguageTable::Load(const std::filesystem::path& path) {
  const std::vector<std::byte> bytes = platform::ReadFileBytes(path, kMaxLanguageFileBytes);
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const char16_t* LanguageTable::Find(std::u16string_view id) const {
  const auto it = texts_.find(std::u16string(id));
  return it == texts_.end() ? nullptr : it->second.c_str();
}

}  // namespace polylingo
