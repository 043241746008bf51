#include "saver_export.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "drapix/drapix.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "saver_names.h"
#include "xscreensaver_registration.h"

namespace screensaver {
namespace fs = std::filesystem;
using platform::ResourceError;
using platform::ResourceImage;
using platform::SaveFile;

namespace {

// A file removed when the object goes.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { ::unlink(path_.c_str()); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Opens a whole file for reading as a range; the descriptor closes with the object.
struct OpenedFile {
  platform::UniqueFd fd;
  platform::FileRange range;

  static std::optional<OpenedFile> Open(const fs::path& path) {
    OpenedFile file{platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), {}};
    struct stat info{};
    if (!file.fd.Valid() || ::fstat(file.fd.Get(), &info) != 0) return std::nullopt;
    file.range = {file.fd.Get(), 0, static_cast<std::uint64_t>(info.st_size)};
    return file;
  }
};

// The installed saver: a copy of the temporary one in the ScreenSavers folder, registered.
std::int32_t Install(const fs::path& saver, std::string_view name) {
  fs::path target;
  std::optional<SaveFile> out;
  try {
    target = platform::ScreenSaverDir() / name;
    out.emplace(target, SaveFile::Sync::No);
  } catch (const std::exception&) {
    return SSE_INSTALL;
  }
  const auto source = OpenedFile::Open(saver);
  if (!source) return SSE_SCR_READ;
  out->SetMode(kProgramMode);
  switch (out->CopyFrom(source->range.fd, 0, source->range.size)) {
    case SaveFile::CopyResult::Done:
      break;
    case SaveFile::CopyResult::SourceFailed:
      return SSE_SCR_READ;
    case SaveFile::CopyResult::WriteFailed:
      return SSE_INSTALL;
  }
  if (!out->Commit()) return SSE_INSTALL;
  try {
    RegisterSaver(XScreenSaverFiles::ForUser(), fs::path(name).stem().string(), target);
  } catch (const std::exception&) {
    return SSE_REGISTER;
  }
  return SSE_OK;
}

// The package: the installer program with the saver as its SCR 101.
std::int32_t Package(const ResourceImage& carrier, const fs::path& saver, const fs::path& target) {
  const auto source = OpenedFile::Open(saver);
  if (!source) return SSE_SCR_READ;
  try {
    SaveFile out(target, SaveFile::Sync::No);
    out.SetMode(kProgramMode);
    platform::ResourceWriter writer(carrier.Nested(carrier.Get(kInstallerProgram)));
    writer.Set(kSaverProgram, source->range);
    writer.WriteTo(out);
    return out.Commit() ? SSE_OK : SSE_PKG_WRITE;
  } catch (const ResourceError& error) {
    const bool saverUnread = error.GetKind() == ResourceError::Kind::ReadFailed && error.Key() == kSaverProgram;
    return saverUnread ? SSE_SCR_READ : SSE_PKG_WRITE;
  } catch (const std::exception&) {
    return SSE_PKG_WRITE;
  }
}

}  // namespace

void WriteSaver(const ResourceImage& carrier, const platform::FileRange& movie, SaveFile& out) {
  platform::ResourceWriter writer(carrier.Nested(carrier.Get(kSaverProgram)));
  writer.Set(kMovie, movie);
  writer.WriteTo(out);
}

std::int32_t ExportMovie(const ResourceImage& carrier, const MovieFile& movie, std::int32_t mode, std::string_view name,
                         const fs::path& folder) {
  std::optional<TemporaryFile> saver;
  try {
    saver.emplace(platform::CreateUniqueFile(platform::PrivateTempDir(), "saver-", ".scr"));
    SaveFile out(saver->Path(), SaveFile::Sync::No);
    out.SetMode(kProgramMode);
    WriteSaver(carrier, movie.bytes, out);
    if (!out.Commit()) return SSE_SCR_WRITE;
  } catch (const ResourceError& error) {
    const bool movieUnread = error.GetKind() == ResourceError::Kind::ReadFailed && error.Key() == kMovie;
    return movieUnread ? SSE_SWF_READ : SSE_SCR_WRITE;
  } catch (const std::exception&) {
    return SSE_SCR_WRITE;
  }

  const std::int32_t result =
      mode == SSM_INSTALL ? Install(saver->Path(), name) : Package(carrier, saver->Path(), folder / name);
  if (result == SSE_OK) ::unlink(movie.path.c_str());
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
