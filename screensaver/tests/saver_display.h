#pragma once
// What the saver's display tests share: the movie they play, processes started and ended by the
// test, windows of the test's own on its X server, and the screen as ImageMagick's import sees it.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace saver_test {

using namespace std::chrono_literals;

// --- the movie: 320 x 240 at 12 frames per second; second k shows kLeft[k] in its left half and
// kRight[k] in its right half, for four seconds, then again from the start.
inline constexpr int kMovieWidth = 320;
inline constexpr int kMovieHeight = 240;
inline constexpr std::uint32_t kLeft[] = {0xE02020, 0x20C040, 0x2040E0, 0xE0E020};
inline constexpr std::uint32_t kRight[] = {0x20E0E0, 0xE020E0, 0xF08020, 0xFFFFFF};
inline constexpr int kSeconds = 4;
std::vector<std::uint8_t> ColourMovie();

// The second whose colours these are (left and right probe), or nothing.
std::optional<int> SecondShowing(std::uint32_t left, std::uint32_t right);

// --- processes

// A child process, ended with SIGTERM (then SIGKILL) when the object goes: the arguments (the
// program's path first), the whole environment ("NAME=value"), a file for its standard output
// and error, and the user (and group) it runs as when given.
class Process {
 public:
  Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::filesystem::path& log, std::optional<uid_t> user = std::nullopt);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t Pid() const { return pid_; }
  bool Running();
  // Waits for the end until the deadline; the exit code (128 + signal when killed), or nothing.
  std::optional<int> WaitExit(std::chrono::milliseconds deadline);
  void Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Processes whose environment holds the marker ("NAME=value"), with their program names.
std::vector<std::pair<pid_t, std::string>> MarkedProcesses(const std::string& marker);

// --- the display

// The screen's pixels as 0xRRGGBB, through ImageMagick's import of the root window.
class Screen {
 public:
  // Nothing when import fails.
  static std::optional<Screen> Take(const std::string& display, int width, int height);
  std::uint32_t At(int x, int y) const;
  // Saves a PNG of what was taken, to be looked at.
  void Save(const std::filesystem::path& png) const;

 private:
  int width_ = 0, height_ = 0;
  std::string rgb_;
};

// A window of the test's own, mapped on the display, for savers to draw into.
class TestWindow {
 public:
  TestWindow(xcb_connection_t* connection, int x, int y, int width, int height);
  ~TestWindow();
  std::uint32_t Id() const { return id_; }
  void Resize(int width, int height);

 private:
  xcb_connection_t* connection_;
  std::uint32_t id_;
};

// True when two colours differ by at most tolerance on every channel.
bool Close(std::uint32_t a, std::uint32_t b, int tolerance = 24);
std::string Hex(std::uint32_t colour);

}  // namespace saver_test
