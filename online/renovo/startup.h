#pragma once
// The update program's start: one copy at a time, the last update's date, and the restart from
// a copy in the private temporary folder (so the installed program's folder can be replaced).

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "update_settings.h"

namespace renovo {

// The environment variable by which the first run hands its lock to the copy.
inline constexpr const char* kLockVariable = "TAVRINO_RENOVO_LOCK_FD";

// The lock that keeps a second update program from running: flock on "QVUpdate.lock" in the
// private temporary folder. Held while the object lives (and by a copy it was handed to).
class InstanceLock {
 public:
  // Takes the lock handed over by the run that started this one, when there is one, else waits up
  // to timeout for the lock. None when another copy holds it.
  static std::optional<InstanceLock> Acquire(std::chrono::milliseconds timeout);
  int Descriptor() const noexcept { return fd_.Get(); }

 private:
  explicit InstanceLock(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::UniqueFd fd_;
};

// True when the program must end: the last update is known and the minimum days exceed the
// days since it (a date in the future always ends it).
bool UpdatedTooRecently(const std::optional<Date>& lastUpdate, std::int64_t minimumDays,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The names of the program's copies in the private temporary folder start with this.
inline constexpr std::string_view kCopyPrefix = "QVUpdate-";

// Copies the running program into a new 0700 file of the private temporary folder and starts
// the copy with the same arguments followed by "-E", handing it the lock. Copies that earlier
// runs left there are removed first: none of them runs, as the lock is held. Returns the copy's
// process id; throws std::runtime_error (or std::system_error) when it cannot, and leaves no
// copy then.
pid_t RestartFromCopy(const std::vector<std::string>& arguments, const InstanceLock& lock);

// When the running program is such a copy, removes its file: the program keeps running from the
// open file, and nothing of it stays behind when the run ends, however it ends.
void RemoveRunningCopy();

}  // namespace renovo
