#pragma once
// The update program's language file ("Default.sil"): sections in brackets; [OPTIONS] names the
// delimiter that ends each language's text in [Captions] ("Class.Control=text" + delimiter per
// language); [Strings] holds "TfrmLanguage.ID=text" lines without a delimiter. Lines end with LF
// or CR LF; text is UTF-8.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace renovo {

// A language file larger than this is damage.
inline constexpr std::size_t kMostLanguageFileBytes = 256 * 1024;

class LanguageTexts {
 public:
  // Reads a language file. Damage never fails the reading: an oversized file, lines outside a
  // section or without "=" are skipped, and what is missing is simply absent.
  static LanguageTexts Read(std::string_view bytes);

  // The caption "Class.Control" in the given language (1 is the first); none when absent.
  std::optional<std::string> Caption(std::string_view key, int language = 1) const;
  // The message text of an id; the id itself when it is absent, so a damaged file shows
  // something instead of nothing.
  std::string Text(std::string_view id) const;
  bool HasText(std::string_view id) const { return strings_.find(std::string(id)) != strings_.end(); }

 private:
  std::string delimiter_ = "~!@#$";
  std::map<std::string, std::string, std::less<>> captions_;
  std::map<std::string, std::string, std::less<>> strings_;
};

}  // namespace renovo
