/*
 * Gives test programs private folders, whole-file reading and writing, awkward file kinds,
 * time-limited calls, temporary environment changes and shell commands. TempDir and
 * ScopedEnvironment undo their work in their destructors, so a test that returns early from a
 * failed assertion still cleans up. HasProgram is built on ShellQuote and RunCommand, and judges
 * by exit status alone.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/folders.h"

namespace testing_support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  const fs::path base = platform::UserDataDir() / "tmp";
  fs::create_directories(base);
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
  // and it holds the real folder name afterwards.
  std::string pattern = (base / "t-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload taking an error_code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadString(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteString(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<SpecialFile> MakeSpecialFiles(const TempDir& dir) {
  const fs::path pipe = dir / "pipe";
  if (::mkfifo(pipe.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  fs::create_directory(dir / "folder");
  // A symbolic link can be made before its target exists. This one is left without a target, and
  // the next two name each other, so following either one never reaches a file.
  fs::create_symlink(dir / "nothing-here", dir / "dangling");
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  return {{"named pipe", pipe},
          {"device", "/dev/zero"},
          {"folder", dir / "folder"},
          {"dangling link", dir / "dangling"},
          {"link loop", dir / "loop-a"}};
}

bool FinishesWithin(std::chrono::milliseconds limit, std::function<void()> work) {
  // The detached thread may outlive this call after a timeout, so it shares ownership of the
  // promise and can still fulfil it then.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([done, work = std::move(work)] {
    // An exception leaving a detached thread would end the whole program. It is swallowed here, so
    // work that throws counts as finished.
    try {
      work();
    } catch (...) {
    }
    done->set_value();
  }).detach();
  return finished.wait_for(limit) == std::future_status::ready;
}

fs::path SourceDir() {
  if (const char* dir = std::getenv("TAVRINO_SOURCE_DIR")) return dir;
  return fs::current_path();
}

fs::path OutputDir(const TempDir& fallback) {
  const char* kept = std::getenv("TAVRINO_TEST_OUTPUT");
  // A variable set to the empty string counts as unset.
  if (!kept || !*kept) return fallback.Path();
  fs::create_directories(kept);
  return kept;
}

ScopedEnvironment::~ScopedEnvironment() {
  for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) {
    // An entry without a value stands for a variable that did not exist, which is removed again
    // rather than set to an empty string.
    if (entry->second) {
      ::setenv(entry->first.c_str(), entry->second->c_str(), 1);
    } else {
      ::unsetenv(entry->first.c_str());
    }
  }
}

void ScopedEnvironment::Remember(const std::string& name) {
  // Only the first call for a name saves anything: after Set("A", "1") and Set("A", "2"), the
  // saved value is still the one from before both.
  for (const auto& entry : saved_) {
    if (entry.first == name) return;
  }
  const char* value = std::getenv(name.c_str());
  saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
  Remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name) {
  Remember(name);
  ::unsetenv(name.c_str());
}

int FreeLoopbackPort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the initialisation, which asks the kernel to pick a free one;
  // getsockname then reads back its choice.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(socket);
  return bound ? ntohs(address.sin_port) : 0;
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t n;
  // The output is drained even when the caller wants none of it, so a talkative command does not
  // block on a full pipe before pclose waits for it.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output) output->append(buffer, n);
  }
  const int status = ::pclose(pipe);
  // A command ended by a signal gives -1, the same as a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasProgram(const std::string& name) { return RunCommand("command -v " + ShellQuote(name) + " >/dev/null 2>&1") == 0; }

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

}  // namespace testing_support
