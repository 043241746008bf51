#pragma once
// A font source of made-up faces with fixed glyphs and metrics, for tests that compare the exact
// bytes of fonts and texts: nothing depends on the fonts installed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_source.h"

namespace fonts {

// Glyphs and metrics are designed on an em of 1024 units and scaled to the description's em
// height (exactly, for a height of -1024). The design:
// - Metrics: ascent 880, descent 220 (height 1100, internal leading 76), no external leading.
// - Codes below 0x20 and the surrogates U+D800 to U+DFFF are missing: no outline, advance 500.
// - Space (0x20) and no-break space (0xA0): no outline, advance 250.
// - Every other code c: advance w = 500 + 10 * (c % 10) and two polygons. The outer one starts at
//   (50, 0), a line record through (w - 50, 0) and (w - 50, 600), a spline record with the control
//   points (w - 50, 700) and (50, 700) (the curve passes through their midpoint) ending on
//   (50, 600), and a line record back to (50, 0). The inner one starts at (151.5, 100) and has one
//   line record through (151.5, 300), (350.5, 300), (350.5, 100) and (151.5, 100): halves that
//   the whole-unit conversion rounds to even (152 and 350).
// Widths: A is the whole part of the leftmost x, B reaches the rightmost x rounded up, C the rest
// of the advance.
class SyntheticFontSource final : public FontSource {
 public:
  static constexpr std::int32_t kDesignEm = 1024;
  static constexpr std::int32_t kAscent = 880;
  static constexpr std::int32_t kDescent = 220;

  // faces: the installed family names, each with one regular face of the ANSI charset; the first
  // stands in for a face not installed (with a line to logSink, once per requested name).
  explicit SyntheticFontSource(std::vector<std::string> faces = {"Synthetic Sans"}, FontLogSink logSink = {});
  ~SyntheticFontSource() override;

  // Gives a code its own glyph, in design units (an em of 1024), instead of the design above.
  // Fonts opened before keep the glyphs they had. Not to be called while another thread uses
  // the source.
  void SetGlyph(char32_t code, GlyphOutline outline, std::int32_t advance);

  // The glyph of the design above, in design units.
  static GlyphOutline DesignOutline(char32_t code);
  static std::int32_t DesignAdvance(char32_t code);

  std::vector<FontDescription> EnumFaces(std::string_view faceName) const override;
  std::unique_ptr<Font> Open(const FontDescription& description) const override;

  struct Glyph {
    GlyphOutline outline;
    std::int32_t advance = 0;
  };

 private:
  // The face among the installed ones named so (without regard to case), or null.
  const std::string* FindFace(std::string_view name) const;

  std::vector<std::string> faces_;
  FontLogSink logSink_;
  std::shared_ptr<const std::map<char32_t, Glyph>> glyphs_;
  struct LogState;
  std::unique_ptr<LogState> logState_;
};

}  // namespace fonts
