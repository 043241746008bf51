/*
 * Serves a list of face names with glyphs computed from the character code, needing no font files.
 * Open matches the name, falls back to the first face and gives the font a shared pointer to the
 * current map of custom glyphs. The font looks there first, computes the design glyph otherwise,
 * and scales either from the design em to its own. SetGlyph swaps in a changed copy of the map, so
 * fonts already open keep the glyphs they had.
 */
#include "fonts/synthetic_font_source.h"

#include <mutex>
#include <set>
#include <utility>

#include "outline_builder.h"
#include "platform/numbers.h"

namespace fonts {

namespace {

PointFx Design(std::int32_t x, std::int32_t y) { return {FixedFromInt(x), FixedFromInt(y)}; }
// A design point with half a unit added to x.
PointFx DesignHalfX(std::int32_t x, std::int32_t y) { return {FixedFromInt(x) + kFixedOne / 2, FixedFromInt(y)}; }

bool IsMissing(char32_t code) { return code < 0x20 || (code >= 0xD800 && code <= 0xDFFF); }
bool IsBlank(char32_t code) { return code == 0x20 || code == 0xA0; }

// Folds only ASCII letters; other bytes, such as those of accented letters in UTF-8, must match
// exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class SyntheticFont final : public Font {
 public:
  SyntheticFont(std::shared_ptr<const std::map<char32_t, SyntheticFontSource::Glyph>> glyphs,
                FontDescription description, FontMatch match)
      : glyphs_(std::move(glyphs)), description_(std::move(description)), match_(std::move(match)) {
    const std::int32_t cell = SyntheticFontSource::kAscent + SyntheticFontSource::kDescent;
    // Reads the member, as the parameter has been moved from by now.
    em_ = EmHeightFor(description_.Height, SyntheticFontSource::kDesignEm, cell);
  }

  const FontDescription& Description() const noexcept override { return description_; }
  const FontMatch& Match() const noexcept override { return match_; }

  TextMetrics Metrics() const override {
    TextMetrics metrics;
    metrics.Ascent = Scale(SyntheticFontSource::kAscent);
    metrics.Descent = Scale(SyntheticFontSource::kDescent);
    // Ascent and descent are rounded first and then added, so Height is their exact sum even where
    // rounding the whole cell would differ by one.
    metrics.Height = metrics.Ascent + metrics.Descent;
    metrics.InternalLeading = metrics.Height - em_;
    return metrics;
  }

  GlyphOutline Outline(char32_t code) const override {
    // A copy of its own, so scaling leaves the shared map untouched.
    GlyphOutline outline = DesignGlyph(code).outline;
    if (em_ == SyntheticFontSource::kDesignEm) return outline;
    for (OutlinePolygon& polygon : outline.Polygons) {
      polygon.Start = ScalePoint(polygon.Start);
      for (OutlineCurve& curve : polygon.Curves) {
        for (PointFx& point : curve.Points) point = ScalePoint(point);
      }
    }
    return outline;
  }

  AbcWidths CharWidths(char32_t code) const override {
    const SyntheticFontSource::Glyph glyph = DesignGlyph(code);
    // The widths of the scaled outline, so that they agree with Outline().
    return detail::WidthsOf(Outline(code), Scale(glyph.advance));
  }

 private:
  SyntheticFontSource::Glyph DesignGlyph(char32_t code) const {
    // Custom glyphs come first, so they can replace even a missing or blank character.
    if (const auto found = glyphs_->find(code); found != glyphs_->end()) return found->second;
    return {SyntheticFontSource::DesignOutline(code), SyntheticFontSource::DesignAdvance(code)};
  }
  std::int32_t Scale(std::int32_t value) const {
    return platform::RoundToInt(static_cast<double>(value) * em_ / SyntheticFontSource::kDesignEm);
  }
  PointFx ScalePoint(PointFx point) const {
    const double factor = static_cast<double>(em_) / SyntheticFontSource::kDesignEm;
    return {platform::RoundToInt(point.X * factor), platform::RoundToInt(point.Y * factor)};
  }

  std::shared_ptr<const std::map<char32_t, SyntheticFontSource::Glyph>> glyphs_;
  FontDescription description_;
  FontMatch match_;
  std::int32_t em_ = SyntheticFontSource::kDesignEm;
};

}  // namespace

struct SyntheticFontSource::LogState {
  std::mutex mutex;  // protects logged
  std::set<std::string> logged;
};

SyntheticFontSource::SyntheticFontSource(std::vector<std::string> faces, FontLogSink logSink)
    : faces_(std::move(faces)),
      logSink_(std::move(logSink)),
      glyphs_(std::make_shared<const std::map<char32_t, Glyph>>()),
      logState_(std::make_unique<LogState>()) {
  // Open relies on this check when it takes faces_.front().
  if (faces_.empty()) throw std::invalid_argument("a synthetic font source needs a face");
}

// Defined here, where LogState is complete, as unique_ptr needs for deleting it.
SyntheticFontSource::~SyntheticFontSource() = default;

void SyntheticFontSource::SetGlyph(char32_t code, GlyphOutline outline, std::int32_t advance) {
  // The map behind glyphs_ is shared with open fonts, hence the copy; each call costs time in
  // proportion to the glyphs set so far.
  auto glyphs = std::make_shared<std::map<char32_t, Glyph>>(*glyphs_);
  (*glyphs)[code] = {std::move(outline), advance};
  glyphs_ = std::move(glyphs);
}

GlyphOutline SyntheticFontSource::DesignOutline(char32_t code) {
  GlyphOutline outline;
  if (IsMissing(code)) {
    outline.Missing = true;
    return outline;
  }
  if (IsBlank(code)) return outline;
  // For 'A' (65) the advance is 550 and right is 500; the two controls of the top then imply an
  // on-curve point midway, at (275, 700).
  const std::int32_t right = DesignAdvance(code) - 50;
  OutlinePolygon outer;
  outer.Start = Design(50, 0);
  outer.Curves = {
      {CurveType::Line, {Design(right, 0), Design(right, 600)}},
      {CurveType::QSpline, {Design(right, 700), Design(50, 700), Design(50, 600)}},
      {CurveType::Line, {Design(50, 0)}},
  };
  OutlinePolygon inner;
  // Runs in the opposite direction to the outer contour, so it is a hole under both the non-zero
  // and the even-odd rule. Its right edge at 350.5 stays inside the smallest value of right, 450.
  inner.Start = DesignHalfX(151, 100);
  inner.Curves = {
      {CurveType::Line, {DesignHalfX(151, 300), DesignHalfX(350, 300), DesignHalfX(350, 100), DesignHalfX(151, 100)}},
  };
  outline.Polygons = {std::move(outer), std::move(inner)};
  return outline;
}

std::int32_t SyntheticFontSource::DesignAdvance(char32_t code) {
  if (IsMissing(code)) return 500;
  if (IsBlank(code)) return 250;
  return 500 + 10 * static_cast<std::int32_t>(code % 10);
}

// Null if no face matches; otherwise a pointer into faces_, to the first of equal names.
const std::string* SyntheticFontSource::FindFace(std::string_view name) const {
  for (const std::string& face : faces_) {
    if (SameNameIgnoringCase(face, name)) return &face;
  }
  return nullptr;
}

std::vector<FontDescription> SyntheticFontSource::EnumFaces(std::string_view faceName) const {
  std::vector<FontDescription> result;
  for (const std::string& face : faces_) {
    if (faceName.empty() || SameNameIgnoringCase(face, faceName)) {
      FontDescription description;
      description.FaceName = face;
      description.Charset = kAnsiCharset;
      result.push_back(std::move(description));
    }
  }
  return result;
}

std::unique_ptr<Font> SyntheticFontSource::Open(const FontDescription& description) const {
  FontMatch match;
  match.RequestedFace = description.FaceName;
  match.Style = "Regular";
  const std::string* face = FindFace(description.FaceName);
  // An empty name asks for no particular face, so getting the first one does not count as a
  // fallback.
  match.Fallback = !description.FaceName.empty() && !face;
  match.Face = face ? *face : faces_.front();
  // Passes match as a copy, since the log line below still reads it.
  auto font = std::make_unique<SyntheticFont>(glyphs_, description, match);
  if (match.Fallback && logSink_) {
    bool first = false;
    {
      // The lock covers just the set. The sink runs after its release, so a sink that opens a font
      // itself does not deadlock.
      std::lock_guard lock(logState_->mutex);
      // True only when the name was new. The set compares case, so two spellings of one name log a
      // line each.
      first = logState_->logged.insert(description.FaceName).second;
    }
    if (first) {
      logSink_("The font \"" + description.FaceName + "\" is not installed; \"" + match.Face + " " + match.Style +
               "\" stands in for it");
    }
  }
  return font;
}

}  // namespace fonts
