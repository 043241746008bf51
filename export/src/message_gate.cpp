#include "message_gate.h"

#include <thread>

namespace bildex {

void MessageGate::Post(UINT message, WPARAM code, LPARAM value) noexcept {
  inFlight_.fetch_add(1);
  if (!closed_.load()) platform::PostMessage(window_, message, code, value);
  inFlight_.fetch_sub(1);
}

bool MessageGate::PostTerminal(UINT message, WPARAM code, LPARAM value) noexcept {
  if (closed_.exchange(true)) return false;
  // A post that saw the gate open lands first, so the terminal message is the last one. Posting
  // takes microseconds and never waits for this thread.
  while (inFlight_.load() != 0) std::this_thread::yield();
  platform::PostMessage(window_, message, code, value);
  return true;
}

}  // namespace bildex
