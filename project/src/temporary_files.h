#pragma once
// The temporary files of an export copy, all in the private per-user temporary folder: their
// names (each created exclusively, so no other file or link can stand in for it) and the list
// that deletes them when the copy is destroyed.

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace projara {

// The snapshots of the source project and of the prepared copy, and the mixed music of the
// "testaudio" debugging form: fixed names inside the private folder, overwritten by the next
// export and never deleted.
inline constexpr char kSourceSnapshotName[] = "~~~ExportSrc.tvp";
inline constexpr char kPreparedSnapshotName[] = "~~~Export.tvp";
inline constexpr char kFixedMixedMusicName[] = "~~~bkmusic.mp3";

// The files one export copy made. Thread-safe: the photo workers add theirs while the export
// thread adds the narrations.
class TemporaryFiles {
 public:
  TemporaryFiles() = default;
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  ~TemporaryFiles() { DeleteAll(); }

  // Pictures are the photos as prepared; everything else is Other.
  enum class Kind { Picture, Other };
  void Add(std::filesystem::path path, Kind kind = Kind::Other);
  // Deletes every listed file (missing ones are skipped) and empties the list.
  void DeleteAll() noexcept;
  // Deletes the listed pictures and takes them off the list.
  void DeletePictures() noexcept;

 private:
  struct Entry {
    std::filesystem::path path;
    Kind kind;
  };
  std::mutex mutex_;  // protects entries_
  std::vector<Entry> entries_;
};

// Each creates a new empty file exclusively in folder and returns its path; throws
// std::system_error when it cannot (std::invalid_argument for an empty folder).
// "~~~" + random + "~~~" + the source's file name up to its first "." + ".jpg".
std::filesystem::path CreatePhotoOutput(const std::filesystem::path& folder, std::u16string_view sourcePath);
// "~~~" + random + "~~~.mp3".
std::filesystem::path CreateNarrationOutput(const std::filesystem::path& folder);
// "~~~" + random + "~~~bkmusic.mp3".
std::filesystem::path CreateMixedMusicOutput(const std::filesystem::path& folder);

}  // namespace projara
