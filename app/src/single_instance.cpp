/*
 * Keeps one copy of the program running per lock file and passes later starts to it.
 * InstanceClaim::Take gives the first copy the lock and the socket; a copy that gets no claim can
 * send its joined arguments with HandOver. On the receiving side ServeInstanceRequest checks each
 * request and puts open requests into OpenRequestQueue, which holds them until the window is ready
 * and then feeds them to the opener one at a time, in order of arrival.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/numbers.h"
#include "platform/text.h"

namespace tvr {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(std::string text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// Rejoins a path that was split at its spaces: "my" and "film" started in /home/u give "/home/u/my
// film". Blank input gives "", meaning no project, and is not turned into the working folder.
std::string JoinArguments(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder) {
  std::string joined;
  for (const std::string& argument : arguments) joined += argument + ' ';
  joined = Trim(std::move(joined));
  if (joined.empty() || joined.front() == '/') return joined;
  return (workingFolder / joined).lexically_normal().string();
}

std::optional<InstanceClaim> InstanceClaim::Take(const std::filesystem::path& folder,
                                                 const std::filesystem::path& socketPath) {
  const std::filesystem::path lockPath = folder / "instance.lock";
  // Close-on-exec keeps a program started from here from inheriting the descriptor and holding the
  // lock after this copy ends.
  platform::UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.Valid()) throw std::system_error(errno, std::generic_category(), "cannot open " + lockPath.string());
  if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    // Only a lock held elsewhere means another copy is running; any other failure throws, so it is
    // not mistaken for one.
    if (errno == EWOULDBLOCK) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), "cannot lock " + lockPath.string());
  }
  // The lock holder owns the socket: a socket file no copy answers on is left by one that ended.
  auto server = std::make_unique<platform::InstanceServer>(socketPath);
  return InstanceClaim(std::move(lock), std::move(server));
}

bool HandOver(const std::string& joinedArguments, const std::filesystem::path& socketPath,
              std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  const platform::InstanceRequest request{platform::InstanceRequest::Kind::Open, joinedArguments};
  for (;;) {
    // Each try gets only the time still left, so all tries together share the one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Any reply ends the wait, so false means either refused or timed out.
    if (const auto reply = platform::SendInstanceRequest(request, left, socketPath)) return *reply == "ok";
    // Nobody listens yet: the first copy is still starting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<std::u16string> AcceptedOpenText(const std::string& text) {
  const bool control = std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, a signed char would make UTF-8 bytes such as 0xC3 negative and count them
    // as control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  std::u16string wide = platform::ToUtf16(text);
  if (control || platform::ToUtf8(wide) != text) return std::nullopt;  // broken UTF-8 does not come back
  // Empty text passes as a start without a project. JoinArguments has already made any path
  // absolute against the sender's folder, which this process does not know.
  if (!text.empty() && text.front() != '/') return std::nullopt;
  return wide;
}

bool ServeInstanceRequest(const platform::InstanceRequest& request, OpenRequestQueue& queue,
                          const OpenRequestQueue::Opener& opener, HWND mainWindow,
                          const std::function<void(const std::u16string&)>& log) {
  if (request.kind == platform::InstanceRequest::Kind::Close) {
    const auto window = platform::ParseInt(request.text);
    // The text must be the decimal value of mainWindow's handle. The close is posted, so true
    // means queued, not closed.
    if (window && static_cast<std::uintptr_t>(*window) == reinterpret_cast<std::uintptr_t>(mainWindow) &&
        platform::PostMessage(mainWindow, platform::WM_CLOSE, 0, 0))
      return true;
    log(u"Close request refused: it names no window of this program.");
    return false;
  }
  if (!AcceptedOpenText(request.text)) {
    log(u"Open request refused: it names no absolute path.");
    return false;
  }
  // A ready queue may run the opener inside this call. True means accepted, not that the project
  // opened.
  queue.Push(request.text, opener);
  return true;
}

void OpenRequestQueue::Push(std::string joinedArguments) { waiting_.push_back(std::move(joinedArguments)); }

void OpenRequestQueue::Push(std::string joinedArguments, const Opener& opener) {
  waiting_.push_back(std::move(joinedArguments));
  if (ready_) Drain(opener);
}

void OpenRequestQueue::SetReady(bool ready, const Opener& opener) {
  ready_ = ready;
  if (ready_) Drain(opener);
}

void OpenRequestQueue::Drain(const Opener& opener) {
  // An opener may run a modal dialog that makes the window busy again, or push while it runs.
  if (draining_) return;
  draining_ = true;
  // ready_ is read again each turn: if the opener makes the window busy, the rest waits for the
  // next SetReady(true).
  while (ready_ && !waiting_.empty()) {
    std::string next = std::move(waiting_.front());
    // Removed before the opener runs, so a nested Push finds only requests still to be handled.
    waiting_.pop_front();
    opener(next);
  }
  draining_ = false;
}

}  // namespace tvr
