#pragma once
// The work behind ExportToScreenSaver, with the carrier of the saver and installer programs
// passed in (the library's own file in use, any image in tests).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/resources.h"

namespace screensaver {

// A movie opened and locked by the caller: its path (deleted on success) and its bytes.
struct MovieFile {
  std::filesystem::path path;
  platform::FileRange bytes;
};

// Checks the mode and the name, opens and locks the movie, then ExportMovie. An SSE_ result.
std::int32_t ExportToScreenSaverFrom(const platform::ResourceImage& carrier, const std::filesystem::path& movie,
                                     std::int32_t mode, std::string_view name, const std::filesystem::path& folder);

// Writes the saver (the carried saver program with the movie as its SWF 103) straight into its
// target: the ScreenSavers folder, then registered (SSM_INSTALL), or inside the installer
// package (SSM_PACKAGE). The movie is streamed, never held whole, and no temporary saver is made.
// On success the movie is deleted (unless the output now lies at its path); on any failure it is
// kept. An SSE_ result.
std::int32_t ExportMovie(const platform::ResourceImage& carrier, const MovieFile& movie, std::int32_t mode,
                         std::string_view name, const std::filesystem::path& folder);

}  // namespace screensaver
