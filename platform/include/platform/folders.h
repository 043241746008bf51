#pragma once
// The folders of the system: the per-user state folder, the private temporary folder and the
// read-only resources beside the programs.

#include <filesystem>

namespace platform {

// $TAVRINO_HOME when set, else $XDG_DATA_HOME/tavrino, else ~/.local/share/tavrino. Created
// (with its parents) when missing. Throws std::filesystem::filesystem_error when it cannot be made.
std::filesystem::path UserDataDir();

// The user's home folder: $HOME, else the one of the password database, else "/".
std::filesystem::path HomeDir();

// The per-user folder installed screen savers live in: "ScreenSavers" in UserDataDir(). Created
// when missing; throws std::filesystem::filesystem_error when it cannot be made.
std::filesystem::path ScreenSaverDir();

// The per-user folder for temporary files: $XDG_RUNTIME_DIR/tavrino, else tavrino-UID in $TMPDIR
// or the standard temporary folder. Created with mode 0700 when missing; refused (throws
// std::runtime_error) when it is a symbolic link, not a folder, not owned by the user, or open to
// others.
std::filesystem::path PrivateTempDir();

// The folder of the running program, from /proc/self/exe.
std::filesystem::path ProgramDir();

// The read-only resource folder: "res" beside the running program.
std::filesystem::path ResourceDir();

// The settings folder that stands in for the registry: $XDG_CONFIG_HOME/tavrino, else
// ~/.config/tavrino. Created when missing.
std::filesystem::path SettingsDir();

// How many random letters CreateUniqueFile and CreateUniqueFolder put between prefix and suffix.
inline constexpr std::size_t kUniqueNameLetters = 10;

// Creates a new file exclusively in folder with a unique name made of prefix, random letters and
// suffix; returns its path. Throws std::system_error on failure.
std::filesystem::path CreateUniqueFile(const std::filesystem::path& folder, std::string_view prefix,
                                       std::string_view suffix);
// Creates a new folder (mode 0700) exclusively in folder, named prefix and random letters; returns
// its path. Throws std::system_error on failure.
std::filesystem::path CreateUniqueFolder(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace platform
