#pragma once
// Resources carried inside a program file: blobs keyed by (type, id, language) appended to an ELF
// file (a program or a shared library) behind a table and a checked trailer. The loader maps only
// the ELF segments, so the appended bytes change nothing in how the file runs. A program reads its
// own (ResourceImage::OpenRunningProgram, or OpenModuleContaining for a shared library); a
// program carried in an entry of another is read in place (Nested) without being copied out.
//
// Layout of an image, all numbers little-endian:
//   program bytes | entry bytes ... | table: count records | trailer (24 bytes)
//   record (40 bytes):  type (16 bytes: 1 to 16 printable ASCII characters, NUL-padded)
//                       | id u32 | language u32 | offset u64 | size u64
//   trailer (24 bytes): program size u64 | count u32 | checksum u32 | version u32 | "TVRS"
// The checksum is the CRC-32 of the table followed by the trailer's first 12 bytes.
// Offsets count from the image's first byte. An image whose last four bytes are not "TVRS" is a
// program without resources.
//
// Images come from other machines (an installer package is mailed around), so the reader checks
// everything before it trusts it: the version, the count against the room in the image, the
// checksum, each type, that every entry lies between the program and the table, and that no two
// entries share a key or overlap. A damaged table is a ResourceError, never a wild read.

#include <cstddef>
#include <cstdint>
#include <compare>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace platform {

inline constexpr std::size_t kResourceTrailerSize = 24;
inline constexpr std::size_t kResourceRecordSize = 40;
inline constexpr std::size_t kResourceTypeSize = 16;
// More entries than any program of ours carries; a larger count is damage.
inline constexpr std::uint32_t kMostResources = 4096;

struct ResourceKey {
  std::string type;  // "SCR", "SWF": 1 to 16 printable ASCII characters, no blank
  std::uint32_t id = 0;
  std::uint32_t language = 0;

  friend auto operator<=>(const ResourceKey&, const ResourceKey&) = default;
};

// "SCR 101 2052", for messages.
std::string ToString(const ResourceKey& key);
// True when type can name resources.
bool IsResourceType(std::string_view type) noexcept;

struct ResourceEntry {
  ResourceKey key;
  std::uint64_t offset = 0;  // from the image's first byte
  std::uint64_t size = 0;
};

// A failure with the resources of a file: a damaged table, a source that could not be read or a
// file that could not be written. The key names the entry concerned, when there is one.
class ResourceError : public std::runtime_error {
 public:
  enum class Kind { DamagedTable, ReadFailed, WriteFailed, Missing };
  ResourceError(Kind kind, const std::string& message, std::optional<ResourceKey> key = std::nullopt)
      : std::runtime_error(message), kind_(kind), key_(std::move(key)) {}
  Kind GetKind() const noexcept { return kind_; }
  const std::optional<ResourceKey>& Key() const noexcept { return key_; }

 private:
  Kind kind_;
  std::optional<ResourceKey> key_;
};

// Bytes of an open file. The descriptor stays its owner's and must stay open while the range is
// used.
struct FileRange {
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The table of one image: where its program ends and where each entry lies, checked.
class ResourceTable {
 public:
  // A program without resources of size bytes.
  static ResourceTable Empty(std::uint64_t size);
  // Reads the table at the end of an image held in memory. Throws ResourceError (DamagedTable).
  static ResourceTable FromBytes(std::span<const std::byte> image);
  // Reads the table at the end of a file range (only its tail is read). Throws ResourceError
  // (DamagedTable, or ReadFailed when the file cannot be read).
  static ResourceTable FromFile(const FileRange& image);

  std::uint64_t ProgramSize() const noexcept { return programSize_; }
  // In key order.
  const std::vector<ResourceEntry>& Entries() const noexcept { return entries_; }
  // The entry with this key, or null.
  const ResourceEntry* Find(const ResourceKey& key) const noexcept;

 private:
  std::uint64_t programSize_ = 0;
  std::vector<ResourceEntry> entries_;
};

// A program image with its resources: a whole file, or a program carried in an entry of another
// image. Copies share the open file.
class ResourceImage {
 public:
  // Open a whole file. Throw ResourceError: ReadFailed when the file cannot be opened or read,
  // DamagedTable when its table is damaged.
  static ResourceImage Open(const std::filesystem::path& file);
  static ResourceImage OpenRunningProgram();  // /proc/self/exe
  // The file of the program or shared library that holds code or data at address (dladdr).
  static ResourceImage OpenModuleContaining(const void* address);

  // The image stored in one of this image's entries. Throws ResourceError (DamagedTable) when that
  // image's own table is damaged.
  ResourceImage Nested(const ResourceEntry& entry) const;

  std::uint64_t Size() const noexcept { return range_.size; }
  std::uint64_t ProgramSize() const noexcept { return table_.ProgramSize(); }
  const std::vector<ResourceEntry>& Entries() const noexcept { return table_.Entries(); }
  const ResourceEntry* Find(const ResourceKey& key) const noexcept { return table_.Find(key); }
  // Like Find, but a missing entry throws ResourceError (Missing).
  const ResourceEntry& Get(const ResourceKey& key) const;

  // The whole image, the program part and one entry as ranges of the open file (valid while this
  // image or a copy lives).
  FileRange Whole() const noexcept { return range_; }
  FileRange Program() const noexcept { return {range_.fd, range_.offset, ProgramSize()}; }
  FileRange RangeOf(const ResourceEntry& entry) const noexcept {
    return {range_.fd, range_.offset + entry.offset, entry.size};
  }

  // Reads an entry into memory. Throws ResourceError: DamagedTable when it is larger than
  // maxBytes, ReadFailed when it cannot be read whole.
  std::vector<std::byte> Read(const ResourceEntry& entry, std::uint64_t maxBytes) const;

 private:
  ResourceImage(std::shared_ptr<const UniqueFd> file, FileRange range);

  std::shared_ptr<const UniqueFd> file_;
  FileRange range_;
  ResourceTable table_;
};

// Writes an image: the program part of a base image, its entries with some added, replaced or
// removed, the table and the trailer. Entries are written in key order, so the same inputs give
// the same bytes.
class ResourceWriter {
 public:
  // The base's program part and entries are written unless replaced or removed.
  explicit ResourceWriter(ResourceImage base);

  // Adds or replaces an entry. Memory bytes stay the caller's and must live until WriteTo; a file
  // range is streamed from its file then (its descriptor must stay open). Throws
  // std::invalid_argument for a key whose type cannot name resources.
  void Set(const ResourceKey& key, std::span<const std::byte> bytes);
  void Set(const ResourceKey& key, const FileRange& range);
  // Adds or replaces an entry with the image another writer makes, written in place (a program
  // carried inside this one) without an intermediate file. That writer must live until WriteTo.
  void Set(const ResourceKey& key, const ResourceWriter& nested);
  // Removes an entry; false when there is none.
  bool Remove(const ResourceKey& key);

  // Appends the image to a file being saved. Throws ResourceError: ReadFailed when a source could
  // not be read whole (with the entry's key, or none for the base's program), WriteFailed when
  // the file could not be written. The caller commits the file.
  void WriteTo(SaveFile& file) const;

 private:
  struct Source;
  void Put(const ResourceKey& key, std::shared_ptr<const Source> source);

  ResourceImage base_;
  std::vector<std::pair<ResourceKey, std::shared_ptr<const Source>>> entries_;  // in key order
};

// Rewrites a file with its entries changed by change(writer): the whole file is written anew
// through SaveFile, so it keeps its mode and a failure leaves it as it was. Throws ResourceError
// (WriteFailed also when the new file cannot be made).
void UpdateResourceFile(const std::filesystem::path& file, const std::function<void(ResourceWriter&)>& change);

}  // namespace platform
