/*
 * Stores edited photos as BMP files whose names are digests, so looking one up needs no index.
 * PathFor condenses a photo's identity and its filters into a path, and Read, Peek and Write then
 * work on that path. Read and Write enter files in one shared list, from which RemoveAll deletes;
 * Peek leaves the list alone. A picture that cannot be read or stored comes back as nothing or
 * false.
 */
#include "edit_cache.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "edit_history.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "swf/md5.h"

namespace pavenna {
namespace fs = std::filesystem;
namespace {

// The largest cache file read back: a 720 x 540 picture takes 1.1 MB; an edited one may have
// been rotated, nothing larger.
constexpr std::uint64_t kMaxCacheBytes = 8u << 20;

// Feeds the number as eight bytes, lowest first, whatever the machine's byte order: 258 goes in as
// 02 01 and six zeros. The fixed width keeps neighbouring numbers apart, so 1 then 23 never looks
// like 12 then 3.
void AddNumber(swf::Md5& digest, std::int64_t value) {
  std::array<std::uint8_t, 8> bytes{};
  for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  digest.Add(bytes);
}

void AddFilter(swf::Md5& digest, const FilterParam& filter) {
  // Stops after the first zero, so leftover characters behind the name's end cannot change the
  // digest.
  for (const char16_t c : filter.name) {
    AddNumber(digest, c);
    if (c == 0) break;
  }
  for (const std::int32_t p : {filter.p1, filter.p2, filter.p3, filter.p4, filter.p5}) AddNumber(digest, p);
  std::int64_t bits6 = 0, bits7 = 0;
  static_assert(sizeof(double) == sizeof(std::int64_t));
  // The doubles go in by bit pattern, so 0.0 and -0.0 give different file names although they
  // compare equal.
  std::memcpy(&bits6, &filter.p6, sizeof bits6);
  std::memcpy(&bits7, &filter.p7, sizeof bits7);
  AddNumber(digest, bits6);
  AddNumber(digest, bits7);
}

}  // namespace

EditCache::EditCache(fs::path folder) : folder_(std::move(folder)) {}

fs::path EditCache::PathFor(const fs::path& photo, std::span<const FilterParam> filters) const {
  struct stat info{};
  if (photo.empty() || ::stat(photo.c_str(), &info) != 0) return {};
  swf::Md5 digest;
  const std::string path = fs::absolute(photo).lexically_normal().string();
  // The length before the path, like the count before the filters, marks where each part ends.
  AddNumber(digest, static_cast<std::int64_t>(path.size()));
  digest.Add(path);
  AddNumber(digest, static_cast<std::int64_t>(info.st_size));
  AddNumber(digest, static_cast<std::int64_t>(info.st_mtim.tv_sec));
  AddNumber(digest, static_cast<std::int64_t>(info.st_mtim.tv_nsec));
  AddNumber(digest, static_cast<std::int64_t>(filters.size()));
  for (const FilterParam& filter : filters) AddFilter(digest, filter);
  std::string name;
  for (const std::uint8_t byte : digest.Finish()) {
    char hex[3];
    // Two digits for each byte, with a leading zero: 10 becomes "0a", so the 16 digest bytes give
    // 32 characters.
    std::snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return folder_ / (name + ".~tmp");
}

namespace {

// The picture of a cache file; throws when it cannot be read.
imaging::Picture ReadCacheFile(const fs::path& file) {
  const std::vector<std::byte> bytes = platform::ReadFileBytes(file, kMaxCacheBytes);
  return PictureFromBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

fs::path EditCache::PanelFolder() { return platform::PrivateTempDir() / "EditCache"; }

std::optional<imaging::Picture> EditCache::Read(const fs::path& file) {
  std::error_code error;
  if (file.empty() || !fs::exists(file, error)) return std::nullopt;
  try {
    imaging::Picture picture = ReadCacheFile(file);
    listed_.insert(file);
    return picture;
  } catch (const std::exception&) {
    Remove(file);
    return std::nullopt;
  }
}

std::optional<imaging::Picture> EditCache::Peek(const fs::path& file) {
  std::error_code error;
  if (file.empty() || !fs::exists(file, error)) return std::nullopt;
  try {
    return ReadCacheFile(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool EditCache::Write(const fs::path& file, const imaging::Picture& picture, const fs::path& previous) {
  // Done before the checks below, so the former cache goes even when the new picture cannot be
  // stored.
  if (!previous.empty() && previous != file) Remove(previous);
  if (file.empty() || picture.Empty()) return false;
  std::error_code error;
  fs::create_directories(folder_, error);
  const auto image = picture.FileImage();
  try {
    // A cache can be made again: no need to sync it to the disk.
    platform::SaveFile save(file, platform::SaveFile::Sync::No);
    if (!save.Write(std::as_bytes(image)) || !save.Commit()) return false;
  } catch (const std::exception&) {
    return false;
  }
  listed_.insert(file);
  return true;
}

void EditCache::Remove(const fs::path& file) {
  if (file.empty()) return;
  // With the error code a file already gone raises no exception; the entry is dropped either way.
  std::error_code error;
  fs::remove(file, error);
  listed_.erase(file);
}

void EditCache::RemoveAll() {
  std::error_code error;
  for (const fs::path& file : listed_) fs::remove(file, error);
  listed_.clear();
}

}  // namespace pavenna
