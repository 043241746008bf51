#include "package_download.h"

#include "online/http_client.h"
#include <algorithm>

#include "platform/files.h"

namespace renovo {

std::string DownloadFileName(std::string_view url) {
  const auto slash = url.rfind('/');
  std::string_view name = slash == std::string_view::npos ? std::string_view() : url.substr(slash + 1);
  if (name.size() <= 4) name = {};
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  };
  if (name.empty() || name.front() == '.' || !std::all_of(name.begin(), name.end(), allowed)) return "installer";
  return std::string(name);
}

std::filesystem::path DownloadPackage(const std::string& url, const std::filesystem::path& folder, const PublicKey& key,
                                      const online::TransferOptions& options, const online::ProgressFunction& progress,
                                      const online::CancelFlag* cancel) {
  using online::TransferError;
  const std::filesystem::path target = folder / DownloadFileName(url);
  std::unique_ptr<platform::SaveFile> file;
  try {
    file = std::make_unique<platform::SaveFile>(target, platform::SaveFile::Sync::No);
  } catch (const std::exception& error) {
    throw TransferError(TransferError::Kind::LocalFile, error.what());
  }
  PackageVerifier verifier(key);
  online::GetToSink(url, [&](std::span<const std::byte> bytes) {
        verifier.Update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        return file->Write(bytes);
      }, options, progress, cancel);
  if (!verifier.Finish()) throw PackageError("the package is not signed by the maker");
  if (!file->Commit()) throw TransferError(TransferError::Kind::LocalFile, "cannot write " + target.string());
  return target;
}

}  // namespace renovo
