#pragma once
// The pictures of the final movie's buttons: the nine faces of the control bar (JPEG), the three
// replay button states and the two web-link button states (24-bit BMP: 151 x 16 and 180 x 17).

#include <filesystem>

namespace res_maker {

// Writes them into folder; false when one cannot be written.
bool WritePlayerPictures(const std::filesystem::path& folder);

}  // namespace res_maker
