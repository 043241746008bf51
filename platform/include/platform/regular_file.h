#pragma once
// Opening outside files for reading: without blocking, and regular files only. A named pipe would
// hold open() until a writer comes, a device such as /dev/zero never ends, and a directory is no
// file; each is refused at once with a clear error instead.

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace platform {

// The error of a path that names something other than a regular file (a pipe, a device, a
// directory, a socket); its message is "not a regular file".
std::error_code NotRegularFileError() noexcept;

// Opens an existing regular file for reading; reads from it block as usual. Throws
// std::system_error whose text names the path: the errno of open() (missing, no permission, a
// link loop, ...) or NotRegularFileError().
UniqueFd OpenRegularFile(const std::filesystem::path& path);

}  // namespace platform
