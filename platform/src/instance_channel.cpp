/*
 * Carries short requests between processes of the same user over a Unix socket and brings back a
 * short reply. SendInstanceRequest connects, checks who listens, sends one frame and reads one
 * back; InstanceServer binds the socket, and its ServeOne handles one client per call. A frame is
 * a four-byte length, lowest byte first, followed by the payload; a request's payload is a kind
 * line and then its text. Sending and receiving wait through WaitFor against a fixed deadline, so
 * a peer that trickles bytes does not extend the time.
 */
#include "platform/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/folders.h"
#include "platform/numbers.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A payload starts with one of these and the rest is the request's text, as in "close\n42".
constexpr std::string_view kOpen = "open\n";
constexpr std::string_view kClose = "close\n";

// A socket's address. A path longer than an address holds (a deep home folder) is reached
// through the folder's descriptor instead: "/proc/self/fd/N/name", which stays valid while this
// lives.
class SocketAddress {
 public:
  explicit SocketAddress(const std::filesystem::path& path) {
    address_.sun_family = AF_UNIX;
    std::string text = path.string();
    // The array must hold the terminating zero too, hence >= here and the size() + 1 in the copy
    // below. The same test is repeated for the shorter form, since a long file name alone can
    // still be too much.
    if (text.size() >= sizeof address_.sun_path) {
      folder_.Reset(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!folder_.Valid()) throw std::system_error(errno, std::generic_category(), "cannot open " + path.parent_path().string());
      text = "/proc/self/fd/" + std::to_string(folder_.Get()) + "/" + path.filename().string();
      if (text.size() >= sizeof address_.sun_path) throw std::system_error(ENAMETOOLONG, std::generic_category(), "socket name too long");
    }
    std::memcpy(address_.sun_path, text.c_str(), text.size() + 1);
  }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  static constexpr socklen_t Size() { return sizeof(sockaddr_un); }

 private:
  sockaddr_un address_{};
  UniqueFd folder_;
};

// Held at zero because poll takes a negative timeout as waiting without end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Also true when poll reports an error or hang-up; the send or recv that follows then tells what
// happened. A signal restarts the wait with the time left, not the full time. Past the deadline it
// still looks once, without waiting.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL makes a closed peer an error return in place of SIGPIPE, which would end the
    // process by default. send may take fewer bytes than offered, so the view moves on by what
    // went out.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ReceiveExactly(int fd, char* buffer, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    const ssize_t got = ::recv(fd, buffer, size, 0);
    // Zero means that the peer closed its side before the wanted size was reached.
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    buffer += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::string Frame(std::string_view payload) {
  const auto size = static_cast<std::uint32_t>(payload.size());
  // The bytes are placed by shifts, so the order does not depend on the machine: a 7-byte payload
  // gets 07 00 00 00 in front.
  std::string framed{static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                     static_cast<char>((size >> 16) & 0xFF), static_cast<char>(size >> 24)};
  framed += payload;
  return framed;
}

// One framed message; none when it is cut short, oversized or late.
std::optional<std::string> ReceiveFrame(int fd, Clock::time_point deadline) {
  unsigned char prefix[4];
  if (!ReceiveExactly(fd, reinterpret_cast<char*>(prefix), 4, deadline)) return std::nullopt;
  const std::uint32_t size = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (static_cast<std::uint32_t>(prefix[3]) << 24);
  // Checked before the buffer is made, so that a prefix cannot demand an allocation beyond the
  // limit. A payload of exactly the limit passes.
  if (size > kMostInstanceMessageBytes) return std::nullopt;
  std::string payload(size, '\0');
  if (!ReceiveExactly(fd, payload.data(), size, deadline)) return std::nullopt;
  return payload;
}

}  // namespace

std::filesystem::path InstanceSocketPath() { return PrivateTempDir() / "instance.socket"; }

// Returns a whole frame, length included, while DecodeInstanceRequest takes the bare payload that
// ReceiveFrame hands out.
std::string EncodeInstanceRequest(const InstanceRequest& request) {
  std::string payload(request.kind == InstanceRequest::Kind::Open ? kOpen : kClose);
  payload += request.text;
  return Frame(payload);
}

std::optional<InstanceRequest> DecodeInstanceRequest(std::string_view payload) {
  if (payload.size() > kMostInstanceMessageBytes) return std::nullopt;
  if (payload.starts_with(kOpen)) return InstanceRequest{InstanceRequest::Kind::Open, std::string(payload.substr(kOpen.size()))};
  if (payload.starts_with(kClose)) {
    const auto text = payload.substr(kClose.size());
    const auto window = ParseInt(text);
    // ParseInt refuses empty text, so front() has a character to look at. "close\n42" passes;
    // "close\n0", "close\n-3" and "close\n4x" do not.
    if (!window || *window <= 0 || text.front() == '-' || text.front() == '+') return std::nullopt;
    return InstanceRequest{InstanceRequest::Kind::Close, std::string(text)};
  }
  return std::nullopt;
}

std::optional<std::string> SendInstanceRequest(const InstanceRequest& request, std::chrono::milliseconds timeout,
                                               const std::filesystem::path& socketPath) {
  // One deadline covers connecting, sending and the reply. Failures give none; otherwise the
  // reply's payload comes back as received, which from ServeOne is "ok" or "refused".
  const auto deadline = Clock::now() + timeout;
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.Valid()) return std::nullopt;
  std::optional<SocketAddress> address;
  try {
    address.emplace(socketPath);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (::connect(socket.Get(), address->Get(), address->Size()) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return std::nullopt;
    if (!WaitFor(socket.Get(), POLLOUT, deadline)) return std::nullopt;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return std::nullopt;
  }
  // The receiver must be of our own user too: nobody else may answer for the main program.
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(socket.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) return std::nullopt;
  if (!SendAll(socket.Get(), EncodeInstanceRequest(request), deadline)) return std::nullopt;
  return ReceiveFrame(socket.Get(), deadline);
}

InstanceServer::InstanceServer(std::filesystem::path socketPath) : path_(std::move(socketPath)) {
  // Must live through both bind calls and the probe, as its path may run through a descriptor it
  // holds.
  const SocketAddress address(path_);
  listener_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener_.Valid()) throw std::system_error(errno, std::generic_category(), "cannot make a socket");
  // A socket file left by a program that ended is stale once nobody answers on it.
  if (::bind(listener_.Get(), address.Get(), address.Size()) != 0) {
    if (errno != EADDRINUSE) throw std::system_error(errno, std::generic_category(), "cannot bind " + path_.string());
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // An answer means a living receiver. Throwing here leaves that receiver's socket file alone,
    // since the destructor does not run for an object whose constructor failed.
    if (probe.Valid() && ::connect(probe.Get(), address.Get(), address.Size()) == 0) {
      throw std::system_error(EADDRINUSE, std::generic_category(), "another receiver listens on " + path_.string());
    }
    ::unlink(path_.c_str());
    if (::bind(listener_.Get(), address.Get(), address.Size()) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot bind " + path_.string());
    }
  }
  if (::listen(listener_.Get(), 8) != 0) throw std::system_error(errno, std::generic_category(), "cannot listen");
}

InstanceServer::~InstanceServer() { ::unlink(path_.c_str()); }

// False means that no client was taken in; a client that was refused still gives true. The handler
// runs inside this call, after the user, frame and request checks have passed, and its result
// picks the reply. It must be set, while refused may be empty.
bool InstanceServer::ServeOne(std::chrono::milliseconds timeout, const std::function<bool(const InstanceRequest&)>& handler,
                              const std::function<void(std::string_view reason)>& refused) {
  const auto deadline = Clock::now() + timeout;
  if (!WaitFor(listener_.Get(), POLLIN, deadline)) return false;
  UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!client.Valid()) return false;
  ucred peer{};
  socklen_t length = sizeof peer;
  const bool sameUser = ::getsockopt(client.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
  // A client gets a second to say what it wants; the reply must not wait on a stuck peer either.
  const auto clientDeadline = Clock::now() + std::chrono::seconds(1);
  bool accepted = false;
  const auto refuse = [&](std::string_view reason) {
    if (refused) refused(reason);
  };
  if (!sameUser) {
    refuse("the client belongs to another user");
  } else if (const auto payload = ReceiveFrame(client.Get(), clientDeadline); !payload) {
    refuse("no complete request within its size and time limits");
  } else if (const auto request = DecodeInstanceRequest(*payload); !request) {
    refuse("malformed request");
  } else {
    accepted = handler(*request);
  }
  SendAll(client.Get(), Frame(accepted ? "ok" : "refused"), clientDeadline);
  return true;
}

}  // namespace platform
