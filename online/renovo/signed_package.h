#pragma once
// Signed installer packages. The signed part: the installer's bytes, the package's version as
// text ("2.1.0.0") and the version's size as a little-endian 32-bit number. Then a signature over
// the whole signed part (SHA-256, as "openssl dgst -sha256 -sign" makes it), the signature's size
// as a little-endian 32-bit number and the marker "TVS2". The version is signed with the
// installer, so an older package cannot pass for the one offered. Packages come from the
// network: every size is checked before it is trusted, and the bytes are verified as they stream
// past, never read whole into memory.

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace renovo {

// Larger signatures than any key of ours makes are damage.
inline constexpr std::size_t kMostSignatureBytes = 4096;
inline constexpr std::size_t kSignatureTrailerBytes = 8;
// A version is at most this long; its size field follows it.
inline constexpr std::size_t kMostVersionBytes = 64;
inline constexpr std::size_t kVersionSizeBytes = 4;

// The signature's size from the last bytes of a package; none when the marker is missing, the
// size is 0 or over kMostSignatureBytes, or the package is too short to hold the signature, a
// version and at least one installer byte.
std::optional<std::uint32_t> ReadSignatureTrailer(std::span<const std::uint8_t> packageEnd, std::uint64_t packageSize);

// The version from the last bytes of a signed part; none when its size is 0 or over
// kMostVersionBytes, the part is too short to hold it and at least one installer byte, or the
// text is no ParseVersion version.
std::optional<std::string> ReadVersionTrailer(std::span<const std::uint8_t> signedEnd, std::uint64_t signedSize);

// A version's numbers: 1 to 8 decimal numbers of 1 to 9 digits joined by single dots ("2.1.0.0");
// none for any other text.
std::optional<std::vector<std::uint32_t>> ParseVersion(std::string_view text);
// Whether version a is older than b; missing numbers count as 0 ("2" equals "2.0.0"). Both must
// be ParseVersion versions (an unreadable one counts as older).
bool IsOlderVersion(std::string_view a, std::string_view b);

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws PackageError when the package's version is older than the offered one, or the offered
// one is no version (nothing then shows the package to be new enough).
void RequireOfferedVersion(std::string_view packageVersion, std::string_view offeredVersion);

// A public key, from PEM text. Throws PackageError when the text holds none.
class PublicKey {
 public:
  static PublicKey FromPem(std::string_view pem);
  EVP_PKEY* Get() const noexcept { return key_.get(); }

 private:
  struct Deleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
  };
  std::shared_ptr<EVP_PKEY> key_;
};

// Verifies a package streamed through Update in pieces of any size: the last bytes are held back
// until Finish tells where the installer ends.
class PackageVerifier {
 public:
  explicit PackageVerifier(const PublicKey& key);
  ~PackageVerifier();
  PackageVerifier(const PackageVerifier&) = delete;
  PackageVerifier& operator=(const PackageVerifier&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  // True when the trailers are sound and the signature verifies. Call once.
  bool Finish();
  // The installer's size and the signed version, once Finish returned true.
  std::uint64_t InstallerSize() const noexcept { return installerSize_; }
  const std::string& Version() const noexcept { return version_; }

 private:
  void Digest(std::span<const std::uint8_t> bytes);
  EVP_MD_CTX* context_;
  PublicKey key_;
  std::vector<std::uint8_t> held_;
  std::uint64_t total_ = 0;
  std::uint64_t installerSize_ = 0;
  std::string version_;
  bool failed_ = false;
};

// Verifies a package file; true when it is sound and signed by key.
bool VerifyPackageFile(const std::filesystem::path& package, const PublicKey& key);

// Copies the installer out of a package into a new file of mode 0700 in folder, verifying the
// bytes as they are copied, and returns its path. Throws PackageError (and leaves no file) when
// the package cannot be read, is not soundly signed by key, or fails RequireOfferedVersion.
std::filesystem::path ExtractInstaller(const std::filesystem::path& package, const PublicKey& key,
                                       std::string_view offeredVersion, const std::filesystem::path& folder);

}  // namespace renovo
