// Fuzz entry point: signed packages, streamed through the verifier in uneven pieces.
#include <cstddef>
#include <cstdint>
#include <span>

#include "signed_package.h"

namespace {
constexpr const char* kKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE2Yt3MgfARaZOYXxfhC0Hi+Lp3IeX\n"
    "pGYbrklewfs/G7pEFW2FseNSlrC/ya7NgMlTVoqY3lHBAsZZA0Vc74/0WQ==\n"
    "-----END PUBLIC KEY-----\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the key is parsed on the first run and reused by later ones.
  static const auto key = renovo::PublicKey::FromPem(kKey);
  const std::span<const std::uint8_t> bytes(data, size);
  renovo::ReadSignatureTrailer(bytes.last(std::min<std::size_t>(size, 64)), size);
  renovo::PackageVerifier verifier(key);
  std::size_t at = 0, piece = 1;
  // Pieces grow as 1, 4, 13, 40, so boundaries fall at uneven offsets; the minimum cuts the last
  // one. An input of 10 bytes goes in as 1, 4 and 5.
  while (at < size) {
    const std::size_t take = std::min(piece, size - at);
    verifier.Update(bytes.subspan(at, take));
    at += take;
    piece = piece * 3 + 1;
  }
  verifier.Finish();
  return 0;
}
