/*
 * Works out the user's and the program's folders from environment variables with fallbacks, and
 * creates private or uniquely named files and folders. The data and settings folders are created
 * on request through Ensure, while the temporary folder must also pass the checks of
 * EnsurePrivateFolder. Failures to create a folder or file are thrown, not returned.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {

// An unset variable and an empty one look the same, so callers fall back on empty().
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path Ensure(const fs::path& folder) {
  fs::create_directories(folder);
  return folder;
}

// Creates folder with mode 0700 when missing, then checks that nobody else can reach into it.
void EnsurePrivateFolder(const fs::path& folder) {
  // An existing entry is accepted here because the checks below decide whether it can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "cannot create temporary folder " + folder.string());
  }
  struct stat info{};
  // lstat looks at the entry itself, so a link is refused even when it leads to a proper folder.
  if (::lstat(folder.c_str(), &info) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot inspect temporary folder " + folder.string());
  }
  if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
    throw std::runtime_error("temporary folder is not a plain folder: " + folder.string());
  }
  if (info.st_uid != ::getuid()) throw std::runtime_error("temporary folder belongs to another user: " + folder.string());
  // Any group or other permission bit is refused: 0750 & 077 leaves 050, while 0700 leaves 0.
  if ((info.st_mode & 077) != 0) throw std::runtime_error("temporary folder is open to other users: " + folder.string());
}

}  // namespace

fs::path HomeDir() {
  if (std::string home = Env("HOME"); !home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

fs::path UserDataDir() {
  // This folder is used as it stands; the two fallbacks get a subfolder of their own.
  if (std::string home = Env("TAVRINO_HOME"); !home.empty()) return Ensure(home);
  if (std::string data = Env("XDG_DATA_HOME"); !data.empty()) return Ensure(fs::path(data) / "tavrino");
  return Ensure(HomeDir() / ".local" / "share" / "tavrino");
}

fs::path ScreenSaverDir() { return Ensure(UserDataDir() / "ScreenSavers"); }

fs::path PrivateTempDir() {
  fs::path folder;
  if (std::string runtime = Env("XDG_RUNTIME_DIR"); !runtime.empty() && fs::is_directory(runtime)) {
    folder = fs::path(runtime) / "tavrino";
  } else {
    std::string base = Env("TMPDIR");
    if (base.empty()) base = "/tmp";
    // The user id keeps users apart under a shared base: id 1000 gets /tmp/tavrino-1000 when
    // TMPDIR is empty.
    folder = fs::path(base) / ("tavrino-" + std::to_string(::getuid()));
  }
  EnsurePrivateFolder(folder);
  return folder;
}

fs::path ProgramDir() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return fs::current_path();
  return exe.parent_path();
}

// Only builds the path; unlike the user folders, it is not created.
fs::path ResourceDir() { return ProgramDir() / "res"; }

fs::path SettingsDir() {
  if (std::string config = Env("XDG_CONFIG_HOME"); !config.empty()) return Ensure(fs::path(config) / "tavrino");
  return Ensure(HomeDir() / ".config" / "tavrino");
}

namespace {

// Tries names of prefix, random letters and suffix in folder until create(path) makes one (true)
// or fails for another reason than an existing name (errno set).
template <class Create>
fs::path CreateUnique(const fs::path& folder, std::string_view prefix, std::string_view suffix, Create create) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // The bounds are inclusive and sizeof counts the closing null: 37 - 2 = 35, the index of the
  // last of 36 characters.
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (std::size_t k = 0; k < kUniqueNameLetters; ++k) name += kLetters[pick(generator)];
    name += suffix;
    const fs::path path = folder / name;
    // Creating is itself the test for a free name, so no other process can take it in between.
    // create must leave errno set on failure, since only EEXIST leads to another try.
    if (create(path)) return path;
    if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
  }
  throw std::system_error(EEXIST, std::generic_category(), "no free temporary name in " + folder.string());
}

}  // namespace

fs::path CreateUniqueFile(const fs::path& folder, std::string_view prefix, std::string_view suffix) {
  return CreateUnique(folder, prefix, suffix, [](const fs::path& path) {
    // O_EXCL makes open fail on an existing name. The new file stays on disk, empty and closed,
    // for the caller to reopen or remove.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  });
}

fs::path CreateUniqueFolder(const fs::path& folder, std::string_view prefix) {
  return CreateUnique(folder, prefix, "", [](const fs::path& path) { return ::mkdir(path.c_str(), 0700) == 0; });
}

}  // namespace platform
