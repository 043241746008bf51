#include "saver_export.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "drapix/drapix.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "saver_names.h"
#include "xscreensaver_registration.h"

namespace screensaver {
namespace fs = std::filesystem;
using platform::ResourceError;
using platform::ResourceImage;
using platform::ResourceWriter;
using platform::SaveFile;

namespace {

// What a failed write of the saver, or of the package around it, means for the caller. Failures
// of the target file itself give writeFailure.
std::int32_t ResultOf(const ResourceError& error, std::int32_t writeFailure) {
  if (error.GetKind() == ResourceError::Kind::ReadFailed && error.Key() == kMovie) return SSE_SWF_READ;
  if (error.GetKind() == ResourceError::Kind::WriteFailed) return writeFailure;
  // The saver program cannot be taken from the carrier: missing, damaged or unreadable.
  if (error.Key() == kSaverProgram) return SSE_SCR_WRITE;
  return writeFailure;
}

// Writes the image into a new file at target (mode 0755) and commits it; an SSE_ result.
std::int32_t WriteProgram(const ResourceWriter& image, const fs::path& target, std::int32_t writeFailure) {
  try {
    SaveFile out(target, SaveFile::Sync::No);
    out.SetMode(kProgramMode);
    image.WriteTo(out);
    return out.Commit() ? SSE_OK : writeFailure;
  } catch (const ResourceError& error) {
    return ResultOf(error, writeFailure);
  } catch (const std::exception&) {
    return writeFailure;
  }
}

std::int32_t Install(const ResourceWriter& saver, std::string_view name) {
  fs::path target;
  try {
    target = platform::ScreenSaverDir() / name;
  } catch (const std::exception&) {
    return SSE_INSTALL;
  }
  if (const std::int32_t result = WriteProgram(saver, target, SSE_INSTALL); result != SSE_OK) return result;
  try {
    RegisterSaver(XScreenSaverFiles::ForUser(), fs::path(name).stem().string(), target);
  } catch (const std::exception&) {
    return SSE_REGISTER;
  }
  return SSE_OK;
}

std::int32_t Package(const ResourceImage& carrier, const ResourceWriter& saver, const fs::path& target) {
  std::optional<ResourceWriter> package;
  try {
    package.emplace(carrier.Nested(carrier.Get(kInstallerProgram)));
  } catch (const ResourceError&) {
    return SSE_PKG_WRITE;
  }
  package->Set(kSaverProgram, saver);
  return WriteProgram(*package, target, SSE_PKG_WRITE);
}

// Deletes the movie's path only while it still names the movie read: when the movie lay at the
// output's own path, the output has taken its place there and must stay.
void RemoveMovie(const MovieFile& movie) {
  struct stat opened{}, named{};
  if (::fstat(movie.bytes.fd, &opened) != 0 || ::stat(movie.path.c_str(), &named) != 0) return;
  if (opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) ::unlink(movie.path.c_str());
}

}  // namespace

std::int32_t ExportMovie(const ResourceImage& carrier, const MovieFile& movie, std::int32_t mode, std::string_view name,
                         const fs::path& folder) {
  std::optional<ResourceWriter> saver;
  try {
    saver.emplace(carrier.Nested(carrier.Get(kSaverProgram)));
  } catch (const ResourceError&) {
    return SSE_SCR_WRITE;
  }
  saver->Set(kMovie, movie.bytes);
  const std::int32_t result = mode == SSM_INSTALL ? Install(*saver, name) : Package(carrier, *saver, folder / name);
  if (result == SSE_OK) RemoveMovie(movie);
  return result;
}

std::int32_t ExportToScreenSaverFrom(const ResourceImage& carrier, const fs::path& movie, std::int32_t mode,
                                     std::string_view name, const fs::path& folder) {
  if (mode != SSM_INSTALL && mode != SSM_PACKAGE) return SSE_MODE;
  if (!IsPlainFileName(name)) return SSE_NAME;
  // Read and write access and an exclusive lock, as the movie is deleted at the end.
  const platform::UniqueFd fd(::open(movie.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  struct stat info{};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    return SSE_SWF_OPEN;
  }
  return ExportMovie(carrier, {movie, {fd.Get(), 0, static_cast<std::uint64_t>(info.st_size)}}, mode, name, folder);
}

}  // namespace screensaver
