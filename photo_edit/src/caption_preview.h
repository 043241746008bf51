#pragma once
// The caption preview movie: the chosen text effect playing on the word "Sample", written by
// the export library into "tmpGlyphra.swf" in the temporary folder "TVRtmp".

#include <filesystem>

#include "text_effect_model.h"

namespace pavenna {

// The preview file's path (the folder is made when missing; throws when it cannot be).
std::filesystem::path CaptionPreviewPath();

// Writes the preview movie of width x height pixels to file. False when it could not be written.
bool WriteCaptionPreview(const std::filesystem::path& file, int width, int height, const CaptionPreview& preview);

}  // namespace pavenna
