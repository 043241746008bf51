/*
 * Downloads a package into a folder and checks its signature while the bytes arrive.
 * DownloadPackage opens a SaveFile for the target, then GetToSink hands each chunk first to a
 * PackageVerifier and then to the file. Commit puts the file in place only after Finish and the
 * version check have passed; an exception before that drops it uncommitted. Trouble with the local
 * file is turned into a TransferError of kind LocalFile, so callers handle it like a failed
 * transfer.
 */
#include "package_download.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "online/http_client.h"
#include "platform/files.h"

namespace renovo {
namespace {

using online::TransferError;

// The bytes an unprivileged user may still write in folder; none when it cannot be asked.
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& folder) {
  struct statvfs info{};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// EDQUOT counts too: a user over quota cannot write even when the disk itself has room.
bool IsDiskFull(const std::error_code& error) {
  return error == std::errc::no_space_on_device || error.value() == EDQUOT;
}

[[noreturn]] void ThrowWriteFailure(const platform::SaveFile& file) {
  if (IsDiskFull(file.Error())) throw TransferError(TransferError::Kind::LocalFile, "disk full");
  throw TransferError(TransferError::Kind::LocalFile, "cannot write " + file.Target().string());
}

}  // namespace

std::string DownloadFileName(std::string_view url) {
  const auto slash = url.rfind('/');
  std::string_view name = slash == std::string_view::npos ? std::string_view() : url.substr(slash + 1);
  // Four characters or fewer, such as "v1.2", end as "installer"; "setup.run" is kept, but
  // "setup.run?x=1" is not, because of "?" and "=".
  if (name.size() <= 4) name = {};
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  };
  if (name.empty() || name.front() == '.' || !std::all_of(name.begin(), name.end(), allowed)) return "installer";
  return std::string(name);
}

std::filesystem::path DownloadPackage(const std::string& url, const std::filesystem::path& folder, const PublicKey& key,
                                      std::string_view offeredVersion, const online::TransferOptions& options,
                                      const online::ProgressFunction& progress, const online::CancelFlag* cancel) {
  const std::filesystem::path target = folder / DownloadFileName(url);
  std::unique_ptr<platform::SaveFile> file;
  try {
    file = std::make_unique<platform::SaveFile>(target, platform::SaveFile::Sync::No);
  } catch (const std::system_error& error) {
    throw TransferError(TransferError::Kind::LocalFile, IsDiskFull(error.code()) ? "disk full" : error.what());
  } catch (const std::exception& error) {
    throw TransferError(TransferError::Kind::LocalFile, error.what());
  }
  online::TransferOptions limited = options;
  // Zero is replaced as well, so the transfer has an upper bound whatever the caller passed.
  if (limited.mostBodyBytes == 0 || limited.mostBodyBytes > kMostPackageBytes) limited.mostBodyBytes = kMostPackageBytes;
  PackageVerifier verifier(key);
  const auto checkLength = [&](std::uint64_t announced) {
    const auto free = FreeBytes(folder);
    // With an announced length of zero, or no answer from FreeBytes, this check is skipped and a
    // full folder shows up at the write instead.
    if (announced != 0 && free && announced > *free) {
      throw TransferError(TransferError::Kind::LocalFile, "disk full: the package needs " + std::to_string(announced) +
                                                              " bytes, " + std::to_string(*free) + " are free");
    }
  };
  online::GetToSink(url, [&](std::span<const std::byte> bytes) {
        verifier.Update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        if (!file->Write(bytes)) ThrowWriteFailure(*file);
        return true;
      }, limited, progress, cancel, checkLength);
  if (!verifier.Finish()) throw PackageError("the package is not signed by the maker");
  // Finish fills Version(), so this has to follow it, and it must come before Commit to keep an
  // older package from replacing the target.
  RequireOfferedVersion(verifier.Version(), offeredVersion);
  if (!file->Commit()) ThrowWriteFailure(*file);
  return target;
}

}  // namespace renovo
