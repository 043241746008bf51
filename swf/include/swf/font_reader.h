#pragma once
// The font reader: what the font and text builders take from the system's fonts. It keeps the
// process-wide font source (the installed fonts through fontconfig and FreeType unless a caller
// sets another, such as the synthetic source of the tests), describes a font to it and imports
// glyph outlines into a pen.
//
// A font is described afresh for every call from its own name, charset and style, so a face that
// is not installed never borrows the description of the font read before it; the source serves
// it with its best match and logs that once per name (through the library's log function for the
// installed fonts).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fonts/font_source.h"

namespace swf {

class TFlashEdges;

// The source fonts are read from, made on first use. Throws fonts::FontError when the installed
// fonts cannot be served at all (no fontconfig configuration).
std::shared_ptr<fonts::FontSource> GetFontSource();
// Replaces the source for fonts read from now on (fonts already opened keep theirs); null goes
// back to the installed fonts.
void SetFontSource(std::shared_ptr<fonts::FontSource> source);

// Where the library's notes go (a face served in place of one not installed): the program hands
// the function that writes its log; without one they are dropped. Safe to call from any thread.
using TSWFLogFunction = std::function<void(const std::string& line)>;
void SetLogFunction(TSWFLogFunction log);

struct TFontReadRequest {
  std::string_view Name;
  std::uint8_t Charset = fonts::kDefaultCharset;
  bool Bold = false;
  bool Italic = false;
  bool SmallText = false;
};

// The description of a font: the first installed face of its name (that face's own name, weight,
// italic flag and charset) or, when none is installed or the name is empty, the name as given
// with the font's charset (the source then serves its best match);
// then an em square of 1024 units, weight 700 for bold else 400, italic as asked, non-antialiased
// quality for small text else antialiased.
fonts::FontDescription DescribeFont(const fonts::FontSource& source, const TFontReadRequest& request);

// The em square the font tags measure glyphs in.
inline constexpr std::int32_t kFontEmUnits = 1024;

// Imports an outline (y axis up) into the pen: each polygon a move to its start, its line records
// as lines, its spline records as quadratic curves through the midpoints of consecutive control
// points, closed; then everything flipped upside down (the SWF y axis points down). 16.16
// coordinates become whole units: the whole part when exact, else rounded with halves to even.
void ImportGlyphOutline(const fonts::GlyphOutline& outline, TFlashEdges& pen);

}  // namespace swf
