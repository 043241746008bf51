// The exports that preview a theme page with given texts and one animated caption.

#include <algorithm>

#include "bildex/bildex.h"
#include "glyphra/glyphra.h"
#include "platform/text.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/swf_tools.h"
#include "title_pages.h"

namespace {

constexpr float kPreviewFrameRate = 15;

// Catches every exception, since the exported functions report failure by their result alone. A
// null path answers false before any file is touched.
bool PreviewPage(const char16_t* pageFile, const char16_t* outFile, const bildex::PageTexts& texts) noexcept {
  if (!pageFile || !outFile) return false;
  try {
    bildex::CopyPage(platform::ToUtf8(platform::View16(pageFile)), platform::ToUtf8(platform::View16(outFile)), texts);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

namespace bildex {

// Where the caption of tw x th pixels stands centred in width x height: each half cut toward zero.
std::pair<int, int> FunnyTextOrigin(int width, int height, int tw, int th) {
  // A caption larger than the area gets a negative origin and sticks out on both sides: width 100
  // and tw 131 give -31 / 2 = -15.
  return {(width - tw) / 2, (height - th) / 2};
}

}  // namespace bildex

extern "C" {

bool PreviewPreludePage(const char16_t* pageFile, const char16_t* outFile, PreludeData data) {
  return PreviewPage(pageFile, outFile, bildex::PreludeTexts(data));
}

bool PreviewEndTitlePage(const char16_t* pageFile, const char16_t* outFile, EndTitleData data) {
  return PreviewPage(pageFile, outFile, bildex::EndTitleTexts(data));
}

// Measures the text, lets the effect build its clip in a new movie, centres the clip and adds a
// script that repeats it. The file is written only after all of this has succeeded.
bool PreviewFunnyText(const char16_t* outFile, std::int32_t width, std::int32_t height, tagFTxtEffect effect) {
  if (!outFile || width < 1 || height < 1) return false;
  try {
    swf::TFlashMovie movie(0, 0, swf::ToTwips(width), swf::ToTwips(height), kPreviewFrameRate, false);
    movie.SetUsePixels(true);
    movie.SetCompressed(false);
    movie.GetBackgroundColor().SetRGB({255, 255, 255});
    movie.SetVersion(6);
    swf::TFlashFont& font = movie.AddFont();
    // A null or empty font name falls back to Arial.
    font.Name = effect.FontName && effect.FontName[0] ? platform::ToUtf8(platform::View16(effect.FontName)) : "Arial";
    font.SetSize(effect.FontSize);
    const fonts::TextSize extent = font.GetTextExtentW(platform::View16(effect.Text));
    // effect was passed by value, so these assignments do not reach the caller's structure.
    effect.Movie = &movie;
    effect.AreaWidth = width;
    effect.AreaHeight = height;
    const std::u16string name(platform::ArrayText(effect.EffectName));
    swf::TFlashSprite* visual = nullptr;
    // An effect that builds nothing fails the preview: no movie without its caption is written.
    if (DoFTxtEffect(name.c_str(), effect, &visual) != GLYPHRA_DONE || !visual) return false;
    // The extent is in twips, 20 to a pixel, while the area is in pixels.
    const auto [x, y] = bildex::FunnyTextOrigin(width, height, extent.Width / 20, extent.Height / 20);
    swf::TFlashPlaceObject& place = movie.PlaceObject(visual, 1);
    place.SetTranslate(x, y);
    place.SetName("FunnyText");
    // Gives the main timeline as many frames as the clip, and at least one for a clip that counts
    // none.
    movie.ShowFrame(std::max<std::uint16_t>(1, visual->GetFrameCount()));
    swf::TFlashActionScript& script = movie.GetFrameActions();
    // For a clip of 30 frames this script lies on frame 31: it sends the main timeline back to
    // frame 1, then starts the caption again if it had stopped. The path depends on the name given
    // at placement.
    script.GotoAndPlay(1);
    script.SetTarget("_root.FunnyText");
    script.Play();
    movie.ShowFrame();
    movie.BuildBody();
    movie.SaveToFile(platform::ToUtf8(platform::View16(outFile)));
    return true;
  } catch (...) {
    return false;
  }
}

}  // extern "C"
