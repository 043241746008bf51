/*
 * Checks signed packages and takes the installer out of them. A package is the installer, the
 * version text, its size, the signature, and a trailer with the signature's size and "TVS2"; the
 * signature covers all that stands before it. PackageVerifier is fed the bytes in order through
 * Update, holds back the tail because only the end tells where the signature starts, and decides
 * in Finish. Version and InstallerSize have a meaning only after Finish has returned true, so
 * callers ask for them last.
 */
#include "signed_package.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/folders.h"

namespace renovo {
namespace {

// The bytes that may belong to the trailers: they are digested only once Finish knows where the
// signature starts.
constexpr std::size_t kHeldBytes = kMostSignatureBytes + kSignatureTrailerBytes + kMostVersionBytes + kVersionSizeBytes;
constexpr std::size_t kChunkBytes = 1 << 20;

// Reads a file in chunks into the verifier, handing each chunk on to also (when set).
template <class Also>
bool StreamFile(int fd, PackageVerifier& verifier, Also also) {
  std::vector<std::uint8_t> buffer(kChunkBytes);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // An empty file also ends here with true; it is Finish that turns it down for lack of a
    // trailer.
    if (got == 0) return true;
    if (got < 0) {
      // A signal interrupted the read before any byte came, so it is simply repeated.
      if (errno == EINTR) continue;
      return false;
    }
    const std::span<const std::uint8_t> chunk(buffer.data(), static_cast<std::size_t>(got));
    verifier.Update(chunk);
    if (!also(chunk)) return false;
  }
}

// The lowest byte comes first: 34 12 00 00 in hex gives 0x1234, which is 4660. The last byte is
// widened before the shift, as a value of 128 or more would not fit a signed int. Callers pass at
// least four bytes.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

// packageEnd is only the tail of the package and packageSize the length of the whole, so a size
// that cannot fit is refused before anyone computes offsets with it.
std::optional<std::uint32_t> ReadSignatureTrailer(std::span<const std::uint8_t> packageEnd, std::uint64_t packageSize) {
  if (packageEnd.size() < kSignatureTrailerBytes || packageSize < packageEnd.size()) return std::nullopt;
  const auto trailer = packageEnd.last(kSignatureTrailerBytes);
  if (std::memcmp(trailer.data() + 4, "TVS2", 4) != 0) return std::nullopt;
  const std::uint32_t size = ReadU32(trailer);
  if (size == 0 || size > kMostSignatureBytes) return std::nullopt;
  // Before the signature: at least one installer byte and a version of at least one byte.
  if (packageSize < std::uint64_t{size} + kSignatureTrailerBytes + kVersionSizeBytes + 2) return std::nullopt;
  return size;
}

std::optional<std::string> ReadVersionTrailer(std::span<const std::uint8_t> signedEnd, std::uint64_t signedSize) {
  if (signedEnd.size() < kVersionSizeBytes || signedSize < signedEnd.size()) return std::nullopt;
  const std::uint32_t size = ReadU32(signedEnd.last(kVersionSizeBytes));
  // The limit on size is tested before the sums, so size + kVersionSizeBytes cannot wrap round.
  // The last test leaves at least one byte for the installer.
  if (size == 0 || size > kMostVersionBytes || signedEnd.size() < size + kVersionSizeBytes ||
      signedSize < std::uint64_t{size} + kVersionSizeBytes + 1) {
    return std::nullopt;
  }
  // For "1.2.0" the stored size is 5: the last 5 bytes plus the size field are taken, and the
  // first 5 of those are the text.
  const auto text = signedEnd.last(size + kVersionSizeBytes).first(size);
  std::string version(reinterpret_cast<const char*>(text.data()), text.size());
  if (!ParseVersion(version)) return std::nullopt;
  return version;
}

// "1.10.3" gives 1, 10, 3; an empty text, "1..2", "1." and "1.2b" give none. Nine digits at most
// keep each number below 2^32, so the sum below cannot overflow.
std::optional<std::vector<std::uint32_t>> ParseVersion(std::string_view text) {
  constexpr std::size_t kMostNumbers = 8, kMostDigits = 9;
  std::vector<std::uint32_t> numbers;
  for (;;) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > kMostDigits || numbers.size() == kMostNumbers) return std::nullopt;
    std::uint32_t number = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    numbers.push_back(number);
    if (dot == std::string_view::npos) return numbers;
    text.remove_prefix(dot + 1);
  }
}

// Numbers are compared from the left and missing ones count as 0, so "1.9" is older than "1.10"
// and "1.2" equals "1.2.0". A text that is no version counts as older, which makes callers refuse
// it.
bool IsOlderVersion(std::string_view a, std::string_view b) {
  const auto first = ParseVersion(a), second = ParseVersion(b);
  if (!first || !second) return true;
  for (std::size_t k = 0; k < std::max(first->size(), second->size()); ++k) {
    const std::uint32_t x = k < first->size() ? (*first)[k] : 0, y = k < second->size() ? (*second)[k] : 0;
    if (x != y) return x < y;
  }
  return false;
}

void RequireOfferedVersion(std::string_view packageVersion, std::string_view offeredVersion) {
  // Tested apart because IsOlderVersion would also say true here, and the error would then blame
  // the package.
  if (!ParseVersion(offeredVersion)) throw PackageError("the offered version is no version number");
  if (IsOlderVersion(packageVersion, offeredVersion)) {
    throw PackageError("the package holds version " + std::string(packageVersion) + ", older than the version offered");
  }
}

PublicKey PublicKey::FromPem(std::string_view pem) {
  // The memory BIO reads straight from pem, which has to last until the key is parsed.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  if (!key) throw PackageError("no public key");
  PublicKey result;
  result.key_.reset(key, Deleter{});
  return result;
}

// A failed set-up is not thrown but kept in failed_, which nothing resets, so Finish then returns
// false.
PackageVerifier::PackageVerifier(const PublicKey& key) : context_(EVP_MD_CTX_new()), key_(key) {
  if (!context_ || EVP_DigestVerifyInit(context_, nullptr, EVP_sha256(), nullptr, key_.Get()) != 1) failed_ = true;
  held_.reserve(kHeldBytes * 2);
}

PackageVerifier::~PackageVerifier() { EVP_MD_CTX_free(context_); }

void PackageVerifier::Digest(std::span<const std::uint8_t> bytes) {
  if (!failed_ && !bytes.empty() && EVP_DigestVerifyUpdate(context_, bytes.data(), bytes.size()) != 1) failed_ = true;
}

// Digests what is surely signed and keeps the last kHeldBytes. If that limit were 10, with 8 bytes
// held and 5 arriving, the 3 oldest would be digested and 10 kept.
void PackageVerifier::Update(std::span<const std::uint8_t> bytes) {
  total_ += bytes.size();
  if (held_.size() + bytes.size() <= kHeldBytes) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    return;
  }
  // Everything but the last kHeldBytes can no longer be part of the trailer.
  const std::size_t keep = kHeldBytes;
  if (bytes.size() >= keep) {
    // The held bytes came earlier in the package, so they must be digested before the new ones;
    // the digest depends on order.
    Digest(held_);
    Digest(bytes.first(bytes.size() - keep));
    held_.assign(bytes.end() - static_cast<std::ptrdiff_t>(keep), bytes.end());
  } else {
    const std::size_t release = held_.size() + bytes.size() - keep;
    Digest(std::span(held_).first(release));
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(release));
    held_.insert(held_.end(), bytes.begin(), bytes.end());
  }
}

// Call it once, after the last Update: it digests the held bytes and closes the digest.
bool PackageVerifier::Finish() {
  const auto size = ReadSignatureTrailer(held_, total_);
  if (failed_ || !size) return false;
  // The same spot is counted twice, as an offset in held_ and as a length from the start of the
  // package.
  const std::size_t signatureStart = held_.size() - kSignatureTrailerBytes - *size;
  const std::uint64_t signedSize = total_ - kSignatureTrailerBytes - *size;
  const auto signedEnd = std::span(held_).first(signatureStart);
  auto version = ReadVersionTrailer(signedEnd, signedSize);
  if (!version) return false;
  // The version text and its size are digested with the rest, so changing either breaks the
  // signature.
  Digest(signedEnd);
  if (failed_) return false;
  // OpenSSL gives 1 for a match and zero or a negative value otherwise, so only 1 may pass.
  if (EVP_DigestVerifyFinal(context_, held_.data() + signatureStart, *size) != 1) return false;
  installerSize_ = signedSize - kVersionSizeBytes - version->size();
  version_ = std::move(*version);
  return true;
}

// False stands for an unreadable file as well as for a bad signature.
bool VerifyPackageFile(const std::filesystem::path& package, const PublicKey& key) {
  platform::UniqueFd file(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return false;
  PackageVerifier verifier(key);
  return StreamFile(file.Get(), verifier, [](auto) { return true; }) && verifier.Finish();
}

std::filesystem::path ExtractInstaller(const std::filesystem::path& package, const PublicKey& key,
                                       std::string_view offeredVersion, const std::filesystem::path& folder) {
  platform::UniqueFd source(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.Valid()) throw PackageError("cannot read the package");
  const std::filesystem::path target = platform::CreateUniqueFile(folder, "installer-", "");
  bool done = false;
  // Removes the file on every exit by exception. It refers to done, so setting that at the end is
  // enough to keep the file.
  struct Cleanup {
    const std::filesystem::path& path;
    const bool& done;
    ~Cleanup() {
      if (!done) ::unlink(path.c_str());
    }
  } cleanup{target, done};
  platform::UniqueFd output(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!output.Valid()) throw PackageError("cannot write the installer");
  PackageVerifier verifier(key);
  // The same chunk is verified and written in one pass, so the verdict holds for the bytes in the
  // copy even if the package file changes meanwhile.
  const bool copied = StreamFile(source.Get(), verifier, [&](std::span<const std::uint8_t> chunk) {
    return platform::WriteAll(output.Get(), std::as_bytes(chunk));
  });
  if (!copied) throw PackageError("cannot copy the installer");
  if (!verifier.Finish()) throw PackageError("the package is not signed by the maker");
  RequireOfferedVersion(verifier.Version(), offeredVersion);
  // The copy holds the version and the signature too until here; only the verified installer
  // bytes stay.
  if (::ftruncate(output.Get(), static_cast<off_t>(verifier.InstallerSize())) != 0 || ::fchmod(output.Get(), 0700) != 0 ||
      ::close(output.Release()) != 0) {
    // close is checked because it can report a late write error, and Release keeps output from
    // closing the descriptor a second time.
    throw PackageError("cannot write the installer");
  }
  done = true;
  return target;
}

}  // namespace renovo
