/*
 * Serves positioned reads from a file or from a block of memory, and builds the errors that media
 * readers report. A read takes its own offset and returns the number of bytes copied, so a count
 * below the one requested means the end was reached, while a failing system call throws. The
 * file's size is taken once at opening and bounds each later read.
 */
#include "swf/media_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/regular_file.h"
#include "swf/media_error.h"

namespace swf {

namespace {

std::string WithOffset(const std::string& message, std::uint64_t offset) {
  return message + " (at byte " + std::to_string(offset) + ")";
}

[[noreturn]] void ThrowFileError(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " \"" + path.string() + "\"");
}

}  // namespace

MediaError::MediaError(const std::string& message) : std::runtime_error(message), message_(message) {}

MediaError::MediaError(const std::string& message, std::uint64_t offset)
    : std::runtime_error(WithOffset(message, offset)), message_(message), offset_(offset) {}

// Starts from message_, which lacks the offset suffix, so the suffix appears once and last: "bad
// size" at 12 becomes "a.wav: bad size (at byte 12)".
MediaError MediaError::WithContext(const std::string& context) const {
  const std::string message = context + ": " + message_;
  return offset_ ? MediaError(message, *offset_) : MediaError(message);
}

MediaFileInput::MediaFileInput(const std::filesystem::path& path) : path_(path) {
  try {
    fd_ = platform::OpenRegularFile(path);
  } catch (const std::system_error& error) {
    throw std::system_error(error.code(), "cannot open \"" + path.string() + "\"");
  }
  struct stat status {};
  if (::fstat(fd_.Get(), &status) != 0) ThrowFileError(errno, "cannot read", path);
  size_ = static_cast<std::uint64_t>(status.st_size);
}

// The first check keeps size_ - offset from wrapping. pread may deliver less than asked or be
// interrupted by a signal, hence the loop.
std::size_t MediaFileInput::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset >= size_) return 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
  std::size_t done = 0;
  while (done < wanted) {
    const ssize_t n = ::pread(fd_.Get(), out.data() + done, wanted - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, "cannot read", path_);
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t MediaMemoryInput::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
  // memcpy must not be given a null pointer, even for 0 bytes.
  if (n > 0) std::memcpy(out.data(), bytes_.data() + offset, n);
  return n;
}

}  // namespace swf
