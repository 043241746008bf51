#pragma once
// The font source: what the SWF font builder needs from the system's fonts, in the form the
// Windows font functions give it (a font description like LOGFONT, installed faces enumerated by
// name, text metrics, glyph outlines as polygons of line and quadratic-spline records in 16.16
// fixed point, A+B+C advance widths and text extents). FreeTypeFontSource serves it from the
// installed fonts through fontconfig and FreeType; SyntheticFontSource serves fixed made-up glyphs
// for tests that compare exact bytes.
//
// All sizes are in the units of the description's height: a height of -1024 gives a 1024-unit em
// square, the units the SWF font tags use. The outlines' y axis points up from the baseline.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {

// Character sets of a font description (the Windows charset numbers).
inline constexpr std::uint8_t kAnsiCharset = 0;
inline constexpr std::uint8_t kDefaultCharset = 1;
inline constexpr std::uint8_t kSymbolCharset = 2;
inline constexpr std::uint8_t kShiftJisCharset = 128;
inline constexpr std::uint8_t kHangulCharset = 129;
inline constexpr std::uint8_t kGb2312Charset = 134;
inline constexpr std::uint8_t kChineseBig5Charset = 136;
inline constexpr std::uint8_t kGreekCharset = 161;
inline constexpr std::uint8_t kTurkishCharset = 162;
inline constexpr std::uint8_t kHebrewCharset = 177;
inline constexpr std::uint8_t kArabicCharset = 178;
inline constexpr std::uint8_t kRussianCharset = 204;
inline constexpr std::uint8_t kThaiCharset = 222;
inline constexpr std::uint8_t kEastEuropeCharset = 238;

inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;

// Rendering quality of a description. It changes how glyphs would be rasterised, never their
// outlines or metrics; it is kept so that a description says everything its maker set.
enum class FontQuality : std::uint8_t { Default = 0, Draft = 1, Proof = 2, NonAntialiased = 3, Antialiased = 4 };

// A font description, as LOGFONT holds it for the font functions.
struct FontDescription {
  // The face (family) name, UTF-8. It is looked up as a name, never read as a pattern.
  std::string FaceName;
  // Negative: the em height; positive: the cell height (ascent + descent); 0: a cell height of 16.
  std::int32_t Height = 0;
  // 100 to 900; 400 regular, 700 bold.
  int Weight = kWeightNormal;
  bool Italic = false;
  std::uint8_t Charset = kDefaultCharset;
  FontQuality Quality = FontQuality::Default;
  bool operator==(const FontDescription&) const = default;
};

// A 16.16 fixed-point value (GDI's FIXED): raw / 65536.
using Fixed = std::int32_t;
inline constexpr Fixed kFixedOne = 65536;
constexpr Fixed FixedFromInt(std::int32_t value) noexcept { return static_cast<Fixed>(value * kFixedOne); }
// The nearest whole unit, halves to the even neighbour (the whole value itself when the fraction
// is 0).
std::int32_t FixedToNearestInt(Fixed value) noexcept;

// A point of an outline (POINTFX).
struct PointFx {
  Fixed X = 0;
  Fixed Y = 0;
  bool operator==(const PointFx&) const = default;
};

// The record types of an outline (the values of TT_PRIM_LINE and TT_PRIM_QSPLINE).
enum class CurveType : std::uint16_t { Line = 1, QSpline = 2 };

// One record of a polygon (TTPOLYCURVE). It starts where the record before it (or the polygon)
// ends. Line: straight lines through every point. QSpline: every point but the last is an
// off-curve control point, the last is on the curve, and between two consecutive control points
// the curve passes through their midpoint.
struct OutlineCurve {
  CurveType Type = CurveType::Line;
  std::vector<PointFx> Points;
  bool operator==(const OutlineCurve&) const = default;
};

// One closed contour (TTPOLYGONHEADER and its records). The records end at Start again.
struct OutlinePolygon {
  PointFx Start;
  std::vector<OutlineCurve> Curves;
  bool operator==(const OutlinePolygon&) const = default;
};

// The outline of one character. No polygons for a character without an outline (a space) and for
// one the face lacks (Missing).
struct GlyphOutline {
  std::vector<OutlinePolygon> Polygons;
  bool Missing = false;
  bool operator==(const GlyphOutline&) const = default;
};

// The text metrics of a font (TEXTMETRIC's vertical values).
struct TextMetrics {
  std::int32_t Height = 0;  // Ascent + Descent
  std::int32_t Ascent = 0;
  std::int32_t Descent = 0;
  std::int32_t InternalLeading = 0;  // Height minus the em height
  std::int32_t ExternalLeading = 0;
  bool operator==(const TextMetrics&) const = default;
};

// The A, B and C widths of a character: the space before its black box, the box's width and the
// space after it; their sum is the advance.
struct AbcWidths {
  std::int32_t A = 0;
  std::int32_t B = 0;
  std::int32_t C = 0;
  std::int32_t Advance() const noexcept { return A + B + C; }
  bool operator==(const AbcWidths&) const = default;
};

struct TextSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const TextSize&) const = default;
};

// Which face serves a description.
struct FontMatch {
  std::string RequestedFace;  // the description's face name
  std::string Face;           // the family of the face used
  std::string Style;          // its style name ("Regular", "Bold Italic")
  std::string File;           // its file (empty for the synthetic source)
  // The requested face is not installed and the best match stands in for it.
  bool Fallback = false;
};

// A font source that cannot serve at all (no font installed, a face that cannot be loaded).
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A font made from a description (an HFONT selected into a DC). Fonts are independent of each
// other; one font may be used by one thread at a time.
class Font {
 public:
  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  virtual ~Font() = default;

  virtual const FontDescription& Description() const noexcept = 0;
  virtual const FontMatch& Match() const noexcept = 0;
  virtual TextMetrics Metrics() const = 0;
  // The outline of a character (GetGlyphOutlineW, native format, identity transformation).
  virtual GlyphOutline Outline(char32_t code) const = 0;
  // The widths of a character (GetCharABCWidthsW); a character the face lacks gets the widths of
  // the face's missing-character glyph.
  virtual AbcWidths CharWidths(char32_t code) const = 0;
  // Width (the sum of the advances of every UTF-16 code unit, unkerned) and height (the metrics'
  // height) of a text drawn with this font (GetTextExtentPoint32W).
  TextSize TextExtent(std::u16string_view text) const;
};

// Receives the log lines of a font source (a face that stands in for one not installed).
using FontLogSink = std::function<void(const std::string& line)>;

class FontSource {
 public:
  FontSource() = default;
  FontSource(const FontSource&) = delete;
  FontSource& operator=(const FontSource&) = delete;
  virtual ~FontSource() = default;

  // The installed faces of the family named (compared without regard to case), regular face
  // first, each described with its own family name, weight, italic flag and charset (Height 0);
  // empty when the family is not installed (EnumFonts). An empty name lists one face per family.
  virtual std::vector<FontDescription> EnumFaces(std::string_view faceName) const = 0;
  // A font for the description. A face that is not installed is served by the best match
  // (Match().Fallback, and a line to the log sink). Throws FontError when nothing can serve and
  // std::invalid_argument for a height beyond 4096 units either way.
  virtual std::unique_ptr<Font> Open(const FontDescription& description) const = 0;
};

// The largest em height a description may ask for: outlines of up to 8 ems stay inside 16.16.
inline constexpr std::int32_t kMaxEmHeight = 4096;

// The em height (whole units, at least 1) a description's height asks for, given the face's units
// per em and its ascent + descent in font units (used for a positive, cell height). Throws
// std::invalid_argument beyond kMaxEmHeight.
std::int32_t EmHeightFor(std::int32_t height, std::int32_t unitsPerEm, std::int32_t cellUnits);

// The process-wide source on the installed fonts, made on first use (thread-safe).
std::shared_ptr<FontSource> DefaultFontSource();

}  // namespace fonts
