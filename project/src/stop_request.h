#pragma once
// The stop request of a running pre-processing: set from any thread (PFEStopProcess), read by
// the stage that runs. Its mutex and condition are also the ones the photo workers wait on, so
// that a stop wakes every wait at once.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace projara {

class StopRequest {
 public:
  bool IsSet() const noexcept { return set_.load(); }
  // Forgets an earlier request (a new pre-processing starts).
  void Clear() noexcept { set_.store(false); }
  // Sets the request and wakes everything that waits on Changed().
  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_.store(true);
    }
    changed_.notify_all();
  }

  std::mutex& Mutex() noexcept { return mutex_; }
  std::condition_variable& Changed() noexcept { return changed_; }

 private:
  std::atomic<bool> set_{false};
  // Orders Set() with the waits on changed_ (so no wake-up is lost) and protects the state of
  // whoever waits on changed_ (the photo pipeline's queue).
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace projara
