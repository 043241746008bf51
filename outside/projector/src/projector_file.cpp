/*
 * Finds and reads the movie at the end of a projector file by walking backwards from the file's
 * end. ReadAppendedMovie opens the file and gives ReadLayout a reader; ReadLayout has BlockBefore
 * decode the last trailer, then the one in front of the movie. The movie's bytes are read only
 * once both blocks fit the file exactly.
 */
#include "projector_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace projector {
namespace {

constexpr char kMarker[4] = {'T', 'V', 'R', 'F'};
// A movie the player can take: its header's signature.
bool IsMovieSignature(std::span<const std::uint8_t> head) {
  return head.size() >= 3 && (head[0] == 'F' || head[0] == 'C' || head[0] == 'Z') && head[1] == 'W' && head[2] == 'S';
}

// Owns the descriptor and closes it on every return path; copying is deleted so that it is closed
// only once.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// pread may deliver less than asked, so it is repeated until the span is full. End of file before
// that counts as failure.
bool ReadFully(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<BlockSpan> BlockBefore(std::span<const std::uint8_t, kTrailerSize> trailer, std::uint64_t end) {
  if (end < kTrailerSize || std::memcmp(trailer.data() + 4, kMarker, 4) != 0) return std::nullopt;
  const std::uint32_t value = static_cast<std::uint32_t>(trailer[0]) | (static_cast<std::uint32_t>(trailer[1]) << 8) |
                              (static_cast<std::uint32_t>(trailer[2]) << 16) | (static_cast<std::uint32_t>(trailer[3]) << 24);
  // The stored value includes 4 extra, so a smaller one would wrap around in the subtraction
  // below.
  if (value < 4) return std::nullopt;
  const std::uint64_t size = value - 4u;
  const std::uint64_t dataEnd = end - kTrailerSize;
  if (size > dataEnd) return std::nullopt;
  // With a 300-byte program and a 12-byte movie the file has 328 bytes: the value 16 gives size
  // 12, dataEnd 320 and offset 308.
  return BlockSpan{dataEnd - size, size};
}

std::optional<ProjectorLayout> ReadLayout(std::uint64_t fileSize,
                                          const std::function<bool(std::uint64_t, std::span<std::uint8_t>)>& readAt) {
  std::array<std::uint8_t, kTrailerSize> trailer{};
  if (fileSize < 2 * kTrailerSize || !readAt(fileSize - kTrailerSize, trailer)) return std::nullopt;
  const std::optional<BlockSpan> movie = BlockBefore(trailer, fileSize);
  // The offset is checked first because the unsigned subtraction would wrap when no trailer fits
  // before the movie. The buffer is reused for the program's trailer.
  if (!movie || movie->offset < kTrailerSize || !readAt(movie->offset - kTrailerSize, trailer)) return std::nullopt;
  const std::optional<BlockSpan> program = BlockBefore(trailer, movie->offset);
  // The program block starts the file: nothing stands before it or between the blocks.
  if (!program || program->offset != 0) return std::nullopt;
  return ProjectorLayout{*program, *movie};
}

std::optional<std::vector<std::uint8_t>> ReadAppendedMovie(const std::filesystem::path& file, std::string& error) {
  const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status{};
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
    error = "cannot read " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const auto readAt = [&](std::uint64_t offset, std::span<std::uint8_t> bytes) { return ReadFully(fd.get(), offset, bytes); };
  const std::optional<ProjectorLayout> layout = ReadLayout(static_cast<std::uint64_t>(status.st_size), readAt);
  if (!layout) {
    error = "no movie is appended to " + file.string() + " (its trailer is missing or damaged)";
    return std::nullopt;
  }
  // The size is already known to lie within the file, so a damaged trailer cannot ask for a huge
  // allocation.
  std::vector<std::uint8_t> movie(layout->movie.size);
  // An empty movie block reads successfully but fails the signature check.
  if (!readAt(layout->movie.offset, movie) || !IsMovieSignature(movie)) {
    error = "the movie appended to " + file.string() + " is damaged";
    return std::nullopt;
  }
  return movie;
}

}  // namespace projector
