#pragma once
// The border of a library's flat interface: no exception crosses it. A failure becomes one log
// line, "<library>: <function> failed: <what>", and the interface's fallback result.

#include <exception>

#include "platform/format.h"

namespace platform {

template <typename Result, typename Call>
Result GuardedCall(void (*log)(const char16_t*), const char* library, const char* function, Result fallback,
                   Call&& call) noexcept {
  try {
    return call();
  } catch (const std::exception& error) {
    log(Format16(512, u"%hs: %hs failed: %hs", library, function, error.what()).c_str());
  } catch (...) {
    log(Format16(512, u"%hs: %hs failed", library, function).c_str());
  }
  return fallback;
}

}  // namespace platform
