// The process-wide configuration and log, the trace hook, and the flat configuration functions.

#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <mutex>

#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/text.h"
#include "system_info.h"

namespace {

// Both formatting helpers get this capacity, and their callers treat an empty result as nothing to
// emit.
constexpr std::size_t kFormatBufferChars = 512;

// Null means tracing is off. It is atomic because the sink can be replaced while other threads are
// tracing.
std::atomic<QVTraceSink> traceSink{nullptr};

std::mutex globalConfigMutex;  // protects globalConfig and serialises the QV configuration calls
std::unique_ptr<ConfigFile> globalConfig;

// Used by InitGlobalConfig alone, so the user data folder is looked up when the configuration is
// created, not at program start.
std::u16string GlobalConfigPath() { return platform::ToUtf16((platform::UserDataDir() / "Config.xml").string()); }

// The process-wide log, opened once at the first QVLog. It lives until the process ends, so late
// lines from other threads or static destructors still find it.
LogFile& GlobalLog() {
  // The language runs this initialiser once even when several threads log first at the same
  // moment. The object is never deleted, so no destructor closes the log at exit.
  static LogFile* const log = [] {
    auto* file = new LogFile();
    try {
      const std::filesystem::path folder = platform::UserDataDir() / "Log";
      std::filesystem::create_directories(folder);
      // The arguments ask for the system information block and no truncation, so lines of earlier
      // runs stay and new ones follow them.
      file->Open(platform::ToUtf16((folder / "Log.txt").string()).c_str(), 1, 0, 0);
    } catch (const std::exception&) {
      // No log folder: lines are dropped for the rest of the process.
    }
    return file;
  }();
  return *log;
}

// Runs a call on the process-wide configuration; the fallback when there is none or it fails.
template <typename Call>
auto WithGlobalConfig(Call call, decltype(call(std::declval<ConfigFile&>())) fallback) {
  try {
    // Held for the whole call, a save by Flush included. The mutex is not recursive, so a callable
    // passed in here must not call a QV configuration function itself.
    std::lock_guard lock(globalConfigMutex);
    return globalConfig ? call(*globalConfig) : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

// The counterpart for a caller's own handle: a null handle or an exception gives the fallback. No
// lock is taken at this level, unlike in WithGlobalConfig.
template <typename Call>
auto WithConfig(ConfigFile* config, Call call, decltype(call(std::declval<ConfigFile&>())) fallback) {
  try {
    return config ? call(*config) : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

// False means either that the key has no value or that the value does not fit. The size counts the
// terminator: "abcdefg" has 7 characters and needs a size of 8. For a missing key the copy is not
// attempted, so the buffer keeps its content.
bool CopyValue(ConfigFile& config, const char16_t* key, char16_t* buffer, std::uint32_t size) {
  std::u16string value;
  return config.GetConfigStr(key, value) && platform::CopyToBuffer(value, buffer, size);
}

}  // namespace

extern "C" {

void QVLog(const char16_t* text) { GlobalLog().Log(text); }

// The result is 0 whether or not a line was written. Text that formats to nothing adds no line,
// and an exception ends here instead of crossing the C interface.
int QVLogEx(const char16_t* format, ...) {
  try {
    std::va_list args;
    va_start(args, format);
    const std::u16string text = platform::FormatV16(format, args, kFormatBufferChars);
    va_end(args);
    if (!text.empty()) QVLog(text.c_str());
  } catch (const std::exception&) {
  }
  return 0;
}

int QVOutputEx(int level, const char16_t* text) {
  // Loaded once, so that the null check and the call below use the same pointer even if another
  // thread changes the sink in between.
  const QVTraceSink sink = traceSink.load();
  if (!sink) return 0;
  try {
    // A null text counts as empty and still sends a bare line break.
    const std::u16string line = platform::Format16(kFormatBufferChars, u"%s\r\n", text ? text : u"");
    if (line.empty()) return 0;
    // The UTF-8 string is a temporary that dies when this statement ends, so a sink that needs the
    // text later must copy it.
    return sink(1, level, platform::ToUtf8(line).c_str(), 0, 0);
  } catch (const std::exception&) {
    return 0;
  }
}

int QVOutput(const char16_t* text) { return QVOutputEx(0, text); }

// Passing null turns tracing off. A QVOutputEx call that has already loaded the old sink may still
// run it after this returns.
void QVSetTraceSink(QVTraceSink sink) { traceSink = sink; }

void QVSetScreenMetrics(int width, int height) { ostrana::SetScreenMetrics(width, height); }

bool InitGlobalConfig() {
  try {
    std::lock_guard lock(globalConfigMutex);
    // A repeated call keeps the existing object with its unsaved values and still reports true. If
    // construction throws, the pointer stays null and a later call can try again.
    if (!globalConfig) globalConfig = std::make_unique<ConfigFile>(GlobalConfigPath().c_str());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ShutdownGlobalConfig() {
  std::unique_ptr<ConfigFile> config;
  {
    std::lock_guard lock(globalConfigMutex);
    // Only the pointer is taken under the lock; the save runs after it is released. Other threads
    // then get their fallback at once instead of waiting for the disk, and InitGlobalConfig can
    // start a new configuration.
    config = std::move(globalConfig);
  }
  try {
    config.reset();  // saves
  } catch (const std::exception&) {
  }
}

void QVSetConfigStr(const char16_t* key, const char16_t* value) {
  // The comma expression gives the lambda an int result, which the helper needs for its fallback.
  // The caller is not told when the value was dropped for want of a configuration.
  WithGlobalConfig([&](ConfigFile& c) { return c.SetConfigStr(key, value), 0; }, 0);
}
void QVSetConfigInt(const char16_t* key, std::int32_t value) {
  WithGlobalConfig([&](ConfigFile& c) { return c.SetConfigInt(key, value), 0; }, 0);
}
void QVSetConfigDbl(const char16_t* key, double value) {
  WithGlobalConfig([&](ConfigFile& c) { return c.SetConfigDbl(key, value), 0; }, 0);
}
bool QVConfigFlush() {
  return WithGlobalConfig([](ConfigFile& c) { return c.Flush(); }, false);
}
bool QVGetConfigStr(const char16_t* key, std::u16string& value) {
  // Without a configuration the lambda never runs, so the caller's string is left as it was.
  return WithGlobalConfig([&](ConfigFile& c) { return c.GetConfigStr(key, value); }, false);
}
bool QVGetConfigInt(const char16_t* key, std::int32_t* value) {
  return WithGlobalConfig([&](ConfigFile& c) { return c.GetConfigInt(key, value); }, false);
}
bool QVGetConfigDbl(const char16_t* key, double* value) {
  return WithGlobalConfig([&](ConfigFile& c) { return c.GetConfigDbl(key, value); }, false);
}
bool QVGetConfigStrEx(const char16_t* key, char16_t* buffer, std::uint32_t size) {
  return WithGlobalConfig([&](ConfigFile& c) { return CopyValue(c, key, buffer, size); }, false);
}

// The caller owns the result and releases it with ConfigFileDestroy. Null is returned only when
// construction throws.
ConfigFile* ConfigFileInit(const char16_t* path) {
  try {
    return new ConfigFile(path);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Deletion goes through the common base class, so one routine serves logs and configurations; a
// configuration saves itself as it goes.
void ConfigFileDestroy(OstranaObject* object) { LogFileDestroy(object); }

void ConfigSetStr(ConfigFile* config, const char16_t* key, const char16_t* value) {
  WithConfig(config, [&](ConfigFile& c) { return c.SetConfigStr(key, value), 0; }, 0);
}
void ConfigSetInt(ConfigFile* config, const char16_t* key, std::int32_t value) {
  WithConfig(config, [&](ConfigFile& c) { return c.SetConfigInt(key, value), 0; }, 0);
}
void ConfigSetDbl(ConfigFile* config, const char16_t* key, double value) {
  WithConfig(config, [&](ConfigFile& c) { return c.SetConfigDbl(key, value), 0; }, 0);
}
bool ConfigFlush(ConfigFile* config) {
  // False stands for a null handle as well as for a failed save.
  return WithConfig(config, [](ConfigFile& c) { return c.Flush(); }, false);
}
bool ConfigGetStr(ConfigFile* config, const char16_t* key, std::u16string& value) {
  return WithConfig(config, [&](ConfigFile& c) { return c.GetConfigStr(key, value); }, false);
}
bool ConfigGetInt(ConfigFile* config, const char16_t* key, std::int32_t* value) {
  return WithConfig(config, [&](ConfigFile& c) { return c.GetConfigInt(key, value); }, false);
}
bool ConfigGetDbl(ConfigFile* config, const char16_t* key, double* value) {
  return WithConfig(config, [&](ConfigFile& c) { return c.GetConfigDbl(key, value); }, false);
}
bool ConfigGetStrEx(ConfigFile* config, const char16_t* key, char16_t* buffer, std::uint32_t size) {
  return WithConfig(config, [&](ConfigFile& c) { return CopyValue(c, key, buffer, size); }, false);
}

}  // extern "C"
