/*
 * Reads the album program's command line and parameter file, and derives an album name from a
 * movie path. Both parsers are strict: a line or argument that fits no rule makes the whole result
 * empty instead of being skipped. The file is consumed by reading, so a caller gets one attempt
 * and must keep the result.
 */
#include "album_parameters.h"

#include <unistd.h>

#include "platform/files.h"
#include "platform/numbers.h"

namespace galvent {
namespace {

constexpr std::size_t kMostPathCharacters = 512;
constexpr std::uint64_t kMostFileBytes = 8 * 1024;

}  // namespace

// Lines may come in any order, and a repeated marker overwrites the earlier value. The seen flags,
// in the order W, H, P, M, record which markers have passed their checks.
std::optional<AlbumParameters> ParseAlbumParameters(std::string_view text) {
  AlbumParameters parameters;
  bool seen[4] = {};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A single final newline ends the loop by itself. This accepts one extra blank line at the
    // end; a blank line further up matches no marker and is refused.
    if (line.empty() && start >= text.size()) break;  // the last line's end
    const std::string_view value = line.size() >= 2 ? line.substr(2) : std::string_view();
    if (line.starts_with("W=") || line.starts_with("H=")) {
      const auto number = platform::ParseInt(value);
      if (!number || *number <= 0 || *number > 100000) return std::nullopt;
      (line[0] == 'W' ? parameters.width : parameters.height) = *number;
      seen[line[0] == 'W' ? 0 : 1] = true;
    } else if (line.starts_with("P=") || line.starts_with("M=")) {
      if (value.empty() || value.size() > kMostPathCharacters || value.find('\0') != std::string_view::npos) return std::nullopt;
      (line[0] == 'P' ? parameters.moviePath : parameters.thumbnailPath) = std::string(value);
      seen[line[0] == 'P' ? 2 : 3] = true;
    } else {
      return std::nullopt;
    }
  }
  if (!(seen[0] && seen[1] && seen[2] && seen[3])) return std::nullopt;
  return parameters;
}

std::optional<AlbumParameters> ReadAlbumParameterFile(const std::filesystem::path& file) {
  std::optional<AlbumParameters> parameters;
  // A failed read leaves the result empty and still reaches the deletion below.
  try {
    const auto bytes = platform::ReadFileBytes(file, kMostFileBytes);
    parameters = ParseAlbumParameters({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  } catch (const std::exception&) {
  }
  ::unlink(file.c_str());
  return parameters;
}

std::optional<GalventOptions> ParseGalventOptions(const std::vector<std::string>& arguments,
                                                  const std::function<std::string()>& readPassword) {
  if (arguments.size() < 2) return std::nullopt;
  GalventOptions options;
  bool afterFile = false;
  bool passwordFromInput = false;
  // "-F", "/a/My", "Movie.txt" gives the path "/a/My Movie.txt". An option word after -F is taken
  // as an option again and ends the path, and an option in last place gets an empty value.
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    std::string* target = argument == "-H" ? &options.host
                          : argument == "-U" ? &options.user
                          : argument == "-P" ? &options.password
                          : argument == "-F" ? &options.parameterFile
                                             : nullptr;
    if (target) {
      *target = k + 1 < arguments.size() ? arguments[k + 1] : std::string();
      if (argument == "-P") passwordFromInput = *target == "-";
      afterFile = argument == "-F";
      ++k;
    } else if (afterFile) {
      // The main program does not quote the path: its blanks split it into arguments.
      options.parameterFile += " " + argument;
    } else {
      return std::nullopt;
    }
  }
  // Reading waits until the whole command line is accepted, so a refused one consumes no input.
  // With several -P options the last decides.
  if (passwordFromInput) options.password = readPassword();
  return options;
}

// Both slash kinds separate folders, and only the part after the last one is searched:
// "a/trip.swf" gives "trip". The match is case-sensitive, so "trip.SWF" gives an empty name.
std::string AlbumNameOf(std::string_view moviePath) {
  const auto slash = moviePath.find_last_of("\\/");
  const std::string_view name = slash == std::string_view::npos ? moviePath : moviePath.substr(slash + 1);
  const auto swf = name.find(".swf");
  return swf == std::string_view::npos ? std::string() : std::string(name.substr(0, swf));
}

}  // namespace galvent
