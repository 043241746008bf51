#pragma once
// Helpers shared by the test programs: private folders, file contents and external checkers.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A new empty folder under the test's home folder, removed with the object.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Environment variables changed while the object lives (Set, or Unset for none) and put back as
// they were when it ends, so no later test finds them pointing at folders removed meanwhile.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();
  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // first values, in order
};

// Whole files; an unreadable file reads as empty, a failed write throws std::runtime_error.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadString(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteString(const std::filesystem::path& path, const std::string& bytes);

// The source tree (for fixtures kept in the repository).
std::filesystem::path SourceDir();

// Paths where a program expects a file but finds none it may read: a named pipe that no one
// writes, /dev/zero, a folder, a dangling symbolic link and a loop of two links. Made in dir.
struct SpecialFile {
  const char* kind;
  std::filesystem::path path;
};
std::vector<SpecialFile> MakeSpecialFiles(const TempDir& dir);

// Runs work on a thread of its own and waits for it at most limit; false when it has not ended
// by then (the thread is left behind, so a hang fails the test instead of stopping it).
bool FinishesWithin(std::chrono::milliseconds limit, std::function<void()> work);

// Where a test writes movies and pictures worth looking at: $TAVRINO_TEST_OUTPUT when it is set
// (created when missing, and kept), else the given folder.
std::filesystem::path OutputDir(const TempDir& fallback);

// A TCP port on the loopback interface that nobody listens on at the moment of the call (for a
// server the test starts); 0 when none could be found.
int FreeLoopbackPort();

// Runs a shell command; returns its exit status and collects its standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// True when a program is on PATH.
bool HasProgram(const std::string& name);
// Quotes a path for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace testing_support
