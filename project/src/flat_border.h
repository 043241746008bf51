#pragma once
// The border of the flat interface: no exception crosses it, and handles are checked for kind.

#include <exception>

#include "diagnostics.h"
#include "elements.h"

namespace projara {

// Logs an exception that reached the border.
void LogBorderFailure(const char16_t* function, const char* what) noexcept;

// Runs call and returns its result, or fallback (after a log line) when it throws.
template <typename Result, typename Call>
Result Guard(const char16_t* function, Result fallback, Call&& call) noexcept {
  try {
    return call();
  } catch (const std::exception& error) {
    LogBorderFailure(function, error.what());
  } catch (...) {
    LogBorderFailure(function, "unknown exception");
  }
  return fallback;
}

template <typename Call>
void GuardVoid(const char16_t* function, Call&& call) noexcept {
  Guard(function, 0, [&] {
    call();
    return 0;
  });
}

inline ImageElement* PhotoOf(BaseElement* element) { return element ? element->AsImage() : nullptr; }
inline TextElement* TextOf(BaseElement* element) { return element ? element->AsText() : nullptr; }

}  // namespace projara
