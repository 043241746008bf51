// Step 4: the caption movie "TVR_TmpTextF.swf": each photo's description, centred in the caption
// area line by line, faded in and out by Glyphra over the photo's whole length (its transition
// and the time it stands alone), so the caption movie runs in step with the picture movie.

#include <cstdlib>
#include <memory>
#include <utility>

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

bool TFlash::BuildCaptionMovie() {
  int failedFades = 0;
  std::unique_ptr<swf::TFlashMovie> movie = CompleteCaptionMovie(std::exchange(captionDraft_, {}), failedFades);
  KeepCaptionMovie(std::move(movie), failedFades);
  return true;
}

void TFlash::KeepCaptionMovie(std::unique_ptr<swf::TFlashMovie> movie, int failedFades) {
  for (int i = 0; i < failedFades; ++i) LogText(u"FE_EFFECTHASERR", u"Fade");
  KeepTemporaryMovie("TVR_TmpTextF.swf", std::move(movie));
}

TFlash::CaptionStyle TFlash::MakeCaptionStyle() const {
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
  return style;
}

TFlash::CaptionDraft TFlash::StartCaptionMovie() const {
  CaptionDraft draft;
  draft.style = MakeCaptionStyle();
  draft.movie = NewMovie(draft.style.areaWidth, draft.style.areaHeight);
  return draft;
}

void TFlash::AddDescriptions(CaptionDraft& draft, int end) const {
  while (draft.nextPhoto < end) {
    if (!AddDescription(*draft.movie, draft.nextPhoto, draft.style)) ++draft.failedFades;
    ++draft.nextPhoto;
  }
}

std::unique_ptr<swf::TFlashMovie> TFlash::CompleteCaptionMovie(CaptionDraft draft, int& failedFades) const {
  if (!draft.movie) draft = StartCaptionMovie();
  AddDescriptions(draft, static_cast<int>(Photos.size()));
  failedFades = draft.failedFades;
  swf::TFlashMovie& movie = *draft.movie;
  movie.GetFrameActions().Stop();
  movie.ShowFrame();
  movie.BuildBody();
  return std::move(draft.movie);
}

void TFlash::DraftCaption(int index) {
  if (index != captionDraft_.nextPhoto) return;
  try {
    if (!captionDraft_.movie) captionDraft_ = StartCaptionMovie();
    AddDescriptions(captionDraft_, index + 1);
    // Each description has a font of its own, so what it added is final: its fonts' glyphs are
    // built and written now, while the photos are still being prepared.
    captionDraft_.movie->BuildBodySoFar();
  } catch (...) {
    captionDraft_ = {};
    captionDraft_.nextPhoto = -1;  // no further drafting
  }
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
