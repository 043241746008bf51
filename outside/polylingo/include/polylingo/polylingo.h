#pragma once
// Polylingo: the texts of the user interface and of the log lines, looked up by id in a language
// file of the resource folder.
//
// A language file is "<folder>/<language>.lng" in UTF-8, one text per line in the form ID=text;
// in a text, \n stands for a line feed, \r for a carriage return, \t for a tab and \\ for a
// backslash. Blank lines and lines starting with '#' are ignored; the first text of an id wins.
//
// Reads are thread-safe and may run while another thread loads a language. A returned text stays
// valid until MLClose (texts of an earlier language stay alive too). Nothing here throws.

#include <cstdint>

extern "C" {

// Chooses the folder of the language files: a relative name is taken inside the resource folder
// ("res" beside the program), an absolute path as it is. 1 when the folder exists, else 0 (the
// folder is kept anyway, so a later load reports the failure).
std::int32_t MLInit(const char16_t* folder);

// Loads "<language>.lng" from the chosen folder (MLInit) and makes it the current language. The
// name must be a plain file name (no separators, not "." or ".."). 1 when loaded; 0 when the
// name is refused or the file is missing or unreadable, and the previous language stays.
std::int32_t MLLoadLanguageResByName(const char16_t* language);

// The text of an id in the current language; null when no language is loaded or the id is
// unknown. MLGetKeyText is the same lookup under the name the export copy imports.
const char16_t* MLGetText(const char16_t* id);
const char16_t* MLGetKeyText(const char16_t* key);

// Forgets every loaded language; texts returned before are no longer valid.
void MLClose();

}  // extern "C"

// The text of an id in the current language; the id itself when there is none, so a shown text
// or log line never comes out empty.
inline const char16_t* MLGetTextOrId(const char16_t* id) {
  const char16_t* text = MLGetText(id);
  return text ? text : id;
}

// The lookup as the project library calls it.
class CLanguage {
 public:
  // As MLGetText.
  static const char16_t* GetText(const char16_t* key);
};
