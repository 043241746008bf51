#pragma once
// Where the library's lines go: the process-wide log (read by users), the debug trace and the
// debugger output (diagnostics nobody reads; both reach the optional trace receiver).

#include <functional>
#include <string>

namespace projara {

// Receives finished log lines. The reader and writer take one, so that callers without a log
// (the fuzz entry point) can pass their own.
using LogLineFn = std::function<void(const std::u16string& line)>;

// Writes one line to the process-wide log.
void GlobalLogLine(const std::u16string& line);

// Formats into 512 characters (%s takes const char16_t*) and sends the line to the debug trace.
void DebugTrace(const char16_t* format, ...);
// The same for the debugger output.
void DebugOutput(const char16_t* format, ...);

}  // namespace projara
