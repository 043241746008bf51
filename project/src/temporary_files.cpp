#include "temporary_files.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/folders.h"
#include "platform/text.h"

namespace projara {
namespace {

namespace fs = std::filesystem;

// Room left for the photo's own name, so that the whole name stays within the 255 bytes a file
// name may have.
constexpr std::size_t kMaxStemBytes = 200;

fs::path CreateIn(const fs::path& folder, std::string_view suffix) {
  if (folder.empty()) throw std::invalid_argument("no temporary folder");
  return platform::CreateUniqueFile(folder, "~~~", suffix);
}

// The file name of path up to its first ".", cut to kMaxStemBytes at a character boundary.
std::string Stem(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find(u'.'));
  std::string stem = platform::ToUtf8(name);
  if (stem.size() > kMaxStemBytes) {
    std::size_t end = kMaxStemBytes;
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
    stem.resize(end);
  }
  return stem;
}

}  // namespace

void TemporaryFiles::Add(fs::path path, Kind kind) {
  std::lock_guard lock(mutex_);
  entries_.push_back({std::move(path), kind});
}

void TemporaryFiles::DeleteAll() noexcept {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    std::error_code ignored;
    fs::remove(entry.path, ignored);
  }
  entries_.clear();
}

void TemporaryFiles::DeletePictures() noexcept {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [](const Entry& entry) {
    if (entry.kind != Kind::Picture) return false;
    std::error_code ignored;
    fs::remove(entry.path, ignored);
    return true;
  });
}

fs::path CreatePhotoOutput(const fs::path& folder, std::u16string_view sourcePath) {
  return CreateIn(folder, "~~~" + Stem(sourcePath) + ".jpg");
}

fs::path CreateNarrationOutput(const fs::path& folder) { return CreateIn(folder, "~~~.mp3"); }

fs::path CreateMixedMusicOutput(const fs::path& folder) { return CreateIn(folder, "~~~bkmusic.mp3"); }

}  // namespace projara
