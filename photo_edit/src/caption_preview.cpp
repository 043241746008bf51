/*
 * Fills the export library's effect record from the chosen effect, font and colour, with a fixed
 * sample word and size, and has the library write the movie.
 */
#include "caption_preview.h"

#include "bildex/bildex.h"
#include "narration_files.h"
#include "platform/text.h"

namespace pavenna {

std::filesystem::path CaptionPreviewPath() { return NarrationTempFolder() / "tmpGlyphra.swf"; }

bool WriteCaptionPreview(const std::filesystem::path& file, int width, int height, const CaptionPreview& preview) {
  static constexpr char16_t kSample[] = u"Sample";
  tagFTxtEffect effect{};
  platform::CopyCut(preview.effect, effect.EffectName);
  effect.Number = 2;
  effect.FrameCount = 60;
  effect.Text = kSample;
  effect.X = 0;
  effect.Y = 0;
  effect.FontName = preview.fontName.c_str();
  // Masks off the top byte, so 0x020000E1 becomes 0x000000E1 and the signed field cannot turn
  // negative.
  effect.FontColor = static_cast<std::int32_t>(preview.colour & 0x00FFFFFFu);
  effect.FontSize = 18;
  return PreviewFunnyText(platform::ToUtf16(file.string()).c_str(), width, height, effect);
}

}  // namespace pavenna
