#pragma once
// One running copy per user. The first start holds a lock file in the private temporary folder
// for its whole life and listens on the instance socket beside it; a later start hands its
// joined arguments to that copy and ends. Open requests wait in a queue until the main window
// exists and is idle.

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/instance_channel.h"
#include "platform/window.h"

namespace tvr {

// The arguments joined by single blanks and trimmed; a relative path is made absolute against
// workingFolder, so the running copy (started elsewhere) finds the same file.
std::string JoinArguments(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder);

// The place of the first start: its lock and its listening socket.
class InstanceClaim {
 public:
  // Takes the lock "instance.lock" in folder (created 0600) and listens on socketPath; none when
  // another copy holds the lock. Throws std::system_error when the folder or socket cannot be
  // used.
  static std::optional<InstanceClaim> Take(const std::filesystem::path& folder, const std::filesystem::path& socketPath);

  platform::InstanceServer& Server() { return *server_; }

 private:
  InstanceClaim(platform::UniqueFd lock, std::unique_ptr<platform::InstanceServer> server)
      : lock_(std::move(lock)), server_(std::move(server)) {}
  platform::UniqueFd lock_;
  std::unique_ptr<platform::InstanceServer> server_;
};

// A second start: sends the open request to the running copy, retrying while that copy may still
// be starting (it took the lock but does not listen yet), until the deadline. True when the copy
// answered "ok".
bool HandOver(const std::string& joinedArguments, const std::filesystem::path& socketPath,
              std::chrono::milliseconds deadline);

// Open requests of later starts, held while the main window cannot take them (not made yet, a
// modal dialog or an export job running: opening would replace the project the job reads).
class OpenRequestQueue {
 public:
  using Opener = std::function<void(const std::string& joinedArguments)>;  // "" only raises the window

  void Push(std::string joinedArguments);
  // Whether the window takes requests now; while ready, each push is handed on at once.
  void SetReady(bool ready, const Opener& opener);
  void Push(std::string joinedArguments, const Opener& opener);
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  void Drain(const Opener& opener);
  std::deque<std::string> waiting_;
  bool ready_ = false;
  bool draining_ = false;
};

// The text of an open request as the window takes it: "" (only raise the window) or an absolute
// path in valid UTF-8 without control characters. None for anything else.
std::optional<std::u16string> AcceptedOpenText(const std::string& text);

// Serves one request of the instance channel for the main window: an open request joins the
// queue, a close request naming mainWindow posts it WM_CLOSE. A request refused is logged and
// answered false.
bool ServeInstanceRequest(const platform::InstanceRequest& request, OpenRequestQueue& queue,
                          const OpenRequestQueue::Opener& opener, HWND mainWindow,
                          const std::function<void(const std::u16string&)>& log);

}  // namespace tvr
