#include "platform/process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/files.h"

extern char** environ;

namespace platform {

pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment) {
  std::vector<char*> argv;
  std::string first = program.string();
  argv.push_back(first.data());
  std::vector<std::string> copies(arguments);
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const auto name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const auto& extra : extraEnvironment) {
      if (extra.compare(0, name.size(), name) == 0) replaced = true;
    }
    if (!replaced) environment.emplace_back(text);
  }
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = -1;
  const int error = ::posix_spawn(&child, first.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start " + first);
  return child;
}

int WaitForChild(pid_t child) {
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, 0) == child) break;
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForProcessEnd(pid_t process, std::chrono::milliseconds timeout) {
  if (process <= 0) return true;
  UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, process, 0)));
  if (!handle.Valid()) return errno == ESRCH;
  pollfd entry{handle.Get(), POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace platform
