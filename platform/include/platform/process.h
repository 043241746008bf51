#pragma once
// Starting programs with an argument vector (posix_spawn, no shell) and waiting for processes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Starts program with the arguments (argv[0] is the program's path) and the caller's
// environment plus extraEnvironment ("NAME=value" entries replacing ones of the same name).
// Descriptors marked close-on-exec stay behind. Returns the child's id; throws std::system_error
// when it cannot be started (a missing or non-executable program included).
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment = {});

// Starts program as StartProgram does, with input handed to its standard input (a socket closed
// after input, so the program then reads end of file), and does not wait for it: a background
// thread collects its exit status, so no zombie stays. The input must be small (a few KiB): it is
// written at once, before the program runs. Throws std::system_error when it cannot be started.
void StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          std::string_view input);

// Waits for a child started by StartProgram; returns its exit status, or -1 when it was killed by
// a signal or is no child of ours.
int WaitForChild(pid_t child);

// Waits up to timeout for any process of the user to end (pidfd_open and poll; it need not be a
// child). True when it has ended, or when no such process exists.
bool WaitForProcessEnd(pid_t process, std::chrono::milliseconds timeout);

}  // namespace platform
