// The flat interface: the chosen folder and the loaded languages, shared by every thread.

#include "polylingo/polylingo.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "language_table.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace {

struct Languages {
  std::filesystem::path folder;
  // Every table loaded since the last MLClose; the last one is current. Earlier tables are kept
  // so that texts handed out before a reload stay valid.
  std::vector<std::unique_ptr<polylingo::LanguageTable>> loaded;
};

std::shared_mutex languagesMutex;  // protects languages (readers share, loads and MLClose exclude)
Languages languages;

bool IsPlainFileName(std::u16string_view name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string_view::npos &&
         name.find(u'\0') == std::u16string_view::npos;
}

const char16_t* Lookup(const char16_t* id) {
  if (!id) return nullptr;
  try {
    std::shared_lock lock(languagesMutex);
    return languages.loaded.empty() ? nullptr : languages.loaded.back()->Find(platform::View16(id));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

std::int32_t MLInit(const char16_t* folder) {
  if (!folder) return 0;
  try {
    std::filesystem::path path = platform::ToUtf8(platform::View16(folder));
    if (path.is_relative()) path = platform::ResourceDir() / path;
    const bool exists = std::filesystem::is_directory(path);
    std::unique_lock lock(languagesMutex);
    languages.folder = std::move(path);
    return exists ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::int32_t MLLoadLanguageResByName(const char16_t* language) {
  if (!language || !IsPlainFileName(platform::View16(language))) return 0;
  try {
    std::filesystem::path folder;
    {
      std::shared_lock lock(languagesMutex);
      folder = languages.folder;
    }
    if (folder.empty()) return 0;
    auto table = std::make_unique<polylingo::LanguageTable>(
        polylingo::LanguageTable::Load(folder / (platform::ToUtf8(platform::View16(language)) + ".lng")));
    std::unique_lock lock(languagesMutex);
    languages.loaded.push_back(std::move(table));
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

const char16_t* MLGetText(const char16_t* id) { return Lookup(id); }

const char16_t* MLGetKeyText(const char16_t* key) { return Lookup(key); }

void MLClose() {
  std::unique_lock lock(languagesMutex);
  languages.loaded.clear();
}

}  // extern "C"

const char16_t* CLanguage::GetText(const char16_t* key) { return Lookup(key); }
