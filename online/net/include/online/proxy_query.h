#pragma once
// The system's proxy setting, in the form the online programs use it: one HTTP proxy host and
// port, or none.

#include <optional>
#include <string>
#include <string_view>

namespace online {

struct HostAndPort {
  std::string host;
  int port = 0;
  friend bool operator==(const HostAndPort&, const HostAndPort&) = default;
};

// The proxy list rule: with "http=" in it, what follows it up to the first ";"; then the host
// before the first ":" and the number after it (0 when it is no number). Without ":" no host.
std::optional<HostAndPort> ParseProxyList(std::string_view list);

// Asks libproxy which proxy the system names for url; a named HTTP proxy comes back as the list
// "host:port" through ParseProxyList, anything else (direct, automatic, other kinds) as none.
std::optional<HostAndPort> SystemProxyFor(const std::string& url);

}  // namespace online
