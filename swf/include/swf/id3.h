#pragma once
// ID3 tags of MP3 files: ID3v1 (the file's last 128 bytes) and ID3v2 (at the start). The rest
// of the library uses only the ID3v2 tag's size, to find where the audio begins; the texts are
// kept as read, trimmed of blanks and control characters at both ends (ID3v1: at the end).

#include <cstdint>
#include <filesystem>
#include <string>

#include "swf/media_input.h"

namespace swf {

class TID3v1 {
 public:
  TID3v1() = default;

  // Resets, then reads the last 128 bytes. False when the file cannot be opened or read,
  // a file shorter than 128 bytes included; true otherwise, with the fields filled when the tag
  // exists. Never throws.
  bool ReadFromFile(const std::filesystem::path& fileName) noexcept;
  bool ReadFrom(const MediaInput& input) noexcept;
  void ResetData() noexcept;

  bool Exists() const noexcept { return exists_; }
  // 1 for ID3v1.0, 2 for ID3v1.1 (with a track number).
  int VersionID() const noexcept { return versionId_; }
  const std::string& Title() const noexcept { return title_; }
  const std::string& Artist() const noexcept { return artist_; }
  const std::string& Album() const noexcept { return album_; }
  const std::string& Year() const noexcept { return year_; }
  const std::string& Comment() const noexcept { return comment_; }
  int Track() const noexcept { return track_; }
  // 255 when there is no tag.
  int GenreID() const noexcept { return genreId_; }

 private:
  bool exists_ = false;
  int versionId_ = 0;
  std::string title_, artist_, album_, year_, comment_;
  int track_ = 0;
  int genreId_ = 255;
};

class TID3v2 {
 public:
  TID3v2() = default;

  // Resets, then reads the 10-byte header and, for a version 3 tag, the text frames. False when
  // the file cannot be opened or fewer than 10 bytes could be read; true otherwise. Frames that
  // run past the tag or the file end the walk. Never throws.
  bool ReadFromFile(const std::filesystem::path& fileName) noexcept;
  bool ReadFrom(const MediaInput& input) noexcept;
  void ResetData() noexcept;

  bool Exists() const noexcept { return exists_; }
  // The header's major version byte (3 for ID3v2.3).
  int VersionID() const noexcept { return versionId_; }
  // The whole tag in bytes, header included; 0 without a tag or when it would exceed the file.
  std::uint32_t Size() const noexcept { return size_; }
  const std::string& Title() const noexcept { return title_; }
  const std::string& Artist() const noexcept { return artist_; }
  const std::string& Album() const noexcept { return album_; }
  const std::string& Year() const noexcept { return year_; }
  const std::string& Genre() const noexcept { return genre_; }
  const std::string& Comment() const noexcept { return comment_; }
  // The number before the first "/" of the track frame; 0 when that is not a number.
  int Track() const noexcept { return track_; }

 private:
  void ReadFrames(const MediaInput& input);

  bool exists_ = false;
  int versionId_ = 0;
  std::uint32_t size_ = 0;
  std::string title_, artist_, album_, year_, genre_, comment_;
  int track_ = 0;
};

}  // namespace swf
