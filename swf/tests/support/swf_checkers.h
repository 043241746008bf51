#pragma once
// Independent checkers for the SWF files the tests write:
// - python3-yaswfp's parser (tests/support/yaswfp_check.py): every tag it knows must be read to
//   exactly its length; its known misreadings are corrected in that script.
// - the swf-render player (a Flash-compatible player in headless Chromium): a movie must load and
//   play; traces and pixels are compared. It is found through $TAVRINO_SWF_RENDER or as
//   shared/tools/swf-render/swf-render in a folder above the source tree; tests that need it skip
//   with a message when it is absent.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace swf_test {

struct SwfparserReport {
  bool ok = false;
  // The parser's reading: "header ..." line, then "tag NAME STATUS" and "action ..." lines.
  std::vector<std::string> lines;
  std::string failure;
  // The tag names at the top level, in order.
  std::vector<std::string> TopLevelTags() const;
  // The "action ..." lines without their prefix.
  std::vector<std::string> Actions() const;
  std::string Text() const;
};

// Runs the parser on one file.
SwfparserReport RunSwfparser(const std::filesystem::path& file);
// Adds a test failure naming the file and the parser's report unless the file passes.
void ExpectSwfparserAccepts(const std::filesystem::path& file);
// The same for movie bytes (written to a temporary file first).
void ExpectSwfparserAccepts(std::span<const std::uint8_t> movie);
// Writes the movie to the file, checks it with the parser and answers the path (for the player).
std::filesystem::path WriteCheckedMovie(const std::filesystem::path& file, std::span<const std::uint8_t> movie);

// --- player

std::optional<std::filesystem::path> FindSwfRender();

struct PlayerRequest {
  std::filesystem::path movie;
  int frames = 1;
  std::vector<std::pair<int, int>> probes;
};

struct PlayerResult {
  int exitCode = -1;
  std::string status;
  bool loaded = false;
  std::vector<std::string> trace;
  // "RRGGBB" per probe, in request order.
  std::vector<std::string> probes;
  // Ruffle's warnings and errors, "LEVEL message".
  std::vector<std::string> log;
  std::string text;  // the whole summary, for failure messages
};

// Plays every movie (several at once, as each render takes seconds) with --strict, so a warning
// or error of the player fails the render; results in request order.
std::vector<PlayerResult> PlayMovies(const std::filesystem::path& swfRender,
                                     const std::vector<PlayerRequest>& requests);

// True when two "RRGGBB" colours differ by at most tolerance on every channel; false for a text
// that is not six hexadecimal digits.
bool CloseColors(const std::string& actual, const std::string& expected, int tolerance);

}  // namespace swf_test
