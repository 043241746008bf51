#pragma once
// The download of an offered installer package into the download folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "online/transfer.h"
#include "signed_package.h"

namespace renovo {

// The file name the package is kept under: the text after the last "/" of the address when it
// is longer than 4 characters; a name that is empty, starts with "." or holds anything but
// letters, digits, ".", "_" and "-" becomes "installer", so the server cannot name the user's
// other files.
std::string DownloadFileName(std::string_view url);

// Fetches url into folder/DownloadFileName(url), verifying the package as it arrives. The bytes
// go to a new file beside the target, which replaces the target only when the transfer was
// whole and the package is signed by key, so a failure keeps the file that was there. Returns
// the target. Throws online::TransferError for a failed or cancelled transfer (a folder that
// cannot be written included) and PackageError for a package not soundly signed.
std::filesystem::path DownloadPackage(const std::string& url, const std::filesystem::path& folder, const PublicKey& key,
                                      const online::TransferOptions& options, const online::ProgressFunction& progress,
                                      const online::CancelFlag* cancel);

}  // namespace renovo
