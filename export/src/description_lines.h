#pragma once
// The lines of a photo's description as the caption movie shows them.

#include <string>
#include <string_view>
#include <vector>

namespace bildex {

// The most lines a description shows (the text effect takes ten).
inline constexpr std::size_t kMostDescriptionLines = 10;

// Splits a description into lines: CR LF, a lone CR and a lone LF each end a line (texts come from
// Windows-made project files and from Qt's text boxes alike). Lines past the tenth are joined to
// the tenth, separated by blanks. An empty text is one empty line.
std::vector<std::u16string> DescriptionLines(std::u16string_view text);

}  // namespace bildex
