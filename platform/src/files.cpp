#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/folders.h"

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
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  struct stat info{};
  if (::fstat(fd.Get(), &info) != 0) throw std::system_error(errno, std::generic_category(), "cannot inspect " + path.string());
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) throw std::length_error("file too large: " + path.string());
  std::vector<std::byte> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::byte chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) throw std::length_error("file too large: " + path.string());
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

SaveFile::SaveFile(fs::path target, Sync sync) : target_(std::move(target)), sync_(sync) {
  fs::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  temporary_ = CreateUniqueFile(folder, "." + target_.filename().string() + ".", ".part");
  fd_.Reset(::open(temporary_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd_.Valid()) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throw std::system_error(error, std::generic_category(), "cannot open " + temporary_.string());
  }
}

SaveFile::~SaveFile() {
  if (!committed_) {
    fd_.Reset();
    ::unlink(temporary_.c_str());
  }
}

bool SaveFile::Write(std::span<const std::byte> bytes) noexcept {
  if (failed_ || committed_) return false;
  if (!WriteAll(fd_.Get(), bytes)) {
    failed_ = true;
    return false;
  }
  written_ += bytes.size();
  return true;
}

bool SaveFile::WriteAt(std::uint64_t offset, std::span<const std::byte> bytes) noexcept {
  if (failed_ || committed_ || offset > written_ || bytes.size() > written_ - offset) {
    failed_ = true;
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_.Get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

SaveFile::CopyResult SaveFile::CopyFrom(int sourceFd, std::uint64_t offset, std::uint64_t size) noexcept {
  if (failed_ || committed_) return CopyResult::WriteFailed;
  const CopyResult result = CopyRange(sourceFd, offset, size, fd_.Get(), written_);
  if (result != CopyResult::Done) failed_ = true;
  return result;
}

bool SaveFile::Commit() noexcept {
  if (failed_ || committed_) return false;
  // Keep the permissions of the file being replaced (a new file gets the usual 0644), unless the
  // caller chose a mode.
  struct stat previous{};
  const mode_t mode = mode_ ? static_cast<mode_t>(*mode_ & 07777)
                      : ::stat(target_.c_str(), &previous) == 0 ? (previous.st_mode & 07777)
                                                                : 0644;
  if (::fchmod(fd_.Get(), mode) != 0 || (sync_ == Sync::Yes && ::fsync(fd_.Get()) != 0)) {
    failed_ = true;
    return false;
  }
  if (::close(fd_.Release()) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    failed_ = true;
    return false;
  }
  committed_ = true;
  return true;
}

bool WriteFileAtomically(const fs::path& target, std::span<const std::byte> bytes) noexcept {
  try {
    SaveFile file(target);
    return file.Write(bytes) && file.Commit();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace platform
