#pragma once
// The font source on the installed fonts: fontconfig finds the faces, FreeType reads them.

#include <memory>
#include <string_view>
#include <vector>

#include "fonts/font_source.h"

namespace fonts {

// Faces are matched by fontconfig with the description's family name as a plain value (never
// parsed as a pattern), its weight, slant and, for the East Asian charsets, their language.
// Outlines come from the face's unhinted glyphs in font units, scaled to the description's em
// height in 16.16 (TrueType quadratics kept as they are, cubic outlines approximated by
// quadratics); synthetic bold and slant are applied where fontconfig asks for them.
//
// Fonts opened from a source keep its faces alive and may outlive it. Every FreeType and
// fontconfig call of a source and of its fonts runs under one lock, so a source and its fonts may
// be used from several threads (each font by one thread at a time).
class FreeTypeFontSource final : public FontSource {
 public:
  // Loads the fontconfig configuration and starts FreeType; throws FontError when either fails.
  // logSink (may be empty) receives one line for each face that stands in for a face not
  // installed, once per requested name; it is called without the source's lock held.
  explicit FreeTypeFontSource(FontLogSink logSink = {});
  ~FreeTypeFontSource() override;

  std::vector<FontDescription> EnumFaces(std::string_view faceName) const override;
  std::unique_ptr<Font> Open(const FontDescription& description) const override;

  struct Engine;

 private:
  std::shared_ptr<Engine> engine_;
};

}  // namespace fonts
