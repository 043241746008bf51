// Downloads and verifies a 256 MB signed package from a loopback HTTPS server, side by side in one
// run with curl -o followed by openssl dgst -verify of the same package; prints both times and the
// peak memory of this process. Usage: online_download_bench [MEGABYTES]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "package_download.h"
#include "test_servers.h"
#include "test_support.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 256;
  testing_support::TempDir folder;
  const auto certificate = online_testing::MakeCertificate(folder.Path());
  const auto key = online_testing::MakeKeyPair(folder.Path(), "release");
  testing_support::RunCommand("head -c " + std::to_string(megabytes) + "M /dev/urandom > " +
                              testing_support::ShellQuote((folder / "installer").string()));
  online_testing::MakeSignedPackage(folder / "installer", key, folder / "package.bin", "2.0");
  online_testing::ServiceServer server(folder / "service", &certificate);
  server.AnswerFile("/package.bin", folder / "package.bin");
  std::filesystem::create_directory(folder / "ours");
  std::filesystem::create_directory(folder / "theirs");

  online::TransferOptions options;
  options.caFile = certificate.certificate.string();
  const auto publicKey = renovo::PublicKey::FromPem(testing_support::ReadString(key.publicKey));
  const auto ourStart = Clock::now();
  renovo::DownloadPackage(server.Url("/package.bin"), folder / "ours", publicKey, "2.0", options, {}, nullptr);
  const double ours = std::chrono::duration<double>(Clock::now() - ourStart).count();

  // The same with programs we did not write: fetch, split off the signature, verify.
  const std::string q = testing_support::ShellQuote((folder / "theirs").string());
  const auto theirStart = Clock::now();
  const int status = testing_support::RunCommand(
      "cd " + q + " && curl -s --cacert " + testing_support::ShellQuote(certificate.certificate.string()) + " -o package.bin " +
      server.Url("/package.bin") +
      " && size=$(tail -c 8 package.bin | head -c 4 | od -An -tu4 | tr -d ' ') && total=$(stat -c %s package.bin)"
      " && tail -c $((size + 8)) package.bin | head -c $size > sig && head -c $((total - size - 8)) package.bin > part"
      " && openssl dgst -sha256 -verify " + testing_support::ShellQuote(key.publicKey.string()) + " -signature sig part >/dev/null");
  const double theirs = std::chrono::duration<double>(Clock::now() - theirStart).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("package %d MB\nrenovo download+verify: %.2f s\ncurl -o + openssl dgst -verify: %.2f s (status %d)\n"
              "ratio: %.2f\npeak memory of this process: %.1f MB\n",
              megabytes, ours, theirs, status, ours / theirs, usage.ru_maxrss / 1024.0);
  return status == 0 ? 0 : 1;
}
