/*
 * Sends the movie and then the thumbnail through one FTP session and merges the progress of the
 * two transfers into one percentage.
 */
#include "album_upload.h"

#include "album_answer.h"
#include "online/ftp_client.h"
#include "platform/numbers.h"

namespace galvent {

void UploadAlbum(const UploadJob& job, const online::TransferOptions& options, const std::function<void(int)>& percent,
                 const online::CancelFlag* cancel) {
  std::error_code error;
  const std::uint64_t movieSize = std::filesystem::file_size(job.movie, error);
  const std::uint64_t thumbnailSize = std::filesystem::file_size(job.thumbnail, error);
  const std::uint64_t total = movieSize + thumbnailSize;
  std::uint64_t stored = 0;
  // done starts again at 0 for the second file, so stored adds what is already finished. With
  // 200000 and 5000 bytes, half the thumbnail gives (200000 + 2500) * 100 / 205000, about 98.8
  // before rounding.
  const auto report = [&](std::uint64_t done, std::uint64_t) {
    if (!percent) return;
    percent(total == 0 ? 100 : platform::RoundToInt(static_cast<double>(stored + done) * 100.0 / static_cast<double>(total)));
  };
  online::FtpSession session(job.server, job.user, job.password, options);
  // An empty kind leaves the date folder alone in the list, so size() - 1 below is its index
  // either way, 1 or 0.
  const auto folders = [&](const std::string& kind) {
    std::vector<std::string> list;
    if (!kind.empty()) list.push_back(kind);
    list.push_back(job.date);
    return list;
  };
  auto movieFolders = folders(MovieFolder(job.userType));
  session.Store(movieFolders, movieFolders.size() - 1, job.albumId + ".swf", job.movie, report, cancel);
  // report holds stored by reference; without this the percentage would drop back when the
  // thumbnail starts.
  stored = movieSize;
  auto thumbnailFolders = folders(ThumbnailFolder(job.userType));
  session.Store(thumbnailFolders, thumbnailFolders.size() - 1, job.albumId + ".jpg", job.thumbnail, report, cancel);
}

}  // namespace galvent
