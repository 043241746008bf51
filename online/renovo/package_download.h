#pragma once
// The download of an offered installer package into the download folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "online/transfer.h"
#include "signed_package.h"

namespace renovo {

// No installer package is larger than this; a download announcing or bringing more is refused.
inline constexpr std::uint64_t kMostPackageBytes = std::uint64_t{1} << 30;

// The file name the package is kept under: the text after the last "/" of the address when it
// is longer than 4 characters; a name that is empty, starts with "." or holds anything but
// letters, digits, ".", "_" and "-" becomes "installer", so the server cannot name the user's
// other files.
std::string DownloadFileName(std::string_view url);

// Fetches url (https only) into folder/DownloadFileName(url), verifying the package as it
// arrives. The bytes go to a new file beside the target, which replaces the target only when the
// transfer was whole, the package is signed by key and its signed version is not older than
// offeredVersion, so a failure keeps the file that was there and leaves nothing else. At most
// kMostPackageBytes (or options.mostBodyBytes when smaller) are taken; a length announced beyond
// the folder's free space is refused before any byte is kept, and a folder that fills up is
// reported as "disk full". Returns the target. Throws online::TransferError for a failed or
// cancelled transfer (a folder that cannot be written included) and PackageError for a package
// not soundly signed or older than offered.
std::filesystem::path DownloadPackage(const std::string& url, const std::filesystem::path& folder, const PublicKey& key,
                                      std::string_view offeredVersion, const online::TransferOptions& options,
                                      const online::ProgressFunction& progress, const online::CancelFlag* cancel);

}  // namespace renovo
