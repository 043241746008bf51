#include "startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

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
  const auto number = platform::ParseInt(text);
  ::unsetenv(kLockVariable);
  if (!number || *number < 3 || *number > 1 << 20) return std::nullopt;
  const int fd = static_cast<int>(*number);
  struct stat held {}, file {};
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
  platform::UniqueFd fd(::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.Valid()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return InstanceLock(std::move(fd));
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool UpdatedTooRecently(const std::optional<Date>& lastUpdate, std::int64_t minimumDays,
                        std::chrono::system_clock::time_point now) {
  return lastUpdate && static_cast<double>(minimumDays) > DaysSince(*lastUpdate, now);
}

pid_t RestartFromCopy(const std::vector<std::string>& arguments, const InstanceLock& lock) {
  const std::filesystem::path copy = platform::CreateUniqueFile(platform::PrivateTempDir(), "QVUpdate-", "");
  std::filesystem::copy_file("/proc/self/exe", copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  std::vector<std::string> copyArguments(arguments);
  copyArguments.push_back("-E");
  // The copy inherits the locked descriptor: the lock never lapses between the two runs.
  ::fcntl(lock.Descriptor(), F_SETFD, 0);
  const pid_t child = platform::StartProgram(copy, copyArguments,
                                             {std::string(kLockVariable) + "=" + std::to_string(lock.Descriptor())});
  ::fcntl(lock.Descriptor(), F_SETFD, FD_CLOEXEC);
  return child;
}

}  // namespace renovo
