#pragma once
// The main program's single-instance channel: a Unix stream socket in the private temporary
// folder (mode 0700, so only the user reaches it; the receiver checks the peer's user id too).
// A client sends one request and reads one reply, each framed as a little-endian 32-bit length
// and that many bytes of UTF-8:
//   request: "open\n" followed by the joined arguments of a second start, or
//            "close\n" followed by the decimal handle of the window asked to close
//            (the update program's close request, which the receiver turns into WM_CLOSE);
//   reply:   "ok" or "refused".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

inline constexpr std::size_t kMostInstanceMessageBytes = 64 * 1024;

// "instance.socket" in PrivateTempDir().
std::filesystem::path InstanceSocketPath();

struct InstanceRequest {
  enum class Kind { Open, Close };
  Kind kind = Kind::Open;
  std::string text;  // the joined arguments, or the window handle in decimal
};

// The request as sent, length prefix included.
std::string EncodeInstanceRequest(const InstanceRequest& request);
// A request's bytes without the length prefix; none when the kind is unknown or the text is
// malformed (a close request names a decimal number).
std::optional<InstanceRequest> DecodeInstanceRequest(std::string_view payload);

// Sends a request to the receiver at socketPath and waits up to timeout for its reply. The reply
// text, or none when nobody listens, the peer misbehaves or the time ran out.
std::optional<std::string> SendInstanceRequest(const InstanceRequest& request, std::chrono::milliseconds timeout,
                                               const std::filesystem::path& socketPath = InstanceSocketPath());

// The close request the update program sends for the main window it was given.
inline bool SendCloseRequest(std::uintptr_t window, std::chrono::milliseconds timeout,
                             const std::filesystem::path& socketPath = InstanceSocketPath()) {
  return SendInstanceRequest({InstanceRequest::Kind::Close, std::to_string(window)}, timeout, socketPath) ==
         std::optional<std::string>("ok");
}

// The receiving end: listens on the socket (a stale socket file is replaced) and serves one
// client at a time. Only clients of the same user are heard; a malformed or oversized request is
// answered "refused" and not handed on.
class InstanceServer {
 public:
  // Throws std::system_error when the socket cannot be made.
  explicit InstanceServer(std::filesystem::path socketPath = InstanceSocketPath());
  ~InstanceServer();  // removes the socket file
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // The listening descriptor, readable when a client waits (for poll or a socket notifier).
  int Descriptor() const noexcept { return listener_.Get(); }

  // Waits up to timeout for a client and serves it: the handler's true replies "ok", false
  // "refused". False when no client came in time. A request refused before it reaches the handler
  // (another user, unreadable, oversized or malformed) is told to refused with the reason.
  bool ServeOne(std::chrono::milliseconds timeout, const std::function<bool(const InstanceRequest&)>& handler,
                const std::function<void(std::string_view reason)>& refused = {});

 private:
  std::filesystem::path path_;
  UniqueFd listener_;
};

}  // namespace platform
