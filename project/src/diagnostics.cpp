/*
 * Formats diagnostic lines and passes them to Ostrana. DebugTrace and DebugOutput share one
 * formatter and differ only in the level they send.
 */
#include "diagnostics.h"

#include <cstdarg>

#include "ostrana/ostrana.h"
#include "platform/format.h"

namespace projara {
namespace {

constexpr std::size_t kLineChars = 512;
constexpr int kTraceLevel = 0;
constexpr int kDebuggerLevel = 1;

void SendToTrace(int level, const char16_t* format, std::va_list args) {
  // A failure to format or allocate drops the line, so tracing cannot make its caller fail.
  try {
    std::u16string line = platform::FormatV16(format, args, kLineChars);
    // The trace adds its own line break.
    if (line.ends_with(u"\r\n")) line.resize(line.size() - 2);
    QVOutputEx(level, line.c_str());
  } catch (const std::exception&) {
  }
}

}  // namespace

// The line travels as an argument, so a percent sign in it is not read as a format.
void GlobalLogLine(const std::u16string& line) { QVLogEx(u"%s", line.c_str()); }

void DebugTrace(const char16_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  SendToTrace(kTraceLevel, format, args);
  va_end(args);
}

void DebugOutput(const char16_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  SendToTrace(kDebuggerLevel, format, args);
  va_end(args);
}

}  // namespace projara
