#pragma once
// A generated file that appears under its name only when complete. Like platform::SaveFile, the
// bytes go to a new file beside the target that is renamed over it on Commit, and an uncommitted
// file is removed; unlike it, bytes already written can be overwritten in place, which the MP3
// writer needs to fill in the header frame once the whole stream is known. Not synced: the file
// can be made again from its sources.

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/files.h"

namespace sonerra {

class OutputFile {
 public:
  // Creates the temporary file beside target. Throws std::system_error when it cannot.
  explicit OutputFile(std::filesystem::path target);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Appends bytes. Throws std::system_error on a write error.
  void Append(std::span<const unsigned char> bytes);
  // Overwrites bytes at an offset inside what was written. Throws std::system_error.
  void Overwrite(std::uint64_t offset, std::span<const unsigned char> bytes);
  // Closes the file and renames it over the target (a new target gets mode 0644, a replaced one
  // keeps its mode). Throws std::system_error; the target is then unchanged.
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  platform::UniqueFd fd_;
  std::uint64_t size_ = 0;
  bool committed_ = false;
};

}  // namespace sonerra
