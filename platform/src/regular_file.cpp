/*
 * Opens a file for reading and refuses anything but a regular file, with an error code of its own
 * category.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

class FileErrors final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int) const override { return "not a regular file"; }
};

}  // namespace

std::error_code NotRegularFileError() noexcept {
  // Error codes compare their categories by address, so there must be a single instance. The value
  // 1 matters as well: an error_code of 0 would test as no error.
  static const FileErrors category;
  return {1, category};
}

UniqueFd OpenRegularFile(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a named pipe without writer from holding the open; it is refused just below.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) throw std::system_error(errno, std::generic_category(), path.string());
  struct stat info{};
  // Asks the open descriptor and not the path, so the file checked is the file returned even if
  // the path changes meanwhile.
  if (::fstat(fd.Get(), &info) != 0) throw std::system_error(errno, std::generic_category(), path.string());
  if (!S_ISREG(info.st_mode)) throw std::system_error(NotRegularFileError(), path.string());
  // The flag was needed for the open alone; callers get a descriptor in the usual blocking mode.
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), path.string());
  }
  return fd;
}

}  // namespace platform
