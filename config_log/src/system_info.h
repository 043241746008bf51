#pragma once
// The "Your System" block written at the head of a new log file.

#include <string>

namespace ostrana {

// The screen size shown in the block; programs with a screen set it.
void SetScreenMetrics(int width, int height);

// The whole block, from its header line to the empty line after its footer.
std::u16string SystemInfoBlock();

// The language line's name for a locale name such as "de_DE.UTF-8" ("German"), or
// "Other language".
std::u16string LanguageName(std::string_view locale);

}  // namespace ostrana
