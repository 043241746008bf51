#pragma once
// An X server of the test's own: Xvfb, started with -displayfd so that it picks a free display
// number itself, and stopped with the object. For tests of windows and web engine views.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testing_support {

class VirtualDisplay {
 public:
  // Starts Xvfb with one 24-bit screen of the given size and waits (up to the deadline) until it
  // accepts clients. Valid() is false when Xvfb is not installed or did not start in time.
  explicit VirtualDisplay(int width = 1280, int height = 1024,
                          std::chrono::milliseconds deadline = std::chrono::seconds(30));
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();

  bool Valid() const { return !name_.empty(); }
  // The value for $DISPLAY, ":N".
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testing_support
