/*
 * Builds the test movie, starts and watches child processes, and turns screenshots into colours
 * that can be matched to a second of that movie. A Screen is taken by a shell command into raw RGB
 * bytes, At reads probes from it, and SecondShowing compares them through Close with the same
 * tables ColourMovie painted from. A Process forks in its constructor; Running collects its exit
 * status, on which WaitExit and the destructor rely.
 */
#include "saver_display.h"

#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "test_support.h"

namespace saver_test {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> ColourMovie() {
  swf::TFlashMovie movie(0, 0, kMovieWidth, kMovieHeight, 12, true);
  movie.GetBackgroundColor().SetRGB({0, 0, 0});
  for (int second = 0; second < kSeconds; ++second) {
    swf::TFlashShape& left = movie.AddRectangle(0, 0, kMovieWidth / 2, kMovieHeight);
    left.SetSolidColor(kLeft[second] >> 16, (kLeft[second] >> 8) & 0xFF, kLeft[second] & 0xFF, 255);
    swf::TFlashShape& right = movie.AddRectangle(kMovieWidth / 2, 0, kMovieWidth, kMovieHeight);
    right.SetSolidColor(kRight[second] >> 16, (kRight[second] >> 8) & 0xFF, kRight[second] & 0xFF, 255);
    // The previous second's rectangles still occupy 1 and 2, so both are taken away before the new
    // pair goes there; the first second has nothing to remove.
    if (second > 0) {
      movie.RemoveObject(1);
      movie.RemoveObject(2);
    }
    movie.PlaceObject(&left, 1);
    movie.PlaceObject(&right, 2);
    movie.ShowFrame(12);
  }
  movie.BuildBody();
  return movie.SaveToBytes();
}

std::optional<int> SecondShowing(std::uint32_t left, std::uint32_t right) {
  for (int second = 0; second < kSeconds; ++second) {
    // Both halves must match the same second, so a screen caught with colours from two seconds
    // gives nothing.
    if (Close(left, kLeft[second]) && Close(right, kRight[second])) return second;
  }
  return std::nullopt;
}

// ---- Process

Process::Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const fs::path& log, std::optional<uid_t> user) {
  // Both arrays only point into the caller's strings and end in a null pointer, as execve
  // requires. They are built before the fork, so the child need not allocate them.
  std::vector<char*> argv, envp;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  pid_ = ::fork();
  // The parent leaves here, also when fork failed: pid_ is then -1, which the methods treat as no
  // process.
  if (pid_ != 0) return;
  const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (output >= 0) {
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
  }
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) ::dup2(null, STDIN_FILENO);
  ::setpgid(0, 0);
  if (user) {
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups. Exit code 126 marks a failure here, 127 a program that could not be started.
    if (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0) ::_exit(126);
  }
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

Process::~Process() {
  if (pid_ <= 0 || !Running()) return;
  Signal(SIGTERM);
  if (!WaitExit(10s)) {
    Signal(SIGKILL);
    WaitExit(10s);
  }
}

bool Process::Running() {
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    // waitpid hands out the status once, so it is kept; a child killed by SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds deadline) {
  testing_support::WaitFor([this] { return !Running(); }, deadline);
  return status_;
}

void Process::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::vector<std::pair<pid_t, std::string>> MarkedProcesses(const std::string& marker) {
  std::vector<std::pair<pid_t, std::string>> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Entries in environ end with a zero byte, so A=1 matches neither A=12 nor BA=1. The first
    // entry has no zero before it and needs its own test.
    if (environment.find(std::string(1, '\0') + marker + '\0') == std::string::npos &&
        !environment.starts_with(marker + '\0')) {
      continue;
    }
    // The kernel cuts comm to 15 characters, so longer program names come back shortened.
    std::ifstream comm(entry.path() / "comm");
    std::string program;
    std::getline(comm, program);
    found.emplace_back(std::stoi(name), program);
  }
  return found;
}

// ---- Screen

std::optional<Screen> Screen::Take(const std::string& display, int width, int height) {
  Screen screen;
  screen.width_ = width;
  screen.height_ = height;
  const int status = testing_support::RunCommand(
      "import -display " + display + " -window root -depth 8 rgb:- 2>/dev/null", &screen.rgb_);
  // A 640 x 480 screen must give exactly 921600 bytes; At relies on this size when it indexes.
  if (status != 0 || screen.rgb_.size() != static_cast<std::size_t>(width) * height * 3) return std::nullopt;
  return screen;
}

std::uint32_t Screen::At(int x, int y) const {
  // A point outside gets a value with its top byte set, which no pixel has and Close never
  // accepts.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFF000000u;
  const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
  // char may be signed: without the cast to unsigned char, 0xE0 would spread ones into the higher
  // channels.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(rgb_[at])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(rgb_[at + 1])) << 8 |
         static_cast<unsigned char>(rgb_[at + 2]);
}

void Screen::Save(const fs::path& png) const {
  const fs::path raw = png.string() + ".rgb";
  testing_support::WriteString(raw, rgb_);
  testing_support::RunCommand("convert -size " + std::to_string(width_) + "x" + std::to_string(height_) +
                              " -depth 8 rgb:" + testing_support::ShellQuote(raw.string()) + " " +
                              testing_support::ShellQuote(png.string()));
  fs::remove(raw);
}

// ---- TestWindow

TestWindow::TestWindow(xcb_connection_t* connection, int x, int y, int width, int height)
    : connection_(connection), id_(xcb_generate_id(connection)) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  // Override-redirect: placed where asked even if a window manager runs; grey until a saver draws.
  const std::uint32_t values[] = {0x404040, 1};
  // The values must follow the order of the mask bits, back pixel before override-redirect.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, id_, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                    values);
  xcb_map_window(connection, id_);
  xcb_flush(connection);
}

TestWindow::~TestWindow() {
  xcb_destroy_window(connection_, id_);
  xcb_flush(connection_);
}

void TestWindow::Resize(int width, int height) {
  const std::uint32_t values[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  xcb_configure_window(connection_, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  xcb_flush(connection_);
}

bool Close(std::uint32_t a, std::uint32_t b, int tolerance) {
  if ((a | b) & 0xFF000000u) return false;
  for (int shift : {0, 8, 16}) {
    // With the default tolerance 0xE0 matches 0xC8 (24 apart) but not 0xC7.
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

std::string Hex(std::uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%06x", colour & 0xFFFFFFu);
  return text;
}

}  // namespace saver_test
