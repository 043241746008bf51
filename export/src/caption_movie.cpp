// Step 4: the caption movie "TVR_TmpTextF.swf": each photo's description, centred in the caption
// area line by line, faded in and out by Glyphra over the photo's whole length (its transition
// and the time it stands alone), so the caption movie runs in step with the picture movie.

#include <cstdlib>
#include <memory>

#include "description_lines.h"
#include "flash_job.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_text.h"
#include "swf/platform_font.h"
#include "swf/swf_tools.h"

namespace bildex {
namespace {

// Without a template the captions stand in a band this high at the movie's foot, in this font.
constexpr int kPlainBandHeight = 65;
constexpr int kPlainFontSize = 13;
constexpr char kPlainFontName[] = "Tomoha";
constexpr std::int32_t kPlainFontColor = 0xFFFFFF;

swf::TSWFRGBARec OpaqueColor(std::int32_t bgr) {
  const auto value = static_cast<std::uint32_t>(bgr);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
          255};
}

}  // namespace

// What every description of the caption movie is set in.
struct TFlash::CaptionStyle {
  swf::TFont font;
  swf::TSWFRGBARec color;
  int lineHeight = 0;  // pixels
  int areaWidth = 0;
  int areaHeight = 0;
};

bool TFlash::BuildCaptionMovie() {
  int failedFades = 0;
  std::unique_ptr<swf::TFlashMovie> movie = MakeCaptionMovie(failedFades);
  KeepCaptionMovie(std::move(movie), failedFades);
  return true;
}

void TFlash::KeepCaptionMovie(std::unique_ptr<swf::TFlashMovie> movie, int failedFades) {
  for (int i = 0; i < failedFades; ++i) LogText(u"FE_EFFECTHASERR", u"Fade");
  KeepTemporaryMovie("TVR_TmpTextF.swf", std::move(movie));
}

std::unique_ptr<swf::TFlashMovie> TFlash::MakeCaptionMovie(int& failedFades) const {
  CaptionStyle style;
  style.areaWidth = TextArea[2] - TextArea[0];
  style.areaHeight = TextArea[3] - TextArea[1];
  std::int32_t color = kPlainFontColor;
  if (HasTemplate) {
    style.font.Name = platform::ToUtf8(platform::ArrayText(Template.Param.FontName));
    style.font.SetSize(Template.Param.FontSize);
    color = Template.Param.FontColor;
  } else {
    style.font.Name = kPlainFontName;
    style.font.SetSize(kPlainFontSize);
    style.areaWidth = MovieWidth;
    style.areaHeight = kPlainBandHeight;
  }
  style.color = OpaqueColor(color & 0x00FFFFFF);  // colours read from a file carry 0xFF on top
  // The line height is the font's size at the screen's resolution.
  style.lineHeight = std::abs(style.font.Height);

  std::unique_ptr<swf::TFlashMovie> movie = NewMovie(style.areaWidth, style.areaHeight);
  failedFades = 0;
  for (int i = 0; i < static_cast<int>(Photos.size()); ++i) {
    if (!AddDescription(*movie, i, style)) ++failedFades;
  }
  movie->GetFrameActions().Stop();
  movie->ShowFrame();
  movie->BuildBody();
  return movie;
}

bool TFlash::AddDescription(swf::TFlashMovie& movie, int index, const CaptionStyle& style) const {
  const TImageLayerInfo& photo = Photos[index];
  const std::vector<std::u16string> lines = DescriptionLines(platform::ArrayText(photo.Description.text));
  const int lineCount = static_cast<int>(lines.size());
  const int x = platform::RoundToInt(style.areaWidth / 2.0);
  const int space = style.areaHeight - lineCount * style.lineHeight;
  int y = space >= 0 ? platform::RoundToInt(space / 2.0) - style.lineHeight : -style.lineHeight;

  swf::TFlashFont& font = movie.AddFontFromTFont(style.font, true);
  tagTxtEffect effect{};
  effect.Movie = &movie;
  for (int k = 0; k < lineCount; ++k) {
    y += style.lineHeight;
    effect.Lines[k] = &movie.AddTextW(lines[k] + u" ", style.color, &font, x, y, swf::kTextAlignCenter);
  }
  effect.LastLine = lineCount - 1;
  std::copy(TextArea.begin(), TextArea.end(), effect.TextArea);
  effect.Depth = photo.Depth;
  effect.FrameCount = FrameCount(photo.TransSeconds + photo.ShowSeconds);

  // The description's frames are made whatever the effect does, so later ones stay in step.
  const int endFrame = movie.FrameCount + effect.FrameCount;
  const bool faded = Effects().descriptionEffect(u"Fade", effect) == GLYPHRA_DONE;
  if (!faded) {
    for (int k = 0; k < lineCount; ++k) movie.RemoveObject(static_cast<std::uint16_t>(photo.Depth + k));
  }
  if (movie.FrameCount < endFrame) movie.ShowFrame(static_cast<std::uint16_t>(endFrame - movie.FrameCount));
  return faded;
}

}  // namespace bildex
