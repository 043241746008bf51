/*
 * Keeps a second update run out and moves the running program into a private copy of itself. The
 * first run takes a file lock, and RestartFromCopy passes the number of its locked descriptor to
 * the copy in an environment variable. In the copy, Acquire adopts that descriptor instead of
 * waiting for the lock, and RemoveRunningCopy deletes the copy's own file. The lock file and the
 * copies live in platform::PrivateTempDir, so both runs must resolve it to the same folder.
 */
#include "startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "platform/process.h"

namespace renovo {
namespace {

std::filesystem::path LockPath() { return platform::PrivateTempDir() / "QVUpdate.lock"; }

// The descriptor a first run handed over, when it is really the lock file's.
std::optional<platform::UniqueFd> HandedOverLock() {
  const char* text = std::getenv(kLockVariable);
  if (!text) return std::nullopt;
  // Parsed before unsetenv, which may invalidate text.
  const auto number = platform::ParseInt(text);
  ::unsetenv(kLockVariable);
  // Descriptors 0 to 2 are the standard streams; the upper bound keeps the cast to int in range.
  if (!number || *number < 3 || *number > 1 << 20) return std::nullopt;
  const int fd = static_cast<int>(*number);
  struct stat held {}, file {};
  // Device and inode together identify a file, so a number that is open on something else is
  // turned down.
  if (::fstat(fd, &held) != 0 || ::stat(LockPath().c_str(), &file) != 0 || held.st_dev != file.st_dev ||
      held.st_ino != file.st_ino) {
    return std::nullopt;
  }
  // The lock belongs to this open file, so taking it again succeeds at once.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return platform::UniqueFd(fd);
}

}  // namespace

std::optional<InstanceLock> InstanceLock::Acquire(std::chrono::milliseconds timeout) {
  if (auto handed = HandedOverLock()) return InstanceLock(std::move(*handed));
  if (auto fd = platform::TakeFileLock(LockPath(), timeout)) return InstanceLock(std::move(*fd));
  return std::nullopt;
}

bool UpdatedTooRecently(const std::optional<Date>& lastUpdate, std::int64_t minimumDays,
                        std::chrono::system_clock::time_point now) {
  return lastUpdate && static_cast<double>(minimumDays) > DaysSince(*lastUpdate, now);
}

pid_t RestartFromCopy(const std::vector<std::string>& arguments, const InstanceLock& lock) {
  const std::filesystem::path folder = platform::PrivateTempDir();
  std::error_code ignored;
  // This must come before CreateUniqueFile: the new copy has the same prefix and would be deleted
  // too.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().starts_with(kCopyPrefix)) std::filesystem::remove(entry.path(), ignored);
  }
  const std::filesystem::path copy = platform::CreateUniqueFile(folder, kCopyPrefix, "");
  struct RemoveUnlessStarted {
    const std::filesystem::path& copy;
    bool started = false;
    ~RemoveUnlessStarted() {
      if (!started) ::unlink(copy.c_str());
    }
  } guard{copy};
  // CreateUniqueFile has already made the file, so without overwrite_existing the copy would fail.
  std::filesystem::copy_file("/proc/self/exe", copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  std::vector<std::string> copyArguments(arguments);
  copyArguments.push_back("-E");
  // The copy inherits the locked descriptor: the lock never lapses between the two runs.
  struct InheritedWhileStarting {
    int fd;
    // Clearing FD_CLOEXEC lets the descriptor survive exec. The destructor sets it again even when
    // StartProgram throws.
    explicit InheritedWhileStarting(int descriptor) : fd(descriptor) { ::fcntl(fd, F_SETFD, 0); }
    ~InheritedWhileStarting() { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }
  } inherited(lock.Descriptor());
  const pid_t child =
      platform::StartProgram(copy, copyArguments, {std::string(kLockVariable) + "=" + std::to_string(lock.Descriptor())});
  guard.started = true;
  return child;
}

void RemoveRunningCopy() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  // Only a copy in the private folder is removed, never the installed program.
  std::filesystem::path folder;
  try {
    folder = platform::PrivateTempDir();
  } catch (const std::exception&) {
    return;
  }
  // equivalent compares the folders themselves, not their spelling, so a symbolic link in either
  // path does no harm.
  if (self.filename().string().starts_with(kCopyPrefix) && std::filesystem::equivalent(self.parent_path(), folder, error)) {
    ::unlink(self.c_str());
  }
}

}  // namespace renovo
