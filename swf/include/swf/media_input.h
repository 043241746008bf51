#pragma once
// The bytes a media reader reads: a file opened read-only, or bytes in memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/files.h"

namespace swf {

// Read-only bytes with random access. Reads stop at Size(); a short count means the end.
class MediaInput {
 public:
  MediaInput() = default;
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;
  virtual ~MediaInput() = default;

  virtual std::uint64_t Size() const noexcept = 0;
  // Copies up to out.size() bytes from offset into out and returns how many it copied (fewer
  // only at the end, none past it). Throws std::system_error on an input/output error.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// A file, opened read-only for the lifetime of the object.
class MediaFileInput final : public MediaInput {
 public:
  // Throws std::system_error naming the file when it cannot be opened or is not a regular file.
  explicit MediaFileInput(const std::filesystem::path& path);

  std::uint64_t Size() const noexcept override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  const std::filesystem::path& Path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
  platform::UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// A view of bytes in memory; the caller keeps them alive while the input is in use.
class MediaMemoryInput final : public MediaInput {
 public:
  explicit MediaMemoryInput(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  std::uint64_t Size() const noexcept override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace swf
