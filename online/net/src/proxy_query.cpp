/*
 * Finds the HTTP proxy that the system settings name for an address. SystemProxyFor asks libproxy,
 * strips the first answer down to host and port, and lets ParseProxyList split it; that function
 * also reads lists with an entry per protocol.
 */
#include "online/proxy_query.h"

#include <proxy.h>

#include <memory>

#include "platform/numbers.h"

namespace online {

std::optional<HostAndPort> ParseProxyList(std::string_view list) {
  // In "https=proxy2:443;http=proxy5:81" the search skips "https=", as an 's' follows "http", and
  // leaves "proxy5:81". Without an "http=" entry the text is used as it stands.
  if (const auto http = list.find("http="); http != std::string_view::npos) {
    list.remove_prefix(http + 5);
    if (const auto end = list.find(';'); end != std::string_view::npos) list = list.substr(0, end);
  }
  const auto colon = list.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  HostAndPort result;
  result.host = std::string(list.substr(0, colon));
  const auto port = platform::ParseInt(list.substr(colon + 1));
  // A port that is no number or lies outside 0 to 65535 becomes 0; the host is still returned.
  result.port = port && *port >= 0 && *port <= 65535 ? static_cast<int>(*port) : 0;
  return result;
}

std::optional<HostAndPort> SystemProxyFor(const std::string& url) {
  struct FactoryDeleter {
    void operator()(pxProxyFactory* factory) const noexcept { px_proxy_factory_free(factory); }
  };
  std::unique_ptr<pxProxyFactory, FactoryDeleter> factory(px_proxy_factory_new());
  if (!factory) return std::nullopt;
  char** proxies = px_proxy_factory_get_proxies(factory.get(), url.c_str());
  if (!proxies) return std::nullopt;
  // Only the first answer counts, and only a named HTTP proxy: "http://host:port".
  std::string first = proxies[0] ? proxies[0] : "";
  // The first entry was copied above, so libproxy's array can be released before the early returns
  // below.
  px_proxy_factory_free_proxies(proxies);
  constexpr std::string_view kScheme = "http://";
  if (first.rfind(kScheme, 0) != 0) return std::nullopt;
  std::string list = first.substr(kScheme.size());
  // The path goes first, so an '@' in it is not taken for the end of a login: "user:pw@host:3128/"
  // becomes "user:pw@host:3128", then "host:3128".
  if (const auto slash = list.find('/'); slash != std::string::npos) list.resize(slash);
  if (const auto at = list.rfind('@'); at != std::string::npos) list.erase(0, at + 1);
  return ParseProxyList(list);
}

}  // namespace online
