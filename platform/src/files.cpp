#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "platform/regular_file.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// Copies size bytes from source at offset to the end of target (whose file position is its end),
// adding what was copied to written. The kernel copies where it can; any error there is retried
// through memory, which tells a failed read from a failed write.
SaveFile::CopyResult CopyRange(int source, std::uint64_t offset, std::uint64_t size, int target,
                               std::uint64_t& written) noexcept {
  using Result = SaveFile::CopyResult;
  auto in = static_cast<off_t>(offset);
  while (size > 0) {
    const ssize_t n = ::copy_file_range(source, &in, target, nullptr, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return Result::SourceFailed;  // the source ended early
    if (n < 0) break;
    size -= static_cast<std::uint64_t>(n);
    written += static_cast<std::uint64_t>(n);
  }
  if (size == 0) return Result::Done;

  constexpr std::size_t kChunk = 1 << 20;
  std::vector<std::byte> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)));
  } catch (const std::bad_alloc&) {
    return Result::WriteFailed;
  }
  while (size > 0) {
    const ssize_t n = ::pread(source, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size())), in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Result::SourceFailed;
    if (!WriteAll(target, std::span(buffer.data(), static_cast<std::size_t>(n)))) return Result::WriteFailed;
    in += n;
    size -= static_cast<std::uint64_t>(n);
    written += static_cast<std::uint64_t>(n);
  }
  return Result::Done;
}

// Links followed at most before a target counts as a loop, as the kernel does.
constexpr int kMostLinks = 40;

// The file a path leads to through its symbolic links (the path itself when it is none, or when
// nothing exists there yet). Throws std::system_error for a loop or an unreadable link.
fs::path FollowLinks(fs::path path) {
  for (int links = 0;; ++links) {
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (links == kMostLinks) throw std::system_error(ELOOP, std::generic_category(), path.string());
    std::error_code error;
    const fs::path next = fs::read_symlink(path, error);
    if (error) throw std::system_error(error, path.string());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// The folder a file is in ("." for a bare name).
fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The prefix of the part files of a target: ".NAME.", with NAME cut short where the whole
// part-file name would pass the 255 bytes a file name may have, so that every legal target has a
// part file.
std::string PartPrefix(const fs::path& file) {
  constexpr std::size_t kMostNameBytes = 255;
  constexpr std::size_t kAdded = 2 + kUniqueNameLetters + std::string_view(".part").size();  // the dots, letters, suffix
  const std::string name = file.filename().string();
  return "." + name.substr(0, kMostNameBytes - kAdded) + ".";
}

// Removes the part files of earlier saves of the same file that no save holds any more (a save
// in progress keeps a lock on its part file).
void RemoveStaleParts(const fs::path& folder, const std::string& prefix) noexcept {
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) return;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(prefix) || !name.ends_with(".part") || name.size() <= prefix.size() + 5) continue;
    const fs::path part = folder / name;
    UniqueFd fd(::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Valid() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) ::unlink(part.c_str());
  }
  ::closedir(directory);
}

// Whether the kernel can link an unnamed file in through /proc (O_TMPFILE files need it).
bool CanLinkUnnamedFiles() noexcept {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

UniqueFd::~UniqueFd() { Reset(); }

int UniqueFd::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::optional<UniqueFd> TakeFileLock(const fs::path& path, std::chrono::milliseconds timeout) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.Valid()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool WriteAll(int fd, std::span<const std::byte> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

std::vector<std::byte> ReadFileBytes(const fs::path& path, std::uint64_t maxBytes) {
  const UniqueFd fd = OpenRegularFile(path);
  return ReadFileBytes(fd.Get(), path, maxBytes);
}

std::vector<std::byte> ReadFileBytes(int fd, const fs::path& path, std::uint64_t maxBytes) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), "cannot inspect " + path.string());
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) throw std::length_error("file too large: " + path.string());
  // One read into the final buffer; a file that grew meanwhile is read on in blocks.
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() >= maxBytes) {
        std::byte probe;
        const ssize_t more = ::pread(fd, &probe, 1, static_cast<off_t>(done));
        if (more > 0) throw std::length_error("file too large: " + path.string());
        break;
      }
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, bytes.size() + 65536)));
    }
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

SaveFile::SaveFile(fs::path target, Sync sync) : target_(std::move(target)), file_(FollowLinks(target_)), sync_(sync) {
  struct stat existing{};
  if (::stat(file_.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) throw std::system_error(NotRegularFileError(), target_.string());
    // A file the user made read-only keeps its content, whoever saves.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file_.c_str(), W_OK) != 0) {
      throw std::system_error(EACCES, std::generic_category(), "cannot write " + target_.string());
    }
  }
  const fs::path folder = FolderOf(file_);
  RemoveStaleParts(folder, PartPrefix(file_));
  if (CanLinkUnnamedFiles()) {
    fd_.Reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!fd_.Valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      throw std::system_error(errno, std::generic_category(), "cannot write " + target_.string());
    }
  }
  if (!fd_.Valid()) {
    temporary_ = CreateUniqueFile(folder, PartPrefix(file_), ".part");
    fd_.Reset(::open(temporary_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!fd_.Valid()) {
      const int error = errno;
      ::unlink(temporary_.c_str());
      throw std::system_error(error, std::generic_category(), "cannot open " + temporary_.string());
    }
  }
  // The lock tells other saves that this part file is in use until it is renamed or dropped.
  ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
}

SaveFile::~SaveFile() {
  if (!committed_) {
    fd_.Reset();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }
}

bool SaveFile::Fail(int error) noexcept {
  if (!error_) error_ = std::error_code(error, std::generic_category());
  return false;
}

bool SaveFile::Write(std::span<const std::byte> bytes) noexcept {
  if (error_ || committed_) return false;
  if (!WriteAll(fd_.Get(), bytes)) return Fail(errno);
  written_ += bytes.size();
  return true;
}

bool SaveFile::WriteAt(std::uint64_t offset, std::span<const std::byte> bytes) noexcept {
  if (error_ || committed_) return false;
  if (offset > written_ || bytes.size() > written_ - offset) return Fail(EINVAL);
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_.Get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Gives an unnamed file a part-file name beside the target, so that it can be renamed over it.
bool SaveFile::LinkInPlace() noexcept {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(fd_.Get());
  const fs::path folder = FolderOf(file_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path name;
    try {
      // A unique name: made (and removed again) by the same generator the part files use.
      name = CreateUniqueFile(folder, PartPrefix(file_), ".part");
    } catch (const std::system_error& e) {
      return Fail(e.code().value());
    }
    ::unlink(name.c_str());
    if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = name;
      return true;
    }
    if (errno != EEXIST) return Fail(errno);
  }
  return Fail(EEXIST);
}

SaveFile::CopyResult SaveFile::CopyFrom(int sourceFd, std::uint64_t offset, std::uint64_t size) noexcept {
  if (error_ || committed_) return CopyResult::WriteFailed;
  const CopyResult result = CopyRange(sourceFd, offset, size, fd_.Get(), written_);
  if (result == CopyResult::SourceFailed) Fail(EIO);
  if (result == CopyResult::WriteFailed) Fail(errno != 0 ? errno : EIO);
  return result;
}

bool SaveFile::Commit() noexcept {
  if (error_ || committed_) return false;
  // Keep the permissions of the file being replaced (a new file gets the usual 0644), unless the
  // caller chose a mode.
  struct stat previous{};
  const mode_t mode = mode_ ? static_cast<mode_t>(*mode_ & 07777)
                      : ::stat(file_.c_str(), &previous) == 0 ? (previous.st_mode & 07777)
                                                              : 0644;
  if (::fchmod(fd_.Get(), mode) != 0) return Fail(errno);
  if (sync_ == Sync::Yes && ::fsync(fd_.Get()) != 0) return Fail(errno);
  if (temporary_.empty() && !LinkInPlace()) return false;
  // The descriptor stays open (and the part file locked) until the rename is done.
  if (::rename(temporary_.c_str(), file_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return Fail(error);
  }
  committed_ = true;
  fd_.Reset();
  // The rename reaches the disk with the folder: without this, a power loss may bring back the
  // old file, or none. The new content is in place either way, so a failure here is not reported.
  if (sync_ == Sync::Yes) {
    const UniqueFd folder(::open(FolderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) ::fsync(folder.Get());
  }
  return true;
}

bool WriteFileAtomically(const fs::path& target, std::span<const std::byte> bytes, std::error_code* error) noexcept {
  try {
    SaveFile file(target);
    if (file.Write(bytes) && file.Commit()) return true;
    if (error) *error = file.Error();
  } catch (const std::system_error& e) {
    if (error) *error = e.code();
  } catch (const std::exception&) {
    if (error) *error = std::make_error_code(std::errc::not_enough_memory);
  }
  return false;
}

}  // namespace platform
