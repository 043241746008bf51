#pragma once
// Ostrana: the configuration file addressed by dotted keys, time-stamped UTF-16 log files, the
// process-wide configuration ("Config.xml") and log ("Log/Log.txt") in the per-user folder, and
// the flat function interface over them.
//
// Flat functions never throw. A null handle makes sets do nothing and gets return false.

#include <cstdint>
#include <memory>
#include <string>

// Base of the library's exported classes: one destroy routine serves both kinds of handle.
class OstranaObject {
 public:
  OstranaObject() = default;
  OstranaObject(const OstranaObject&) = delete;
  OstranaObject& operator=(const OstranaObject&) = delete;
  virtual ~OstranaObject() = default;
};

class ConfigFileImpl;
class LogFileImpl;

// An XML configuration file. Changes live in memory until Flush() or destruction, which saves.
class ConfigFile : public OstranaObject {
 public:
  // Loads the file at path, or starts a new document when it is missing or not readable XML.
  // A null path gives an object that ignores sets and answers gets and Flush() with false.
  explicit ConfigFile(const char16_t* path);
  ~ConfigFile() override;  // saves

  // Sets the key's text, creating missing elements. Keys whose parts are not XML names are
  // refused (logged, nothing changes).
  void SetConfigStr(const char16_t* key, const char16_t* value);
  void SetConfigInt(const char16_t* key, std::int32_t value);
  void SetConfigDbl(const char16_t* key, double value);
  // True and the value when the key exists; false with the out-parameter untouched otherwise.
  bool GetConfigStr(const char16_t* key, std::u16string& value);
  bool GetConfigInt(const char16_t* key, std::int32_t* value);
  bool GetConfigDbl(const char16_t* key, double* value);
  // Saves through a temporary file renamed over the target. True only when the file now holds
  // the document; false when the write failed or the object holds no document.
  bool Flush();

 private:
  std::unique_ptr<ConfigFileImpl> impl_;
};

// A time-stamped UTF-16LE log file.
class LogFile : public OstranaObject {
 public:
  LogFile();
  // Opens path when it is not null (see Open).
  LogFile(const char16_t* path, int writeSystemInfo, int truncate, std::uint32_t reserved);
  ~LogFile() override;

  // Opens the file: appends the byte-order mark, writes the system block into an empty file
  // when writeSystemInfo is non-zero, empties it first when truncate is non-zero, and cuts a
  // file above 1 MiB to its last third. A null path returns false and keeps an open file.
  bool Open(const char16_t* path, int writeSystemInfo, int truncate, std::uint32_t reserved);
  bool IsOpen() const;
  // Appends one line ("#date time#  ", the text, CR LF) in a single write; nothing when closed.
  void Log(const char16_t* text);

 private:
  std::unique_ptr<LogFileImpl> impl_;
};

// The receiver of debug trace output: (kind 1, level, UTF-8 text, 0, 0) -> result.
using QVTraceSink = int (*)(int kind, int level, const char* text, std::intptr_t, std::intptr_t);

extern "C" {

void QVLog(const char16_t* text);
// Formats into at most 511 characters (%s takes UTF-16) and logs a non-empty result. Returns 0.
int QVLogEx(const char16_t* format, ...);
int QVOutput(const char16_t* text);
int QVOutputEx(int level, const char16_t* text);
// Registers the trace receiver (null turns tracing off). No code is loaded for tracing.
void QVSetTraceSink(QVTraceSink sink);
// The screen size reported in the system block of new logs; 0 x 0 until a program with a screen
// sets it.
void QVSetScreenMetrics(int width, int height);

// Returns an open log or null; the caller destroys it with LogFileDestroy.
LogFile* LogFileCreate(const char16_t* path, int writeSystemInfo, int truncate, std::uint32_t reserved);
// Destroys a ConfigFile or a LogFile (a ConfigFile saves first). Null does nothing.
void LogFileDestroy(OstranaObject* object);
void LogFileLog(LogFile* log, const char16_t* text);

void QVSetConfigStr(const char16_t* key, const char16_t* value);
void QVSetConfigInt(const char16_t* key, std::int32_t value);
void QVSetConfigDbl(const char16_t* key, double value);
bool QVConfigFlush();
bool QVGetConfigStr(const char16_t* key, std::u16string& value);
bool QVGetConfigInt(const char16_t* key, std::int32_t* value);
bool QVGetConfigDbl(const char16_t* key, double* value);
bool InitGlobalConfig();
void ShutdownGlobalConfig();

// Returns a new ConfigFile (null only when memory runs out); destroy it with ConfigFileDestroy.
ConfigFile* ConfigFileInit(const char16_t* path);
void ConfigFileDestroy(OstranaObject* object);
void ConfigSetStr(ConfigFile* config, const char16_t* key, const char16_t* value);
void ConfigSetInt(ConfigFile* config, const char16_t* key, std::int32_t value);
void ConfigSetDbl(ConfigFile* config, const char16_t* key, double value);
bool ConfigFlush(ConfigFile* config);
bool ConfigGetStr(ConfigFile* config, const char16_t* key, std::u16string& value);
bool ConfigGetInt(ConfigFile* config, const char16_t* key, std::int32_t* value);
bool ConfigGetDbl(ConfigFile* config, const char16_t* key, double* value);
// Copy the key's text with its NUL into buffer when it is shorter than size characters; false
// and the buffer untouched otherwise.
bool QVGetConfigStrEx(const char16_t* key, char16_t* buffer, std::uint32_t size);
bool ConfigGetStrEx(ConfigFile* config, const char16_t* key, char16_t* buffer, std::uint32_t size);

// The whole text of a log file after its byte-order mark, NUL-terminated; null when the file is
// missing or open for writing by a log. Free it with ReleaseLogFileBuffer.
char16_t* ReadLogFileBuffer(const char16_t* path);
void ReleaseLogFileBuffer(char16_t* buffer);

}  // extern "C"
