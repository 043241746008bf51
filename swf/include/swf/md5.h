#pragma once
// The MD5 digest (RFC 1321) and the MD5-crypt password hash ("$1$" scheme) that the Protect
// family of tags writes.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace swf {

// An incremental MD5 digest: Add bytes, then Finish once.
class Md5 {
 public:
  Md5() noexcept;
  void Add(std::span<const std::uint8_t> bytes) noexcept;
  void Add(std::string_view text) noexcept {
    Add(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // The digest; the object must not be used afterwards.
  std::array<std::uint8_t, 16> Finish() noexcept;

  static std::array<std::uint8_t, 16> Digest(std::string_view text) noexcept;

 private:
  void Block(const std::uint8_t* block) noexcept;
  std::array<std::uint32_t, 4> state_;
  std::uint64_t length_ = 0;
  std::array<std::uint8_t, 64> buffer_{};
};

// The MD5-crypt text "$1$" salt "$" hash of a password. A leading "$1$" of the salt is removed;
// of the rest the first two characters are the salt, and with fewer than two a random two-character
// salt of the crypt alphabet is drawn.
std::string ComputeMd5Crypt(std::string_view password, std::string_view salt);

}  // namespace swf
