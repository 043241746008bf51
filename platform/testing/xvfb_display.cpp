/*
 * Runs Xvfb as a ChildProcess and points DISPLAY of the test's own process at it. The old DISPLAY
 * is saved before the first early return, because the destructor restores or unsets the variable
 * even when no server came up.
 */
#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "test_support.h"

namespace testing_support {

XvfbDisplay::XvfbDisplay(int width, int height) {
  if (const char* previous = std::getenv("DISPLAY")) {
    previous_ = previous;
    hadPrevious_ = true;
  }
  if (!HasProgram("Xvfb")) return;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  ChildProcess::Options options;
  // Both pipe ends are close-on-exec, so the write end named in the arguments is also handed over
  // through the options.
  options.passDescriptor = pipe[1];
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
      options);
  ::close(pipe[1]);
  // The server writes its display number and a newline once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd ready{pipe[0], POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop check the 20-second deadline again.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe[0]);
  // Without the newline the number may be cut short, such as 9 for 99, so it is dropped and
  // Ready() stays false.
  if (number.find('\n') == std::string::npos) return;
  name_ = ":" + number.substr(0, number.find('\n'));
  ::setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  server_.reset();
  if (hadPrevious_) {
    ::setenv("DISPLAY", previous_.c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

}  // namespace testing_support
