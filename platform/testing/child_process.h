#pragma once
// Programs that tests start and stop: sound servers, capture tools, X servers.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// A program running beside the test; stopped (SIGTERM, then SIGKILL after a grace period) when
// the object is destroyed. Its output goes to the files given, or is thrown away.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child only
    std::filesystem::path standardOutput;                           // empty: /dev/null
    std::filesystem::path standardError;                            // empty: /dev/null
    int passDescriptor = -1;  // a descriptor the child keeps open (for -displayfd)
  };

  // Starts argv[0] (found on PATH). Throws std::runtime_error when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Sends a signal and waits up to the time-out for the program to end; true when it ended.
  bool Stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True while the program has not ended.
  bool Running();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Polls a condition every step until it holds or the deadline passes; returns the last answer.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

}  // namespace testing_support
