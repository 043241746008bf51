/*
 * Starts Xvfb in a forked child and learns its display number through a pipe. The constructor
 * gathers characters up to the newline or the deadline and turns 99 into ":99"; if it gets no
 * usable number it kills and reaps the child, leaving the name empty. The destructor tries SIGTERM
 * first and SIGKILL five seconds later. $DISPLAY is left alone, so callers pass Name() on
 * themselves.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child to end until the deadline; true when it ended.
bool Reap(pid_t pid, Clock::time_point deadline) {
  while (true) {
    const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
    // waitpid gives 0 while the child still runs. A negative result means there is no child left
    // to wait for, which counts as ended too.
    if (ended == pid || ended < 0) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height, std::chrono::milliseconds deadline) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string displayFd = std::to_string(fds[1]);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The write end stays open across exec: Xvfb writes its display number into it once ready.
    ::fcntl(fds[1], F_SETFD, 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    return;
  }
  std::string number;
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    pollfd ready{fds[0], POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // The timeout is kept at 1 ms or more, because a negative one would make poll wait without
    // limit.
    if (::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) continue;
    char c = 0;
    // The parent has closed its own write end, so the child's exit shows up here as end of file.
    if (::read(fds[0], &c, 1) != 1) break;  // Xvfb ended without a number
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
    name_ = ":" + number;
  } else {
    ::kill(pid_, SIGKILL);
    Reap(pid_, Clock::now() + std::chrono::seconds(5));
    // The child has been dealt with, so the destructor must not signal a process number that may
    // since belong to another process.
    pid_ = -1;
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!Reap(pid_, Clock::now() + std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    Reap(pid_, Clock::now() + std::chrono::seconds(5));
  }
}

}  // namespace testing_support
