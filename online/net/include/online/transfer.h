#pragma once
// What every transfer of the online programs shares: the proxy, the certificate authority, the
// time limits, progress reports and cancelling, and the error a failed transfer raises.
//
// Transfers block the calling thread; the programs run them on a worker thread and cancel them
// from the window's thread through a CancelFlag.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace online {

// A proxy server. An empty user name sends no credentials.
struct ProxySetting {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

struct TransferOptions {
  // Without a proxy the connection is direct, whatever the *_proxy variables say.
  std::optional<ProxySetting> proxy;
  // A PEM file of certificate authorities trusted in place of the system's (tests trust their
  // own); empty: the system's store. Certificates are always checked.
  std::string caFile;
  // Zero: no limit of that kind.
  std::chrono::seconds connectTimeout{0};
  std::chrono::seconds totalTimeout{0};
  // The read time-out: a transfer that receives nothing for this long fails.
  std::chrono::seconds stallTimeout{0};
  // The most bytes a download may bring: one that announces more fails before its body, one
  // that brings more fails as it passes the limit (TooLarge). Zero: no limit. Uploads ignore it.
  std::uint64_t mostBodyBytes = 0;
};

// Set from any thread to end a running transfer; the transfer then throws TransferError with
// Cancelled() true.
class CancelFlag {
 public:
  void Cancel() noexcept { cancelled_.store(true); }
  void Reset() noexcept { cancelled_.store(false); }
  bool Cancelled() const noexcept { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

// Bytes done and the announced total (0 while unknown); called on the transferring thread.
using ProgressFunction = std::function<void(std::uint64_t done, std::uint64_t total)>;

// A failed transfer. The message names what failed (never a password or a digest).
class TransferError : public std::runtime_error {
 public:
  enum class Kind { Network, Protocol, Refused, TooLarge, LocalFile, Cancelled };
  TransferError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind GetKind() const noexcept { return kind_; }
  bool Cancelled() const noexcept { return kind_ == Kind::Cancelled; }

 private:
  Kind kind_;
};

}  // namespace online
