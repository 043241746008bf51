#pragma once
// The album program's inputs: its command line and the parameter file the main program writes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace galvent {

struct AlbumParameters {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string moviePath;
  std::string thumbnailPath;
};

// The parameter file: lines "W=", "H=", "P=", "M=" (the marker at the start of the line), the
// value from the third character on; W and H decimal numbers, paths up to 512 characters. None
// when a line has no marker, a number is unreadable or a value is missing.
std::optional<AlbumParameters> ParseAlbumParameters(std::string_view text);

// Reads the file and deletes it, whether it was valid or not.
std::optional<AlbumParameters> ReadAlbumParameterFile(const std::filesystem::path& file);

struct GalventOptions {
  std::string host;      // -H, the FTP server
  std::string user;      // -U
  std::string password;  // -P; "-P -" reads it from standard input
  std::string parameterFile;  // -F, with the arguments after it joined by blanks
};

// The command line (without the program's name). readPassword gives the first line of standard
// input when the password is "-". None for fewer than two arguments or an argument that is
// neither an option, an option's value nor part of the path after -F.
std::optional<GalventOptions> ParseGalventOptions(const std::vector<std::string>& arguments,
                                                  const std::function<std::string()>& readPassword);

// The album's proposed name: the movie's file name up to the first ".swf"; empty without one.
std::string AlbumNameOf(std::string_view moviePath);

}  // namespace galvent
