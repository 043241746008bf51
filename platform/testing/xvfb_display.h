#pragma once
// A private X server for one test: Xvfb on a display number it chooses itself (-displayfd), so
// tests running side by side never meet. DISPLAY is set to it while it lives.

#include <memory>
#include <string>

#include "child_process.h"

namespace testing_support {

class XvfbDisplay {
 public:
  // Starts Xvfb with one screen of the given size (24-bit) and waits, with a deadline, for it to
  // tell its display number. Ready() says whether it came up.
  XvfbDisplay(int width, int height);
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  ~XvfbDisplay();

  bool Ready() const { return !name_.empty(); }
  // ":N"
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace testing_support
