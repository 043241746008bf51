/*
 * Bytes go through one descriptor to a dot-named sibling of the target. Append writes at the
 * descriptor's own position and counts into size_, while Overwrite uses pwrite, which leaves that
 * position alone, so later appends still land at the end. Commit gives up the descriptor and must
 * come last.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/folders.h"

namespace sonerra {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
  std::filesystem::path folder = target_.parent_path();
  // A bare name such as "a.mp3" has an empty parent path, which stands for the current folder.
  if (folder.empty()) folder = ".";
  temporary_ = platform::CreateUniqueFile(folder, "." + target_.filename().string() + ".", ".part");
  fd_.Reset(::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd_.Valid()) {
    // Saved first because unlink may change errno.
    const int error = errno;
    ::unlink(temporary_.c_str());
    throw std::system_error(error, std::generic_category(), "cannot open " + temporary_.string());
  }
}

OutputFile::~OutputFile() {
  if (!committed_) {
    fd_.Reset();
    ::unlink(temporary_.c_str());
  }
}

void OutputFile::Append(std::span<const unsigned char> bytes) {
  if (!platform::WriteAll(fd_.Get(), std::as_bytes(bytes))) ThrowErrno("cannot write " + temporary_.string());
  size_ += bytes.size();
}

void OutputFile::Overwrite(std::uint64_t offset, std::span<const unsigned char> bytes) {
  // Comparing with the remaining room avoids a sum that could wrap: with size_ 100 and offset 90,
  // at most 10 bytes pass.
  if (offset > size_ || bytes.size() > size_ - offset) throw std::system_error(EINVAL, std::generic_category(), "overwrite past the end");
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_.Get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowErrno("cannot write " + temporary_.string());
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

void OutputFile::Commit() {
  struct stat previous{};
  // The mask drops the file type bits and keeps the permissions.
  const mode_t mode = ::stat(target_.c_str(), &previous) == 0 ? (previous.st_mode & 07777) : 0644;
  if (::fchmod(fd_.Get(), mode) != 0) ThrowErrno("cannot set the mode of " + temporary_.string());
  if (::close(fd_.Release()) != 0) ThrowErrno("cannot close " + temporary_.string());
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowErrno("cannot rename to " + target_.string());
  // Set only after the rename, so a failure in any step above leaves the destructor to remove the
  // temporary file.
  committed_ = true;
}

}  // namespace sonerra
