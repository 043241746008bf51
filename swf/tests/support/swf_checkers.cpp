/*
 * Runs outside programs on SWF files and turns the text they print into structs, with the first
 * word of a line choosing the field it fills. The parser path goes through RunSwfparser: movie
 * bytes are first written by WriteCheckedMovie, which then calls the overload of
 * ExpectSwfparserAccepts that takes a path. The player path starts with FindSwfRender, whose
 * result is handed to PlayMovies. PlayMovies renders the requests in small groups of threads, and
 * CloseColors can then compare the probe colours it returns.
 */
#include "swf_checkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_support.h"

namespace swf_test {

namespace fs = std::filesystem;
using testing_support::RunCommand;
using testing_support::ShellQuote;

namespace {

// The parser is installed for Debian's own Python, which need not be the first python3 on PATH.
constexpr char kSystemPython[] = "/usr/bin/python3";

// The render summary script is looked up beside the parser script, so the two must stay in one
// folder.
fs::path SupportDir() { return fs::path(SWF_YASWFP_CHECK_SCRIPT).parent_path(); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::string> SwfparserReport::TopLevelTags() const {
  std::vector<std::string> tags;
  for (const std::string& line : lines) {
    // A space right after "tag " marks an indented, nested tag, which is skipped. For "tag
    // ShowFrame ok" the next space is at 13, so 9 characters are taken; without a second space the
    // rest of the line is.
    if (StartsWith(line, "tag ") && line[4] != ' ') tags.push_back(line.substr(4, line.find(' ', 4) - 4));
  }
  return tags;
}

std::vector<std::string> SwfparserReport::Actions() const {
  std::vector<std::string> actions;
  for (const std::string& line : lines) {
    if (StartsWith(line, "action ")) actions.push_back(line.substr(7));
  }
  return actions;
}

std::string SwfparserReport::Text() const {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text + (ok ? "ok" : "fail " + failure);
}

SwfparserReport RunSwfparser(const fs::path& file) {
  SwfparserReport report;
  std::string output;
  // Error output is merged in, so a Python traceback ends up in the report's lines and in the
  // failure text.
  const int status = RunCommand(std::string(kSystemPython) + " " + ShellQuote(SWF_YASWFP_CHECK_SCRIPT) + " " +
                                    ShellQuote(file.string()) + " 2>&1",
                                &output);
  for (const std::string& line : Lines(output)) {
    if (StartsWith(line, "file ")) continue;
    if (line == "ok") {
      report.ok = true;
    } else if (StartsWith(line, "fail ")) {
      report.failure = line.substr(5);
    } else {
      report.lines.push_back(line);
    }
  }
  // A checker that crashes prints no "fail " line. Its exit status and full output then stand in
  // as the reason.
  if (status != 0 && report.failure.empty()) report.failure = "checker exit " + std::to_string(status) + ": " + output;
  // Both signs are needed: an "ok" line followed by a bad exit doesn't pass, nor does a zero exit
  // without "ok".
  report.ok = report.ok && status == 0;
  return report;
}

void ExpectSwfparserAccepts(const fs::path& file) {
  const SwfparserReport report = RunSwfparser(file);
  EXPECT_TRUE(report.ok) << file << " is not read correctly by python3-yaswfp:\n" << report.Text();
}

void ExpectSwfparserAccepts(std::span<const std::uint8_t> movie) {
  testing_support::TempDir dir;
  WriteCheckedMovie(dir / "movie.swf", movie);
}

fs::path WriteCheckedMovie(const fs::path& file, std::span<const std::uint8_t> movie) {
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before the parser opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()),
                                             static_cast<std::streamsize>(movie.size()));
  // A rejected movie records a test failure but doesn't stop here, so the path is returned either
  // way.
  ExpectSwfparserAccepts(file);
  return file;
}

std::optional<fs::path> FindSwfRender() {
  // A non-empty variable settles the search: if its path doesn't exist the answer is empty, with
  // no fallback to the folders. An empty value counts as unset.
  if (const char* path = std::getenv("TAVRINO_SWF_RENDER"); path && *path) {
    if (fs::exists(path)) return fs::path(path);
    return std::nullopt;
  }
  std::error_code error;
  for (fs::path dir = fs::absolute(testing_support::SourceDir(), error); !dir.empty(); dir = dir.parent_path()) {
    const fs::path candidate = dir / "shared" / "tools" / "swf-render" / "swf-render";
    if (fs::exists(candidate, error)) return candidate;
    // The root folder is its own parent, so without this test the loop would not end.
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

std::vector<PlayerResult> PlayMovies(const fs::path& swfRender, const std::vector<PlayerRequest>& requests) {
  // Sized in advance so that each thread writes to its own element by index. This keeps request
  // order and needs no lock; appending from the threads would break both.
  std::vector<PlayerResult> results(requests.size());
  const auto play = [&](std::size_t i) {
    const PlayerRequest& request = requests[i];
    // The picture is named after the movie, so requests played together need different movie paths
    // or they write the same file.
    const fs::path png = fs::path(request.movie).replace_extension(".png");
    std::string command = std::string(kSystemPython) + " " +
                          ShellQuote((SupportDir() / "swf_render_summary.py").string()) + " " +
                          ShellQuote(swfRender.string()) + " " + ShellQuote(request.movie.string()) + " " +
                          ShellQuote(png.string()) + " --strict --frames " + std::to_string(request.frames) +
                          " --timeout 120000";
    for (const auto& [x, y] : request.probes) command += " --probe " + std::to_string(x) + "," + std::to_string(y);
    std::string output;
    RunCommand(command + " 2>&1", &output);
    // A browser that could not start in time on a busy machine says nothing about the movie: one
    // more try.
    if (output.find("\nstatus timeout\n") != std::string::npos) {
      // Cleared so that the result is read from the second try alone.
      output.clear();
      RunCommand(command + " 2>&1", &output);
    }
    PlayerResult& result = results[i];
    result.text = output;
    for (const std::string& line : Lines(output)) {
      if (StartsWith(line, "exit ")) {
        result.exitCode = std::atoi(line.c_str() + 5);
      } else if (StartsWith(line, "status ")) {
        result.status = line.substr(7);
      } else if (line == "loaded true") {
        result.loaded = true;
      } else if (StartsWith(line, "trace ")) {
        result.trace.push_back(line.substr(6));
      } else if (line == "trace") {
        // An empty trace is still an entry. Dropping it would shift the later traces against the
        // expected list.
        result.trace.emplace_back();
      } else if (StartsWith(line, "probe ")) {
        // The colour is the last word of the line, whatever stands before it.
        result.probes.push_back(line.substr(line.rfind(' ') + 1));
      } else if (StartsWith(line, "log ")) {
        result.log.push_back(line.substr(4));
      }
    }
  };
  // A few at a time: each render runs a browser.
  const std::size_t parallel = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  // A group starts after the one before it has been joined. The clamp keeps the step at 1 or more
  // even where the processor count is reported as 0. With 5 requests and a step of 2, the groups
  // start at 0, 2 and 4.
  for (std::size_t start = 0; start < requests.size(); start += parallel) {
    std::vector<std::thread> threads;
    for (std::size_t i = start; i < std::min(requests.size(), start + parallel); ++i) threads.emplace_back(play, i);
    // Every thread must be joined before the vector goes out of scope, as destroying a running one
    // ends the program.
    for (std::thread& thread : threads) thread.join();
  }
  return results;
}

bool CloseColors(const std::string& actual, const std::string& expected, int tolerance) {
  const auto channels = [](const std::string& text) -> std::optional<std::array<int, 3>> {
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c) != 0; })) {
      return std::nullopt;
    }
    std::array<int, 3> values{};
    // Two digits per channel: "FF8000" becomes 255, 128, 0. The digit check above means stoi can't
    // throw here.
    for (int channel = 0; channel < 3; ++channel) values[channel] = std::stoi(text.substr(channel * 2, 2), nullptr, 16);
    return values;
  };
  const auto a = channels(actual), e = channels(expected);
  if (!a || !e) return false;
  for (int channel = 0; channel < 3; ++channel) {
    // The limit is inclusive: FF and FC differ by 3 and pass with a tolerance of 3.
    if (std::abs((*a)[channel] - (*e)[channel]) > tolerance) return false;
  }
  return true;
}

}  // namespace swf_test
