#pragma once
// The hardware address of the machine's first network adapter, as the update service wants it.

#include <cstdint>
#include <span>
#include <string>

namespace online {

// "00-0C-29-3A-5B-7D": two upper-case hexadecimal digits per byte, joined by "-".
std::string FormatAdapterAddress(std::span<const std::uint8_t> bytes);

// The address of the first adapter that is not the loopback and has a non-zero address
// (getifaddrs, link-layer entries); empty when there is none.
std::string FirstAdapterAddress();

}  // namespace online
