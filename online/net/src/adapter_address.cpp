/*
 * Finds a network adapter's hardware address by walking the system's interface list, and writes it
 * as dashed hexadecimal text.
 */
#include "online/adapter_address.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace online {

std::string FormatAdapterAddress(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : bytes) {
    // The separator goes before every byte but the first, so bytes 0x00, 0x0C give "00-0C" and no
    // bytes give an empty text.
    if (!text.empty()) text += '-';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string FirstAdapterAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface can be listed once per address family, and ifa_addr may be null; the AF_PACKET
    // entry is the one holding the hardware address.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    // The reported length is capped at the size of the array, so the span cannot run past it.
    const std::span<const std::uint8_t> address(link->sll_addr, std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr));
    if (address.empty() || std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; })) continue;
    return FormatAdapterAddress(address);
  }
  return {};
}

}  // namespace online
