#pragma once
// Signed installer packages: the installer's bytes, a signature over them (SHA-256, as
// "openssl dgst -sha256 -sign" makes it), the signature's size as a little-endian 32-bit number
// and the marker "TVSG". Packages come from the network: every size is checked before it is
// trusted, and the bytes are verified as they stream past, never read whole into memory.

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace renovo {

// Larger signatures than any key of ours makes are damage.
inline constexpr std::size_t kMostSignatureBytes = 4096;
inline constexpr std::size_t kSignatureTrailerBytes = 8;

// The signature's size from the last bytes of a package; none when the marker is missing, the
// size is 0 or over kMostSignatureBytes, or the package is too short to hold the signature and at
// least one installer byte.
std::optional<std::uint32_t> ReadSignatureTrailer(std::span<const std::uint8_t> packageEnd, std::uint64_t packageSize);

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  // True when the trailer is sound and the signature verifies. Call once.
  bool Finish();
  // The installer's size, once Finish returned true.
  std::uint64_t InstallerSize() const noexcept { return installerSize_; }

 private:
  void Digest(std::span<const std::uint8_t> bytes);
  EVP_MD_CTX* context_;
  PublicKey key_;
  std::vector<std::uint8_t> held_;
  std::uint64_t total_ = 0;
  std::uint64_t installerSize_ = 0;
  bool failed_ = false;
};

// Verifies a package file; true when it is sound and signed by key.
bool VerifyPackageFile(const std::filesystem::path& package, const PublicKey& key);

// Copies the installer out of a package into a new file of mode 0700 in folder, verifying the
// bytes as they are copied, and returns its path. Throws PackageError (and leaves no file) when
// the package cannot be read or is not soundly signed by key.
std::filesystem::path ExtractInstaller(const std::filesystem::path& package, const PublicKey& key,
                                       const std::filesystem::path& folder);

}  // namespace renovo
