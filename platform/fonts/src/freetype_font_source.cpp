#include "fonts/freetype_font_source.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <utility>

#include "outline_builder.h"
#include "platform/numbers.h"

namespace fonts {

namespace {

struct LibraryDeleter {
  void operator()(FT_Library library) const noexcept { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const noexcept { FT_Done_Face(face); }
};
struct ConfigDeleter {
  void operator()(FcConfig* config) const noexcept { FcConfigDestroy(config); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const noexcept { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const noexcept { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const noexcept { FcObjectSetDestroy(set); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

const FcChar8* AsFc(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

std::string StringOf(FcPattern* pattern, const char* object, int index = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

int IntOf(FcPattern* pattern, const char* object, int fallback) {
  int value = 0;
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

bool BoolOf(FcPattern* pattern, const char* object, bool fallback) {
  FcBool value = FcFalse;
  return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch ? value != FcFalse : fallback;
}

// The family name of a face that equals the name given (without regard to case), or empty.
std::string FamilyNamed(FcPattern* pattern, const std::string& name) {
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (family && FcStrCmpIgnoreCase(family, AsFc(name)) == 0) return reinterpret_cast<const char*>(family);
  }
  return {};
}

// The charset a face reports, as the Windows font functions name them: its East Asian language
// first, else Latin, else the script it covers.
std::uint8_t CharsetOf(FcPattern* pattern) {
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(pattern, FC_LANG, 0, &languages) == FcResultMatch && languages) {
    const std::pair<const char*, std::uint8_t> eastAsian[] = {
        {"ja", kShiftJisCharset}, {"ko", kHangulCharset}, {"zh-cn", kGb2312Charset}, {"zh-tw", kChineseBig5Charset}};
    for (const auto& [language, charset] : eastAsian) {
      if (FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual) return charset;
    }
  }
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) return kDefaultCharset;
  const auto has = [chars](FcChar32 c) { return FcCharSetHasChar(chars, c) != FcFalse; };
  if (has('A') && has('z') && has(0xE9)) return kAnsiCharset;
  const std::pair<FcChar32, std::uint8_t> scripts[] = {{0x03B1, kGreekCharset},  {0x0430, kRussianCharset},
                                                       {0x05D0, kHebrewCharset}, {0x0627, kArabicCharset},
                                                       {0x0E01, kThaiCharset},   {0xF041, kSymbolCharset}};
  for (const auto& [c, charset] : scripts) {
    if (has(c)) return charset;
  }
  return kDefaultCharset;
}

// The language that makes fontconfig prefer faces of an East Asian charset, or none.
const char* LanguageOf(std::uint8_t charset) {
  switch (charset) {
    case kShiftJisCharset: return "ja";
    case kHangulCharset: return "ko";
    case kGb2312Charset: return "zh-cn";
    case kChineseBig5Charset: return "zh-tw";
    default: return nullptr;
  }
}

// What a face contributes to the metrics, in font units.
struct FaceMetrics {
  std::int32_t unitsPerEm = 0;
  std::int32_t ascent = 0;   // the Windows ascent (OS/2 usWinAscent), else the horizontal header's
  std::int32_t descent = 0;  // likewise, positive below the baseline
  std::int32_t lineGap = 0;  // the horizontal header's, beyond its own ascent and descent
  std::int32_t hheaHeight = 0;
};

FaceMetrics MetricsOf(FT_Face face) {
  FaceMetrics m;
  m.unitsPerEm = face->units_per_EM;
  m.hheaHeight = face->ascender - face->descender;
  m.lineGap = face->height - m.hheaHeight;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    m.ascent = os2->usWinAscent;
    m.descent = os2->usWinDescent;
  } else {
    m.ascent = face->ascender;
    m.descent = -face->descender;
  }
  return m;
}

}  // namespace

struct FreeTypeFontSource::Engine {
  // Protects every FreeType call (the library and every face, whose glyph slots are shared) and
  // every fontconfig call on config, and the face cache and log record below. FreeType is not
  // thread-safe; fontconfig is guarded with it to keep one simple rule.
  std::mutex mutex;
  LibraryPtr library;
  ConfigPtr config;
  // Faces by file and index, opened once and kept while the engine lives.
  std::map<std::pair<std::string, int>, FacePtr> faces;
  // Requested names whose stand-in was logged.
  std::set<std::string> loggedFallbacks;
  FontLogSink logSink;
  // The configuration is loaded once and never rescanned, so its answers are kept: the faces
  // listed under a name, and the face matched for a request (the export asks for the same few
  // fonts once per caption).
  std::map<std::string, std::vector<FontDescription>> listedFaces;
  struct MatchedFace {
    FontMatch match;  // without the requested name
    int index = 0;
    bool embolden = false;
    std::optional<FcMatrix> matrix;
  };
  std::map<std::tuple<std::string, int, bool, std::string>, MatchedFace> matchedFaces;

  // Called with the lock held.
  FT_Face Face(const std::string& file, int index) {
    auto& slot = faces[{file, index}];
    if (!slot) {
      FT_Face face = nullptr;
      if (FT_New_Face(library.get(), file.c_str(), index, &face) != 0 || !face) {
        faces.erase({file, index});
        throw FontError("cannot load the font file " + file);
      }
      slot.reset(face);
    }
    return slot.get();
  }
};

namespace {

class FreeTypeFont final : public Font {
 public:
  FreeTypeFont(std::shared_ptr<FreeTypeFontSource::Engine> engine, FT_Face face, FontDescription description,
               FontMatch match, bool embolden, const FcMatrix* matrix)
      : engine_(std::move(engine)), face_(face), description_(std::move(description)), match_(std::move(match)) {
    faceMetrics_ = MetricsOf(face_);
    em_ = EmHeightFor(description_.Height, faceMetrics_.unitsPerEm, faceMetrics_.ascent + faceMetrics_.descent);
    scale_ = static_cast<double>(em_) / faceMetrics_.unitsPerEm;
    // FreeType's own synthetic bold strength: a 24th of the em.
    if (embolden) emboldenUnits_ = faceMetrics_.unitsPerEm / 24;
    if (matrix) matrix_ = *matrix;
  }

  const FontDescription& Description() const noexcept override { return description_; }
  const FontMatch& Match() const noexcept override { return match_; }

  TextMetrics Metrics() const override {
    TextMetrics metrics;
    metrics.Ascent = platform::RoundToInt(faceMetrics_.ascent * scale_);
    metrics.Descent = platform::RoundToInt(faceMetrics_.descent * scale_);
    metrics.Height = metrics.Ascent + metrics.Descent;
    metrics.InternalLeading = metrics.Height - em_;
    const std::int32_t extraGap =
        faceMetrics_.lineGap - ((faceMetrics_.ascent + faceMetrics_.descent) - faceMetrics_.hheaHeight);
    metrics.ExternalLeading = std::max(0, platform::RoundToInt(extraGap * scale_));
    return metrics;
  }

  GlyphOutline Outline(char32_t code) const override { return Load(code).outline; }

  AbcWidths CharWidths(char32_t code) const override {
    const Glyph glyph = Load(code);
    return detail::WidthsOf(glyph.outline, platform::RoundToInt(glyph.advanceUnits * scale_));
  }

 private:
  struct Glyph {
    GlyphOutline outline;
    double advanceUnits = 0;
  };

  // The glyph of a character (the missing-character glyph for one the face lacks, whose outline
  // is then left out), its outline already in 16.16 at the em height.
  Glyph Load(char32_t code) const {
    std::lock_guard lock(engine_->mutex);
    Glyph glyph;
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    glyph.outline.Missing = index == 0;
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE) != 0) return glyph;
    FT_GlyphSlot slot = face_->glyph;
    glyph.advanceUnits = static_cast<double>(slot->metrics.horiAdvance + emboldenUnits_) * matrix_.xx;
    if (glyph.outline.Missing || slot->format != FT_GLYPH_FORMAT_OUTLINE) return glyph;
    FT_Outline& outline = slot->outline;
    if (emboldenUnits_ != 0) FT_Outline_EmboldenXY(&outline, emboldenUnits_, emboldenUnits_);

    std::vector<detail::ContourPoint> points(static_cast<std::size_t>(outline.n_points));
    const double toFixed = scale_ * kFixedOne;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double x = static_cast<double>(outline.points[i].x), y = static_cast<double>(outline.points[i].y);
      points[i].Point = {platform::RoundToInt((matrix_.xx * x + matrix_.xy * y) * toFixed),
                         platform::RoundToInt((matrix_.yx * x + matrix_.yy * y) * toFixed)};
      switch (FT_CURVE_TAG(outline.tags[i])) {
        case FT_CURVE_TAG_ON: points[i].Kind = detail::PointKind::On; break;
        case FT_CURVE_TAG_CUBIC: points[i].Kind = detail::PointKind::Cubic; break;
        default: points[i].Kind = detail::PointKind::Conic; break;
      }
    }
    const std::vector<int> ends(outline.contours, outline.contours + outline.n_contours);
    try {
      glyph.outline.Polygons = detail::BuildOutline(points, ends).Polygons;
    } catch (const FontError&) {
      // A glyph the face holds in a broken form draws nothing, like one without an outline.
    }
    return glyph;
  }

  std::shared_ptr<FreeTypeFontSource::Engine> engine_;
  FT_Face face_;  // owned by the engine's cache
  FontDescription description_;
  FontMatch match_;
  FaceMetrics faceMetrics_;
  std::int32_t em_ = 0;
  double scale_ = 1;  // font units to em units
  FT_Pos emboldenUnits_ = 0;
  FcMatrix matrix_{1, 0, 0, 1};
};

}  // namespace

FreeTypeFontSource::FreeTypeFontSource(FontLogSink logSink) : engine_(std::make_shared<Engine>()) {
  engine_->logSink = std::move(logSink);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw FontError("FreeType cannot start");
  engine_->library.reset(library);
  engine_->config.reset(FcInitLoadConfigAndFonts());
  if (!engine_->config) throw FontError("the fontconfig configuration cannot be loaded");
}

FreeTypeFontSource::~FreeTypeFontSource() = default;

namespace {

std::vector<FontDescription> ListFaces(FreeTypeFontSource::Engine& engine, const std::string& name) {
  PatternPtr pattern(FcPatternCreate());
  ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_OUTLINE, FC_CHARSET, FC_LANG,
                                        static_cast<char*>(nullptr)));
  if (!pattern || !objects) throw std::bad_alloc();
  if (!name.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, AsFc(name));
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);

  std::vector<FontDescription> faces;
  {
    std::lock_guard lock(engine.mutex);
    FontSetPtr set(FcFontList(engine.config.get(), pattern.get(), objects.get()));
    if (!set) return faces;
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* face = set->fonts[i];
      FontDescription description;
      // fontconfig compares names ignoring blanks too; a face is listed only under its own name.
      description.FaceName = name.empty() ? StringOf(face, FC_FAMILY) : FamilyNamed(face, name);
      if (description.FaceName.empty()) continue;
      description.Weight = FcWeightToOpenType(IntOf(face, FC_WEIGHT, FC_WEIGHT_REGULAR));
      description.Italic = IntOf(face, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
      description.Charset = CharsetOf(face);
      faces.push_back(std::move(description));
    }
  }
  // Regular first, then by weight and slant; one entry per style (several versions of a family may
  // be installed), and with no name one entry per family.
  std::stable_sort(faces.begin(), faces.end(), [](const FontDescription& a, const FontDescription& b) {
    const auto key = [](const FontDescription& d) {
      return std::tuple(std::abs(d.Weight - kWeightNormal), d.Weight, d.Italic);
    };
    if (a.FaceName != b.FaceName) return a.FaceName < b.FaceName;
    return key(a) < key(b);
  });
  const auto same = [&name](const FontDescription& a, const FontDescription& b) {
    return a.FaceName == b.FaceName && (name.empty() || (a.Weight == b.Weight && a.Italic == b.Italic));
  };
  faces.erase(std::unique(faces.begin(), faces.end(), same), faces.end());
  return faces;
}

// Called with the engine's lock held.
FreeTypeFontSource::Engine::MatchedFace MatchFace(FreeTypeFontSource::Engine& engine, const std::string& faceName,
                                                 int weight, bool italic, const char* language) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) throw std::bad_alloc();
  // The name is a value of the pattern: never parsed, so ':' ',' '-' in it have no meaning.
  if (!faceName.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, AsFc(faceName));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  if (language) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));

  FcConfig* config = engine.config.get();
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) throw std::bad_alloc();
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr matched(FcFontMatch(config, pattern.get(), &result));
  if (!matched) throw FontError("no font is installed to stand in for \"" + faceName + "\"");
  FreeTypeFontSource::Engine::MatchedFace face;
  face.match.File = StringOf(matched.get(), FC_FILE);
  face.match.Style = StringOf(matched.get(), FC_STYLE);
  const std::string named = faceName.empty() ? std::string() : FamilyNamed(matched.get(), faceName);
  face.match.Face = named.empty() ? StringOf(matched.get(), FC_FAMILY) : named;
  face.match.Fallback = !faceName.empty() && named.empty();
  face.index = IntOf(matched.get(), FC_INDEX, 0);
  face.embolden = BoolOf(matched.get(), FC_EMBOLDEN, false);
  FcMatrix* matrix = nullptr;
  if (FcPatternGetMatrix(matched.get(), FC_MATRIX, 0, &matrix) == FcResultMatch && matrix) face.matrix = *matrix;
  return face;
}

}  // namespace

std::vector<FontDescription> FreeTypeFontSource::EnumFaces(std::string_view faceName) const {
  const std::string name(faceName);
  {
    std::lock_guard lock(engine_->mutex);
    if (const auto listed = engine_->listedFaces.find(name); listed != engine_->listedFaces.end()) return listed->second;
  }
  std::vector<FontDescription> faces = ListFaces(*engine_, name);
  std::lock_guard lock(engine_->mutex);
  engine_->listedFaces.emplace(name, faces);
  return faces;
}

std::unique_ptr<Font> FreeTypeFontSource::Open(const FontDescription& description) const {
  // A negative height is checked before any lookup; a cell height needs the face's metrics.
  if (description.Height < 0) EmHeightFor(description.Height, 1, 1);

  const int weight = std::clamp(description.Weight, 1, 1000);
  const char* language = LanguageOf(description.Charset);
  std::unique_ptr<Font> font;
  bool logFallback = false;
  {
    std::lock_guard lock(engine_->mutex);
    const auto key = std::tuple(description.FaceName, weight, description.Italic, std::string(language ? language : ""));
    auto known = engine_->matchedFaces.find(key);
    if (known == engine_->matchedFaces.end()) {
      known = engine_->matchedFaces
                  .emplace(key, MatchFace(*engine_, description.FaceName, weight, description.Italic, language))
                  .first;
    }
    const Engine::MatchedFace& matched = known->second;
    FontMatch match = matched.match;
    match.RequestedFace = description.FaceName;
    if (match.Fallback) logFallback = engine_->loggedFallbacks.insert(description.FaceName).second;

    FT_Face face = engine_->Face(match.File, matched.index);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) throw FontError("the font " + match.File + " has no outlines");
    font = std::make_unique<FreeTypeFont>(engine_, face, description, std::move(match), matched.embolden,
                                          matched.matrix ? &*matched.matrix : nullptr);
  }
  if (logFallback && engine_->logSink) {
    const FontMatch& match = font->Match();
    engine_->logSink("The font \"" + description.FaceName + "\" is not installed; \"" + match.Face + " " +
                     match.Style + "\" stands in for it");
  }
  return font;
}

std::shared_ptr<FontSource> DefaultFontSource() {
  static const std::shared_ptr<FontSource> source = std::make_shared<FreeTypeFontSource>();
  return source;
}

}  // namespace fonts
