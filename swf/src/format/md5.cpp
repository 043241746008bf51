/*
 * Computes MD5 digests and, on top of them, the "$1$" form of password hash. Data given to Add in
 * pieces of any size is gathered into 64-byte blocks, which Block mixes into the four state words;
 * Finish pads the message and returns the 16 bytes. ComputeMd5Crypt chains many such digests over
 * password and salt, using a new Md5 object for each. An object serves one message, since Finish
 * leaves the padding in its state.
 */
#include "swf/md5.h"

#include <bit>
#include <cstring>
#include <random>

#include "platform/bounded_reader.h"

namespace swf {

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                             14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The position of a character is its six-bit value: '.' is 0, '/' is 1, '0' is 2 and 'z' is 63.
// This order differs from that of Base64.
constexpr char kCryptAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

Md5::Md5() noexcept : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

// Mixes exactly 64 bytes into the state. The four groups of 16 steps differ in their mixing
// function and in the order g in which they take the message words; adding the results to the old
// state chains the blocks.
void Md5::Block(const std::uint8_t* block) noexcept {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = platform::LoadU32LE(block + 4 * i);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    int g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const std::uint32_t rotated = std::rotl(a + f + kSines[i] + m[g], kShifts[i]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Add(std::span<const std::uint8_t> bytes) noexcept {
  // The bytes waiting in buffer_ are not counted separately: their number is the total length
  // modulo 64, so it has to be taken before length_ grows.
  std::size_t used = static_cast<std::size_t>(length_ % 64);
  length_ += bytes.size();
  std::size_t i = 0;
  if (used > 0) {
    const std::size_t take = std::min(bytes.size(), 64 - used);
    std::memcpy(buffer_.data() + used, bytes.data(), take);
    used += take;
    i = take;
    // Still short of a full block, so the bytes just wait in the buffer.
    if (used < 64) return;
    Block(buffer_.data());
  }
  // Full blocks are hashed straight from the input, and only the tail is kept for the next call.
  for (; i + 64 <= bytes.size(); i += 64) Block(bytes.data() + i);
  if (i < bytes.size()) std::memcpy(buffer_.data(), bytes.data() + i, bytes.size() - i);
}

std::array<std::uint8_t, 16> Md5::Finish() noexcept {
  // Taken before the padding, because Add counts padding bytes in length_ too. For "abc" it is 24:
  // one 0x80 byte and 52 zeros bring the length to 56, and the eight length bytes complete the
  // block. A 60-byte message runs on into a second block.
  const std::uint64_t bits = length_ * 8;
  const std::uint8_t pad = 0x80;
  Add(std::span<const std::uint8_t>(&pad, 1));
  const std::uint8_t zero = 0;
  while (length_ % 64 != 56) Add(std::span<const std::uint8_t>(&zero, 1));
  std::uint8_t lengthBytes[8];
  for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Add(lengthBytes);
  std::array<std::uint8_t, 16> digest{};
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  return digest;
}

std::array<std::uint8_t, 16> Md5::Digest(std::string_view text) noexcept {
  Md5 md5;
  md5.Add(text);
  return md5.Finish();
}

std::string ComputeMd5Crypt(std::string_view password, std::string_view salt) {
  constexpr std::string_view kMagic = "$1$";
  // Lets a complete earlier result serve as the salt: "$1$ab$..." yields "ab", so the same
  // password gives the same string again.
  if (salt.substr(0, kMagic.size()) == kMagic) salt.remove_prefix(kMagic.size());
  std::string saltText;
  // Only the first two characters count. A shorter salt is dropped entirely and two random
  // characters take its place, so such calls can give different results for one password.
  if (salt.size() >= 2) {
    saltText = std::string(salt.substr(0, 2));
  } else {
    std::random_device random;
    std::uniform_int_distribution<int> pick(0, 63);
    saltText = {kCryptAlphabet[pick(random)], kCryptAlphabet[pick(random)]};
  }

  Md5 inner;
  inner.Add(password);
  inner.Add(saltText);
  inner.Add(password);
  const auto innerDigest = inner.Finish();

  Md5 outer;
  outer.Add(password);
  outer.Add(kMagic);
  outer.Add(saltText);
  // Adds as many digest bytes as the password has, repeating the digest if needed: 20 bytes of
  // password take 16 and then 4.
  for (std::size_t left = password.size(); left > 0; left -= std::min<std::size_t>(left, 16)) {
    outer.Add(std::span<const std::uint8_t>(innerDigest.data(), std::min<std::size_t>(left, 16)));
  }
  const std::uint8_t zero = 0;
  const std::uint8_t first = password.empty() ? 0 : static_cast<std::uint8_t>(password[0]);
  // Walks the bits of the password length from the lowest, adding a zero byte for a 1 and the
  // first password byte for a 0. Length 5, binary 101, adds zero, first, zero.
  for (std::size_t bits = password.size(); bits > 0; bits >>= 1) {
    outer.Add(std::span<const std::uint8_t>((bits & 1) ? &zero : &first, 1));
  }
  auto digest = outer.Finish();

  // Each round hashes the previous digest, so the rounds must run in order. Round 0 takes digest
  // and password; round 1 takes password, salt, password and digest.
  for (int i = 0; i < 1000; ++i) {
    Md5 round;
    if (i & 1) {
      round.Add(password);
    } else {
      round.Add(digest);
    }
    if (i % 3 != 0) round.Add(saltText);
    if (i % 7 != 0) round.Add(password);
    if (i & 1) {
      round.Add(digest);
    } else {
      round.Add(password);
    }
    digest = round.Finish();
  }

  std::string result = std::string(kMagic) + saltText + "$";
  // Emits the lowest six bits first. Three bytes fill four characters; the single byte left over
  // needs two, so 0xFF becomes "z1". That makes 22 characters for the 16 bytes.
  const auto emit = [&](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      result += kCryptAlphabet[value & 63];
      value >>= 6;
    }
  };
  const int groups[5][3] = {{0, 6, 12}, {1, 7, 13}, {2, 8, 14}, {3, 9, 15}, {4, 10, 5}};
  for (const auto& g : groups) {
    emit((static_cast<std::uint32_t>(digest[g[0]]) << 16) | (digest[g[1]] << 8) | digest[g[2]], 4);
  }
  emit(digest[11], 2);
  return result;
}

}  // namespace swf
