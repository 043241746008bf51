#pragma once
// Helpers shared by the test programs: private folders, file contents and external checkers.

#include <cstddef>
#include <filesystem>
#include <string>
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

std::vector<std::byte> ReadBytes(const std::filesystem::path& path);
std::string ReadString(const std::filesystem::path& path);
void WriteString(const std::filesystem::path& path, const std::string& bytes);

// The source tree (for fixtures kept in the repository).
std::filesystem::path SourceDir();

// Runs a shell command; returns its exit status and collects its standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// True when a program is on PATH.
bool HasProgram(const std::string& name);
// Quotes a path for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace testing_support
