#pragma once
// The edit cache: the photo as edited, at its working size, kept as a BMP file so that it need
// not be filtered again when the photo is shown once more. Files live in the private temporary
// folder, named from a digest of the photo's full path, its size and modification time and the
// element's filter list, so two photos, two elements of one photo, a photo changed on disk or a
// filter list changed elsewhere never meet a cache that is not theirs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "common/filter_param.h"
#include "image/picture.h"

namespace pavenna {

class EditCache {
 public:
  // folder: where the files go (created when missing).
  explicit EditCache(std::filesystem::path folder);

  // The cache file of a photo with these filters; empty when the photo file cannot be examined.
  std::filesystem::path PathFor(const std::filesystem::path& photo, std::span<const FilterParam> filters) const;

  // Reads a cache file; nothing when it is missing. An unreadable or damaged file is deleted
  // (and forgotten), so the caller filters the photo again. A file read is entered in the list.
  std::optional<imaging::Picture> Read(const std::filesystem::path& file);
  // Reads a cache file and changes nothing (any thread may read: files are replaced whole);
  // nothing when it is missing or unreadable.
  static std::optional<imaging::Picture> Peek(const std::filesystem::path& file);

  // "EditCache" in the private temporary folder, where the edit panel keeps its files. Throws
  // when that folder cannot be had.
  static std::filesystem::path PanelFolder();
  // Writes the picture through a temporary file renamed over the target and enters it in the
  // list; removes previous (the element's former cache) when it is another file. False when the
  // file could not be written (the edit stands all the same).
  bool Write(const std::filesystem::path& file, const imaging::Picture& picture, const std::filesystem::path& previous);
  // Deletes one file and forgets it.
  void Remove(const std::filesystem::path& file);
  // Deletes every listed file and empties the list.
  void RemoveAll();

  const std::set<std::filesystem::path>& Listed() const { return listed_; }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::set<std::filesystem::path> listed_;  // files written or read since the last RemoveAll
};

}  // namespace pavenna
