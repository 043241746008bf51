#pragma once
// Loading a photo at a working size: the panel works on at most 720 x 540, the caption and
// narration dialogs show at most 320 x 240; a larger photo is shrunk keeping its aspect.

#include <filesystem>
#include <string>

#include "edit_cache.h"
#include "edit_history.h"

class BaseElement;

namespace pavenna {

// The size a width x height picture is shrunk to so that it fits maxWidth x maxHeight (by the
// ratio of the box, as the panel and the dialogs do); the size itself when it fits.
imaging::Size FittedWorkSize(int width, int height, int maxWidth, int maxHeight);

// The photo file loaded and shrunk to fit. Empty, with *error saying why, when it cannot be
// loaded (error may be null).
Picture LoadWorkPicture(const std::filesystem::path& photo, int maxWidth, int maxHeight, std::string* error);

// The picture the caption dialog shows of an element, at most 320 x 240: the panel's edit cache
// when it holds one, else the photo with the element's filters applied through filters (null:
// no filters, as the narration dialog shows it). Empty when the photo cannot be loaded.
Picture DialogPicture(BaseElement* element, EditCache* cache, const TImageFilter* filters);

}  // namespace pavenna
