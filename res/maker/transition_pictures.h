#pragma once
// The two sample pictures of the transition preview: the picture a transition leaves (a large 1)
// and the one it leads into (a large 2), each in two colours.

#include <filesystem>

#include "image/picture.h"

namespace res_maker {

// A picture of size filled with background, with the digit ('1' or '2') drawn in ink.
imaging::Picture DrawDigitPicture(char digit, imaging::Size size, imaging::Colour background, imaging::Colour ink);

// Writes "TransPrev.jpg" and "TransNext.jpg" (640 x 480) into folder; false when one cannot be
// written.
bool WriteTransitionPictures(const std::filesystem::path& folder);

}  // namespace res_maker
