#pragma once
// The album's FTP upload: the movie and the thumbnail into the user type's folders, below them
// into the date folder, named by the album id.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "online/transfer.h"

namespace galvent {

struct UploadJob {
  std::string server, user, password;
  std::int64_t userType = 0;
  std::string date, albumId;
  std::filesystem::path movie, thumbnail;
};

// Uploads both files over one session; percent (0 to 100) reports the bytes of both files as a
// share of their total (64-bit; an empty total reports 100). Throws online::TransferError.
void UploadAlbum(const UploadJob& job, const online::TransferOptions& options, const std::function<void(int)>& percent,
                 const online::CancelFlag* cancel);

}  // namespace galvent
