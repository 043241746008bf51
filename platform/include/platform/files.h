#pragma once
// File helpers: an owned descriptor, whole-file reads with a size cap, and SaveFile, which writes
// a file beside its target and renames it over the target only when everything was written.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// Owns a POSIX file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }
  int Release() noexcept;
  void Reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

// Opens the lock file at path (created with mode 0600 when missing; a symbolic link is refused)
// and takes an exclusive flock on it, waiting up to timeout while another holds it. None when the
// file cannot be opened or the lock is not had in time. The lock lasts while the descriptor is
// open.
std::optional<UniqueFd> TakeFileLock(const std::filesystem::path& path, std::chrono::milliseconds timeout);

// Writes all bytes, retrying after short writes and interruptions. False on an error (errno
// says which).
bool WriteAll(int fd, std::span<const std::byte> bytes) noexcept;
inline bool WriteAll(int fd, std::string_view bytes) noexcept {
  return WriteAll(fd, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Reads a whole regular file, opened without blocking (see OpenRegularFile). Throws
// std::system_error when it cannot be opened or read (a pipe, a device or a folder is refused at
// once) and std::length_error when it is larger than maxBytes.
std::vector<std::byte> ReadFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes);
// The same for a file already open (read from its start); path only names it in errors.
std::vector<std::byte> ReadFileBytes(int fd, const std::filesystem::path& path, std::uint64_t maxBytes);

// A file that replaces its target only on Commit(): the bytes go to a new temporary file in the
// target's folder, which is synced and renamed over the target. Destroying an uncommitted
// SaveFile drops the temporary file, so the previous target survives any failure.
//
// The temporary file has no name until the commit where the file system allows (O_TMPFILE), so a
// process killed while saving leaves nothing behind; elsewhere it is a hidden ".NAME.*.part"
// file, and the part files that a killed save of the same target left are removed by the next
// save. A target reached through symbolic links is the file they lead to: that file is replaced
// and the links stay. A target that exists read-only (no write permission bit, or not writable
// by this user) or that is not a regular file is refused, as a file that cannot be created is.
class SaveFile {
 public:
  // Whether Commit() syncs the bytes to disk before the rename (and the folder after it). Files
  // that hold the user's work are synced; large generated outputs that can be made again need not
  // be.
  enum class Sync { Yes, No };

  // Creates the temporary file; throws std::system_error (whose code tells why) when it cannot.
  explicit SaveFile(std::filesystem::path target, Sync sync = Sync::Yes);
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  ~SaveFile();

  // Appends bytes; false (and the file is doomed) on a write error.
  bool Write(std::span<const std::byte> bytes) noexcept;
  bool Write(std::string_view bytes) noexcept { return Write(std::as_bytes(std::span(bytes.data(), bytes.size()))); }
  // Overwrites bytes already written, at an offset from the start (for headers filled in once the
  // rest is known). False (and the file is doomed) when the range reaches past what was written
  // or on a write error.
  bool WriteAt(std::uint64_t offset, std::span<const std::byte> bytes) noexcept;
  // How a copy from another file ended.
  enum class CopyResult { Done, SourceFailed, WriteFailed };
  // Appends size bytes of another open file, read from offset (copied inside the kernel where it
  // can, without passing through memory). SourceFailed when the source cannot be read or ends
  // before size bytes, WriteFailed on a write error; either dooms the file. The source's own
  // file position is left alone.
  CopyResult CopyFrom(int sourceFd, std::uint64_t offset, std::uint64_t size) noexcept;
  // Gives the committed file this mode in place of the replaced file's (or 0644 for a new one).
  void SetMode(std::uint32_t mode) noexcept { mode_ = mode; }
  // Syncs and renames over the target. False when any write or the commit failed; the target is
  // then unchanged.
  bool Commit() noexcept;

  // The path as given, and the file that is replaced (the end of its symbolic links).
  const std::filesystem::path& Target() const noexcept { return target_; }
  const std::filesystem::path& ReplacedFile() const noexcept { return file_; }
  std::uint64_t BytesWritten() const noexcept { return written_; }
  // Why the first write or the commit failed (a full disk says so); empty when nothing failed.
  std::error_code Error() const noexcept { return error_; }

 private:
  bool Fail(int error) noexcept;
  bool LinkInPlace() noexcept;

  std::filesystem::path target_;
  std::filesystem::path file_;
  std::filesystem::path temporary_;  // empty while the file has no name
  UniqueFd fd_;
  Sync sync_;
  std::uint64_t written_ = 0;
  std::error_code error_;
  std::optional<std::uint32_t> mode_;
  bool committed_ = false;
};

// Writes bytes through a SaveFile. True when the target now holds exactly these bytes; otherwise
// error (when given) receives why.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes,
                         std::error_code* error = nullptr) noexcept;

}  // namespace platform
