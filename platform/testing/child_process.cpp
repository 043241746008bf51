/*
 * Starts a program with fork and exec, and watches and ends it through its process id. The
 * constructor prepares the arguments before the fork, and the child then sets up its descriptors
 * and environment before it becomes the program. Running collects the exit status without
 * blocking, and Stop and the destructor rely on it to learn that the program has ended.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace {

void RedirectTo(const std::filesystem::path& path, int target) {
  // Close-on-exec affects only this descriptor; the copy dup2 makes on the target lacks the flag
  // and so stays open in the new program.
  const int fd = ::open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::dup2(fd, target);
    ::close(fd);
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  std::vector<char*> arguments;
  // These pointers refer to the strings in argv, which must stay unchanged until exec.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The child: only async-signal-safe work, apart from setenv before exec.
    const int input = ::open("/dev/null", O_RDONLY);
    if (input >= 0) ::dup2(input, 0);
    RedirectTo(options.standardOutput, 1);
    RedirectTo(options.standardError, 2);
    if (options.passDescriptor >= 0) {
      // Clearing close-on-exec here, after the fork, leaves the parent's own descriptor flags as
      // they were.
      const int flags = ::fcntl(options.passDescriptor, F_GETFD);
      ::fcntl(options.passDescriptor, F_SETFD, flags & ~FD_CLOEXEC);
    }
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (!Stop(SIGTERM)) Stop(SIGKILL);
}

bool ChildProcess::Running() {
  if (ended_ || pid_ <= 0) return false;
  int status = 0;
  // A successful waitpid reaps the child, after which the system may reuse its id. Remembering the
  // end in ended_ keeps later calls from waiting for or signalling that id.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

bool ChildProcess::Stop(int signal, std::chrono::milliseconds timeout) {
  if (!Running()) return true;
  ::kill(pid_, signal);
  return WaitFor([this] { return !Running(); }, timeout);
}

}  // namespace testing_support
