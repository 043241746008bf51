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

// Writes a saver: the saver program carried in carrier with the movie as its SWF 103. Throws
// platform::ResourceError (ReadFailed with the movie's key when the movie ends early).
void WriteSaver(const platform::ResourceImage& carrier, const platform::FileRange& movie, platform::SaveFile& out);

// Checks the mode and the name, opens and locks the movie, then ExportMovie. An SSE_ result.
std::int32_t ExportToScreenSaverFrom(const platform::ResourceImage& carrier, const std::filesystem::path& movie,
                                     std::int32_t mode, std::string_view name, const std::filesystem::path& folder);

// Makes the saver in the private temporary folder, then installs or packages it. On success the
// movie is deleted; on any failure it is kept and the temporary saver removed. An SSE_ result.
std::int32_t ExportMovie(const platform::ResourceImage& carrier, const MovieFile& movie, std::int32_t mode,
                         std::string_view name, const std::filesystem::path& folder);

}  // namespace screensaver
