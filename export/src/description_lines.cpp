/*
 * Breaks a description into its display lines in one pass over the text.
 */
#include "description_lines.h"

namespace bildex {

std::vector<std::u16string> DescriptionLines(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      lines.back() += c;
      continue;
    }
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;  // CR LF ends one line
    // This cap bounds the index into effect.Lines; a break after ten lines turns into a blank.
    if (lines.size() < kMostDescriptionLines) {
      lines.emplace_back();
    } else {
      lines.back() += u' ';
    }
  }
  return lines;
}

}  // namespace bildex
