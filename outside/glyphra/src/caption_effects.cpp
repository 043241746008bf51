// The caption effects. The caption's lines are static texts in an outline font (so that alpha
// and scaling apply to them), gathered in a one-frame "block" sprite; the effect's sprite moves,
// scales or fades that block. The typewriter places one text per character instead.
#include "caption_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "platform/text.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_text.h"

namespace glyphra {
namespace {

using platform::RoundToInt;

constexpr std::int32_t kBold = 1, kItalic = 2;

// The caption's lines: CR LF, CR and LF each end one.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') ++k;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// An outline font of the movie with the caption's face, size and style: one the movie holds
// already when it matches, so captions of one look share their glyphs.
swf::TFlashFont& CaptionFont(const tagFTxtEffect& effect) {
  const std::u16string_view requested = platform::View16(effect.FontName);
  const std::string name = requested.empty() ? std::string("Arial") : platform::ToUtf8(requested);
  const bool bold = (effect.Style & kBold) != 0, italic = (effect.Style & kItalic) != 0;
  swf::TFlashMovie& movie = *effect.Movie;
  const auto size = static_cast<std::uint16_t>(effect.FontSize * movie.UnitsFactor());
  for (swf::TFlashFont* font : movie.GetFontList()) {
    if (!font->AsDevice && font->Name == name && font->Size == size && font->Bold == bold && font->Italic == italic) {
      return *font;
    }
  }
  swf::TFlashFont& font = movie.AddFont();
  font.Name = name;
  font.AsDevice = false;
  font.Bold = bold;
  font.Italic = italic;
  font.SetSize(effect.FontSize);
  return font;
}

swf::TSWFRGBARec CaptionColour(const tagFTxtEffect& effect) {
  const auto colour = static_cast<std::uint32_t>(effect.FontColor);
  return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
          static_cast<std::uint8_t>((colour >> 16) & 0xFF), 255};
}

// The caption laid out: its lines, font and size, in the movie's units.
struct Layout {
  std::vector<std::u16string> lines;
  swf::TFlashFont* font;
  swf::TSWFRGBARec colour;
  std::int32_t lineHeight;  // movie units
  std::int32_t width;       // of the widest line, movie units
  std::int32_t height;      // of all lines
};

Layout LayOut(const tagFTxtEffect& effect) {
  Layout layout{SplitLines(platform::View16(effect.Text)), &CaptionFont(effect), CaptionColour(effect), 0, 0, 0};
  const double factor = effect.Movie->UnitsFactor();
  layout.lineHeight = RoundToInt(layout.font->GetTextExtentW(u"").Height / factor);
  for (const std::u16string& line : layout.lines) {
    layout.width = std::max(layout.width, RoundToInt(layout.font->GetTextExtentW(line).Width / factor));
  }
  layout.height = layout.lineHeight * static_cast<std::int32_t>(layout.lines.size());
  return layout;
}

// A one-frame sprite holding every non-empty line, line k at (0, k x line height).
swf::TFlashSprite& Block(swf::TFlashMovie& movie, const Layout& layout) {
  std::vector<swf::TFlashText*> texts;
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    if (layout.lines[k].empty()) continue;
    texts.push_back(&movie.AddTextW(layout.lines[k], layout.colour, layout.font, 0,
                                    static_cast<std::int32_t>(k) * layout.lineHeight, swf::kTextAlignLeft));
  }
  swf::TFlashSprite& block = movie.AddSprite();
  for (std::size_t k = 0; k < texts.size(); ++k) block.PlaceObject(texts[k], static_cast<std::uint16_t>(k + 1));
  block.ShowFrame(1);
  return block;
}

// Frames the animation itself takes: at most one second of the movie, at most all the frames;
// the caption then stands still.
std::int32_t AnimationFrames(const tagFTxtEffect& effect) {
  const std::int32_t second = std::max(1, RoundToInt(effect.Movie->GetFrameRate()));
  return std::min(effect.FrameCount, second);
}

// Closes the frame being built (after framesShown closed ones) and further frames up to
// frameCount in all, the last with Stop.
void HoldAndStop(swf::TFlashSprite& sprite, std::int32_t framesShown, std::int32_t frameCount) {
  if (frameCount - framesShown > 1) sprite.ShowFrame(static_cast<std::uint16_t>(frameCount - framesShown - 1));
  sprite.GetFrameActions().Stop();
  sprite.ShowFrame(1);
}

// The block placed at depth 1 of a new sprite, then for frames 1 to a (the animation's last),
// shape(placement, i / a) sets how it stands; the caption stands still in frame a and after.
template <class Shape>
swf::TFlashSprite& AnimateBlock(const tagFTxtEffect& effect, Shape shape) {
  const Layout layout = LayOut(effect);
  swf::TFlashSprite& block = Block(*effect.Movie, layout);
  swf::TFlashSprite& sprite = effect.Movie->AddSprite();
  const std::int32_t a = AnimationFrames(effect);
  for (std::int32_t i = 1; i < a; ++i) {
    swf::TFlashPlaceObject& placement = i == 1 ? sprite.PlaceObject(&block, 1) : sprite.PlaceObject(nullptr, 1);
    if (i > 1) placement.SetMove(true);
    shape(placement, layout, static_cast<double>(i) / a);
    sprite.ShowFrame(1);
  }
  // The caption as it stands from now on: a fresh placement without matrix or colour change.
  if (a > 1) sprite.RemoveObject(1);
  sprite.PlaceObject(&block, 1);
  HoldAndStop(sprite, a - 1, effect.FrameCount);
  return sprite;
}

void SetAlpha(swf::TFlashPlaceObject& placement, double share) {
  swf::TSWFColorTransform& transform = placement.GetColorTransform();
  transform.SetMultR(256);
  transform.SetMultG(256);
  transform.SetMultB(256);
  transform.SetMultA(RoundToInt(256.0 * share));
}

// The placement's matrix translated by twips (the movie units of a placement are whole pixels).
void TranslateTwips(swf::TFlashPlaceObject& placement, double x, double y, double factor) {
  placement.PlaceTag().GetMatrix().SetTranslate(RoundToInt(x * factor), RoundToInt(y * factor));
}

}  // namespace

bool CheckCaptionEffect(const tagFTxtEffect& effect) noexcept {
  return effect.Movie && effect.FrameCount >= 1 && effect.FrameCount <= std::numeric_limits<std::uint16_t>::max() &&
         effect.FontSize >= 1 && effect.FontSize <= kMaxFontSize;
}

swf::TFlashSprite& StillCaption(const tagFTxtEffect& effect) {
  const Layout layout = LayOut(effect);
  swf::TFlashSprite& block = Block(*effect.Movie, layout);
  swf::TFlashSprite& sprite = effect.Movie->AddSprite(&block);
  HoldAndStop(sprite, 0, effect.FrameCount);
  return sprite;
}

// The caption grows from transparent to opaque.
swf::TFlashSprite& FadeCaption(const tagFTxtEffect& effect) {
  return AnimateBlock(effect, [](swf::TFlashPlaceObject& placement, const Layout&, double share) {
    SetAlpha(placement, share);
  });
}

// The caption flies in from beyond the area's left edge and slows down as it arrives.
swf::TFlashSprite& FlyInCaption(const tagFTxtEffect& effect) {
  const double start = -(static_cast<double>(std::max(effect.X, 0)) + 1.0);
  const double factor = effect.Movie->UnitsFactor();
  return AnimateBlock(effect, [start, factor](swf::TFlashPlaceObject& placement, const Layout& layout, double share) {
    const double rest = 1.0 - share;
    TranslateTwips(placement, (start - layout.width) * rest * rest, 0.0, factor);
  });
}

// The caption grows from nothing around its centre.
swf::TFlashSprite& ZoomInCaption(const tagFTxtEffect& effect) {
  const double factor = effect.Movie->UnitsFactor();
  return AnimateBlock(effect, [factor](swf::TFlashPlaceObject& placement, const Layout& layout, double share) {
    placement.SetScale(static_cast<float>(share), static_cast<float>(share));
    TranslateTwips(placement, layout.width / 2.0 * (1.0 - share), layout.height / 2.0 * (1.0 - share), factor);
  });
}

// The characters appear one after the other, one a frame while the frames last (several a frame
// when the caption is longer than its frames).
swf::TFlashSprite& TypewriterCaption(const tagFTxtEffect& effect) {
  const Layout layout = LayOut(effect);
  swf::TFlashMovie& movie = *effect.Movie;
  const double factor = movie.UnitsFactor();
  const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  std::size_t characters = 0;
  for (const std::u16string& line : layout.lines) {
    characters += static_cast<std::size_t>(
        std::count_if(line.begin(), line.end(), [&](char16_t c) { return !isBlank(c); }));
  }
  // One depth of the sprite per character.
  if (characters >= std::numeric_limits<std::uint16_t>::max()) throw std::length_error("caption too long to type");
  struct Glyph {
    swf::TFlashText* text;
    std::int32_t x, y;  // twips
  };
  std::vector<Glyph> glyphs;
  glyphs.reserve(characters);
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    const std::u16string& line = layout.lines[k];
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (isBlank(line[c])) continue;
      swf::TFlashText& text = movie.AddTextW(std::u16string(1, line[c]), layout.colour, layout.font, 0, 0,
                                            swf::kTextAlignLeft);
      glyphs.push_back({&text, layout.font->GetTextExtentW(std::u16string_view(line).substr(0, c)).Width,
                        RoundToInt(static_cast<double>(k) * layout.lineHeight * factor)});
    }
  }
  swf::TFlashSprite& sprite = movie.AddSprite();
  const std::int32_t n = effect.FrameCount;
  const auto count = static_cast<std::int64_t>(glyphs.size());
  const std::int32_t typingFrames = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 1, n));
  std::int64_t shown = 0;
  for (std::int32_t i = 1; i <= typingFrames; ++i) {
    // All characters by the last typing frame, evenly before.
    const std::int64_t due = (count * i + typingFrames - 1) / typingFrames;
    for (; shown < due; ++shown) {
      const Glyph& glyph = glyphs[static_cast<std::size_t>(shown)];
      swf::TFlashPlaceObject& placement = sprite.PlaceObject(glyph.text, static_cast<std::uint16_t>(shown + 1));
      placement.PlaceTag().GetMatrix().SetTranslate(glyph.x, glyph.y);
    }
    if (i < typingFrames) sprite.ShowFrame(1);
  }
  HoldAndStop(sprite, typingFrames - 1, n);
  return sprite;
}

namespace {

constexpr std::array<TCaptionEffectEntry, 4> kCaptionEffects{{
    {u"Fade", u"Fade", &FadeCaption},
    {u"Fly In", u"Fly In", &FlyInCaption},
    {u"Zoom In", u"Zoom In", &ZoomInCaption},
    {u"Typewriter", u"Typewriter", &TypewriterCaption},
}};

}  // namespace

std::span<const TCaptionEffectEntry> CaptionEffectTable() noexcept { return kCaptionEffects; }

const TCaptionEffectEntry* FindCaptionEffect(std::u16string_view name) noexcept {
  for (const TCaptionEffectEntry& entry : kCaptionEffects) {
    if (entry.Name == name) return &entry;
  }
  return nullptr;
}

}  // namespace glyphra
