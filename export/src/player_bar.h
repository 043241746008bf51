#pragma once
// The player control bar of the final movie: the draggable panel "tavGuide" (previous, pause or
// play, next, stop, the photo counter "ftSwf" and a close button), the guide button "GuideZoom"
// that brings the closed panel back, and the music switch "tavAudio". Built from the pictures of
// the resource folder and button scripts that drive the picture movie, the caption movie, the
// background music and the start-frame table.

#include "flash_job.h"

namespace swf {
class TFlashMovie;
}

namespace bildex {

// The two forms differ in the paths of the picture and caption movies and in the frame numbers
// where the main part of the final movie begins.
enum class BarForm { Plain, Template };

// Adds the bar to the final movie at the frame being built. On a picture that cannot be loaded
// it reports the failure and answers false.
bool AddPlayerBar(TFlash& job, swf::TFlashMovie& movie, BarForm form);

}  // namespace bildex
