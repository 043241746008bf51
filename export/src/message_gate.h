#pragma once
// The one road of an export job's messages to the caller's window: posted, never sent, and none
// after the job's terminal message. One atomic claim decides which message is the terminal one,
// so every thread may end the job without taking a lock: the job's thread, the pre-processing
// callback on it, and StopExport on the caller's thread.

#include <atomic>

#include "platform/window.h"

namespace bildex {

class MessageGate {
 public:
  explicit MessageGate(HWND window) noexcept : window_(window) {}
  MessageGate(const MessageGate&) = delete;
  MessageGate& operator=(const MessageGate&) = delete;

  // Posts a message unless the terminal one has been claimed.
  void Post(UINT message, WPARAM code, LPARAM value) noexcept;
  // Claims the terminal message and posts it after every message already on its way; false
  // (nothing posted) when another terminal message was claimed before.
  bool PostTerminal(UINT message, WPARAM code, LPARAM value) noexcept;
  bool Closed() const noexcept { return closed_.load(); }

 private:
  const HWND window_;
  std::atomic<bool> closed_{false};
  // Posts between their look at closed_ and the end of their PostMessage. The sequentially
  // consistent order of the counter and the claim makes a post either see the claim (and drop)
  // or be seen by the claimer (which waits for it).
  std::atomic<int> inFlight_{0};
};

}  // namespace bildex
