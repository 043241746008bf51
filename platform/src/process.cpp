/*
 * Starts programs and waits for processes to end. StartProgram and StartDetachedProgram both go
 * through Spawn, which builds the argument and environment arrays. After StartProgram the caller
 * holds the child's id and must collect it, for instance with WaitForChild; StartDetachedProgram
 * feeds the program's standard input and leaves the collecting to a thread of its own.
 */
#include "platform/process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/files.h"

extern char** environ;

namespace platform {

namespace {

pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment, const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  std::string first = program.string();
  argv.push_back(first.data());
  // posix_spawn wants pointers to non-const char, hence the copies; they must outlive the call.
  std::vector<std::string> copies(arguments);
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    // The name keeps its '=', so an extra "PATHS=x" does not displace an inherited "PATH=...". On
    // a match the extra entry wins.
    const auto name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const auto& extra : extraEnvironment) {
      if (extra.compare(0, name.size(), name) == 0) replaced = true;
    }
    if (!replaced) environment.emplace_back(text);
  }
  // Pointers are taken once the vector has stopped growing, since growth would move the strings
  // and leave earlier pointers dangling.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = -1;
  // posix_spawn returns its error number and does not report it through errno. It also does not
  // search PATH.
  const int error = ::posix_spawn(&child, first.c_str(), actions, nullptr, argv.data(), envp.data());
  if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start " + first);
  return child;
}

}  // namespace

pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment) {
  return Spawn(program, arguments, extraEnvironment, nullptr);
}

void StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          std::string_view input) {
  // A socket rather than a pipe: sending with MSG_NOSIGNAL cannot raise SIGPIPE in this process
  // when the program has already ended.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot make the input of " + program.string());
  }
  UniqueFd ours(ends[0]);
  // Both ends close on exec; the copy that dup2 makes as standard input does not, so it is the one
  // the program keeps.
  UniqueFd theirs(ends[1]);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDIN_FILENO);
  pid_t child = -1;
  try {
    child = Spawn(program, arguments, {}, &actions);
  } catch (...) {
    ::posix_spawn_file_actions_destroy(&actions);
    throw;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  // With this end still open here, a send would not notice that the program has gone and could
  // block for good once the buffer is full.
  theirs.Reset();
  for (std::size_t sent = 0; sent < input.size();) {
    const ssize_t n = ::send(ours.Get(), input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program has gone; it reads what it reads
    sent += static_cast<std::size_t>(n);
  }
  // Closing our end gives the program its end of input.
  ours.Reset();
  // An ended child stays a zombie until someone waits for it, so a thread does that without
  // holding up the caller.
  std::thread([child] { WaitForChild(child); }).detach();
}

int WaitForChild(pid_t child) {
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, 0) == child) break;
    if (errno != EINTR) return -1;
  }
  // A program that exits with 3 gives 3; one ended by a signal gives -1, like a failed wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Works for processes that are not our children, and collects no exit status. The descriptor
// becomes readable when the process ends. ESRCH means it is already gone; other failures to open
// it give false.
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
