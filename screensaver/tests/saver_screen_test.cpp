// The saver on a real X server (an Xvfb of the test's own) with the real player: installed by the
// library into a test home, it plays in xscreensaver when activated and leaves nothing behind when
// deactivated; it draws into windows it is given and follows their size, copies run side by side,
// a copy without a movie stays black; full screen, it ends on input as a screen saver does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "child_process.h"
#include "drapix/drapix.h"
#include "platform/text.h"
#include "saver_display.h"
#include "swf_checkers.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {
namespace fs = std::filesystem;
using namespace saver_test;
using testing_support::ReadString;
using testing_support::WaitFor;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::VirtualDisplay;

constexpr auto kStartDeadline = std::chrono::seconds(150);  // the web engine starts slowly under Xvfb
constexpr auto kDeadline = std::chrono::seconds(20);
constexpr uid_t kNobody = 65534;

fs::path ProgramDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Where a movie of width x height pixels, shown letterboxed in a window of that size at (x, y),
// puts the centres of its left and right halves.
struct Probes {
  int leftX, rightX, y;
};
Probes ProbesFor(int x, int y, int width, int height) {
  const double scale = std::min(width / double(kMovieWidth), height / double(kMovieHeight));
  const int left = x + int((width - kMovieWidth * scale) / 2), top = y + int((height - kMovieHeight * scale) / 2);
  return {left + int(kMovieWidth * scale / 4), left + int(kMovieWidth * scale * 3 / 4), top + int(kMovieHeight * scale / 2)};
}

// The second of the movie the screen shows at the probes, if any.
std::optional<int> ShownSecond(const Screen& screen, const Probes& at) {
  return SecondShowing(screen.At(at.leftX, at.y), screen.At(at.rightX, at.y));
}

// Waits until the probes show the movie, then until they show its next second; answers that both
// happened. The screenshots are saved in folder, to be looked at.
bool ShowsTheMovieMoving(const std::string& display, int width, int height, const Probes& at, const fs::path& folder,
                         const std::string& name, std::chrono::milliseconds startDeadline = kStartDeadline) {
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  std::optional<int> first;
  std::optional<Screen> last;
  const bool started = WaitFor([&] {
    last = Screen::Take(display, width, height);
    if (last) first = ShownSecond(*last, at);
    return first.has_value();
  }, startDeadline, 250ms);
  if (last) last->Save(folder / (name + "-first.png"));
  std::cout << name << ": the movie showed after " << since() << " ms\n";
  if (!started) {
    ADD_FAILURE() << name << ": the movie never showed; at the probes "
                  << (last ? Hex(last->At(at.leftX, at.y)) + " " + Hex(last->At(at.rightX, at.y)) : "no screen");
    return false;
  }
  const int next = (*first + 1) % kSeconds;
  const bool moved = WaitFor([&] {
    last = Screen::Take(display, width, height);
    return last && ShownSecond(*last, at) == next;
  }, kDeadline, 100ms);
  if (last) last->Save(folder / (name + "-next.png"));
  std::cout << name << ": its next second after " << since() << " ms\n";
  EXPECT_TRUE(moved) << name << ": second " << *first << " was not followed by " << next;
  return moved;
}

// The colours of the first two seconds as the reference player (swf-render) shows them at the
// probes: the movie means what the saver shows. (Two renders keep the test quick; every second is
// built the same way.)
void ExpectReferencePlayerAgrees(const fs::path& movie) {
  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) {
    std::cout << "swf-render not found (set TAVRINO_SWF_RENDER): the reference colours are not checked\n";
    return;
  }
  constexpr int kChecked = 2;
  std::vector<swf_test::PlayerRequest> requests;
  for (int second = 0; second < kChecked; ++second) {
    requests.push_back({movie, second * 12 + 6, {{kMovieWidth / 4, kMovieHeight / 2}, {kMovieWidth * 3 / 4, kMovieHeight / 2}}});
  }
  const auto results = swf_test::PlayMovies(*swfRender, requests);
  for (int second = 0; second < kChecked; ++second) {
    ASSERT_EQ(results[second].probes.size(), 2u) << results[second].text;
    EXPECT_TRUE(swf_test::CloseColors(results[second].probes[0], Hex(kLeft[second]), 8)) << results[second].text;
    EXPECT_TRUE(swf_test::CloseColors(results[second].probes[1], Hex(kRight[second]), 8)) << results[second].text;
  }
}

class SaverScreenTest : public testing::Test {
 protected:
  SaverScreenTest() {
    const auto bytes = ColourMovie();
    testing_support::WriteBytes(movie_, bytes);
    marker_ = "TAVRINO_SAVER_TEST=" + dir_.Path().filename().string();
  }

  // The saver made by the library from the movie, installed for the user whose home is home.
  fs::path InstallSaver(const fs::path& home, const std::string& name) {
    const fs::path data = home / ".local" / "share" / "tavrino";
    testing_support::ScopedEnvironment environment;
    environment.Set("HOME", home);
    environment.Set("TAVRINO_HOME", data);
    const fs::path movie = dir_ / "publish.swf";
    fs::copy_file(movie_, movie, fs::copy_options::overwrite_existing);
    EXPECT_EQ(ExportToScreenSaver(platform::ToUtf16(movie.string()).c_str(), SSM_INSTALL, platform::ToUtf16(name).c_str(), u""),
              SSE_OK);
    return data / "ScreenSavers" / name;
  }

  // The environment a saver runs in on display: its own temporary folders, the marker that finds
  // its processes, and the web engine's sandbox off for tests run as root.
  std::vector<std::string> SaverEnvironment(const std::string& display, const fs::path& home) const {
    std::vector<std::string> environment = {"DISPLAY=" + display, "HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                            "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                            "TMPDIR=" + (home / "tmp").string(), marker_};
    if (::geteuid() == 0) environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    // The settings the test itself runs the web engine and the sanitizers with hold for the saver.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "QT_QUICK_BACKEND", "QTWEBENGINE_CHROMIUM_FLAGS"}) {
      if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
  }

  // A home folder with private runtime and temporary folders, owned by user.
  fs::path MakeHome(const std::string& name, std::optional<uid_t> user) {
    const fs::path home = dir_ / name;
    ::chmod(dir_.Path().c_str(), 0755);  // another user reaches the home through it
    for (const fs::path& folder : {home, home / "run", home / "tmp"}) {
      fs::create_directories(folder);
      ::chmod(folder.c_str(), 0700);
    }
    if (user) RunCommand("chown -R " + std::to_string(*user) + ":" + std::to_string(*user) + " " + ShellQuote(home.string()));
    return home;
  }

  // The marked processes that are savers or web engine helpers.
  std::set<std::string> SaverProcesses() const {
    std::set<std::string> found;
    for (const auto& [pid, program] : MarkedProcesses(marker_)) {
      if (!program.starts_with("xscreensaver")) found.insert(program + " " + std::to_string(pid));
    }
    return found;
  }

  std::string testHome_ = std::getenv("TAVRINO_HOME") ? std::getenv("TAVRINO_HOME") : "";
  TempDir dir_;
  // Screenshots stay after the test, to be looked at.
  fs::path shots_ = [this] {
    const fs::path folder = fs::path(testHome_) / "screenshots";
    fs::create_directories(folder);
    return folder;
  }();
  fs::path movie_ = dir_ / "colours.swf";
  std::string marker_;
};

// xscreensaver runs the installed saver when activated: it plays, and after deactivation no saver,
// no web engine process and no temporary file remain. As root, xscreensaver runs no savers, so
// it runs as an unprivileged user then.
TEST_F(SaverScreenTest, XScreenSaverPlaysTheInstalledSaver) {
  ExpectReferencePlayerAgrees(movie_);
  const VirtualDisplay display(640, 480);
  ASSERT_TRUE(display.Valid());
  const std::optional<uid_t> user = ::geteuid() == 0 ? std::optional(kNobody) : std::nullopt;
  const fs::path home = MakeHome("home", std::nullopt);
  // Settings of the user's own are kept: no fading, which only slows the test.
  testing_support::WriteString(home / ".xscreensaver", "fade:\t\tFalse\nunfade:\t\tFalse\n");
  const fs::path saver = InstallSaver(home, "Colours.scr");
  const std::string settings = ReadString(home / ".xscreensaver");
  EXPECT_TRUE(settings.starts_with("fade:\t\tFalse\nunfade:\t\tFalse\n")) << settings;
  MakeHome("home", user);

  std::vector<std::string> environment = SaverEnvironment(display.Name(), home);
  Process xscreensaver({"/usr/bin/xscreensaver", "-no-splash", "-verbose"}, environment, dir_ / "xscreensaver.log", user);
  const auto command = [&](const std::string& what) {
    Process run({"/usr/bin/xscreensaver-command", what}, environment, dir_ / "xscreensaver-command.log", user);
    return run.WaitExit(kDeadline) == 0;
  };
  ASSERT_TRUE(WaitFor([&] { return command("-version"); }, kDeadline, 250ms)) << ReadString(dir_ / "xscreensaver.log");
  ASSERT_TRUE(command("-activate"));
  const bool played = ShowsTheMovieMoving(display.Name(), 640, 480, ProbesFor(0, 0, 640, 480), shots_, "xscreensaver");
  EXPECT_TRUE(played) << ReadString(dir_ / "xscreensaver.log");
  EXPECT_NE(ReadString(dir_ / "xscreensaver.log").find(saver.string()), std::string::npos);

  // The saver and its web engine run: the check below finds them while they do.
  const auto running = SaverProcesses();
  EXPECT_TRUE(std::any_of(running.begin(), running.end(), [](const std::string& p) { return p.starts_with("Colours.scr"); }))
      << testing::PrintToString(running);
  EXPECT_TRUE(std::any_of(running.begin(), running.end(), [](const std::string& p) { return p.starts_with("QtWebEngineProc"); }))
      << testing::PrintToString(running);
  ASSERT_TRUE(command("-deactivate"));
  EXPECT_TRUE(WaitFor([&] { return SaverProcesses().empty(); }, kDeadline, 100ms))
      << testing::PrintToString(SaverProcesses());
  for (const fs::path& folder : {home / "run", home / "tmp"}) {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_directory()) left.push_back(entry.path().string());
    }
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
  }
  xscreensaver.Signal(SIGTERM);
  EXPECT_TRUE(xscreensaver.WaitExit(kDeadline).has_value());
}

// Copies drawing into windows of the test's own: each plays in its window; one ended by SIGTERM
// leaves the other playing; a window that grows is filled again; a copy without a movie, and one
// whose resource table is damaged, stay black and say why.
TEST_F(SaverScreenTest, CopiesDrawIntoTheWindowsTheyAreGiven) {
  constexpr int kScreenWidth = 1024, kScreenHeight = 768;
  const VirtualDisplay display(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(display.Valid());
  const fs::path home = MakeHome("home", std::nullopt);
  const fs::path saver = InstallSaver(home, "Colours.scr");
  xcb_connection_t* connection = xcb_connect(display.Name().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  TestWindow first(connection, 0, 0, kMovieWidth, kMovieHeight);
  TestWindow second(connection, 500, 0, kMovieWidth, kMovieHeight);
  TestWindow black(connection, 0, 400, kMovieWidth, kMovieHeight);
  TestWindow damagedWindow(connection, 500, 400, kMovieWidth, kMovieHeight);
  // A copy of the saver with one byte of its resource table changed.
  const fs::path damaged = dir_ / "Damaged.scr";
  std::string bytes = ReadString(saver);
  bytes[bytes.size() - 40] ^= 0x01;
  testing_support::WriteString(damaged, bytes);
  fs::permissions(damaged, fs::perms::owner_all);

  const auto environment = SaverEnvironment(display.Name(), home);
  auto one = std::make_unique<Process>(std::vector<std::string>{saver.string(), "--window-id", std::to_string(first.Id())},
                                       environment, dir_ / "one.log");
  Process two({saver.string(), "-window-id", "0x" + Hex(second.Id())}, environment, dir_ / "two.log");
  // The saver program as built carries no movie.
  Process none({(ProgramDir() / "nocturo").string(), "--window-id", std::to_string(black.Id())}, environment,
               dir_ / "none.log");
  Process broken({damaged.string(), "--window-id", std::to_string(damagedWindow.Id())}, environment, dir_ / "broken.log");

  EXPECT_TRUE(ShowsTheMovieMoving(display.Name(), kScreenWidth, kScreenHeight, ProbesFor(0, 0, kMovieWidth, kMovieHeight),
                                  shots_, "first"))
      << ReadString(dir_ / "one.log");
  EXPECT_TRUE(ShowsTheMovieMoving(display.Name(), kScreenWidth, kScreenHeight,
                                  ProbesFor(500, 0, kMovieWidth, kMovieHeight), shots_, "second"))
      << ReadString(dir_ / "two.log");

  one->Signal(SIGTERM);
  EXPECT_EQ(one->WaitExit(kDeadline), 0);
  one.reset();
  EXPECT_TRUE(ShowsTheMovieMoving(display.Name(), kScreenWidth, kScreenHeight,
                                  ProbesFor(500, 0, kMovieWidth, kMovieHeight), shots_, "second-alone"));

  // The second window grows by half: the movie fills it again.
  second.Resize(kMovieWidth * 3 / 2, kMovieHeight * 3 / 2);
  EXPECT_TRUE(ShowsTheMovieMoving(display.Name(), kScreenWidth, kScreenHeight,
                                  ProbesFor(500, 0, kMovieWidth * 3 / 2, kMovieHeight * 3 / 2), shots_, "grown"));

  // The copies without a movie: black all over their windows (grey when nobody draws), and they
  // say why.
  const auto screen = Screen::Take(display.Name(), kScreenWidth, kScreenHeight);
  ASSERT_TRUE(screen);
  for (const auto& [x, y] : {std::pair{5, 405}, {160, 520}, {315, 635}}) {
    EXPECT_EQ(Hex(screen->At(x, y)), "000000");
    EXPECT_EQ(Hex(screen->At(x + 500, y)), "000000");
  }
  EXPECT_TRUE(none.Running());
  EXPECT_TRUE(broken.Running());
  EXPECT_NE(ReadString(dir_ / "none.log").find("carries no movie"), std::string::npos) << ReadString(dir_ / "none.log");
  EXPECT_NE(ReadString(dir_ / "broken.log").find("damaged resource table"), std::string::npos)
      << ReadString(dir_ / "broken.log");
  xcb_disconnect(connection);
}

// Full screen ("s"), the saver ends on a key, a mouse button, or the mouse moved more than four
// pixels; one full-screen copy runs at a time.
TEST_F(SaverScreenTest, FullScreenEndsOnInput) {
  const VirtualDisplay display(640, 480);
  ASSERT_TRUE(display.Valid());
  const fs::path home = MakeHome("home", std::nullopt);
  const fs::path saver = InstallSaver(home, "Colours.scr");
  const auto environment = SaverEnvironment(display.Name(), home);
  const auto xdotool = [&](const std::string& arguments) {
    return RunCommand("DISPLAY=" + display.Name() + " xdotool " + arguments) == 0;
  };
  ASSERT_TRUE(xdotool("mousemove 320 240"));

  // With the movie: it plays over the whole screen; 4 pixels of movement do not end it, 5 do.
  Process playing({saver.string(), "/s"}, environment, dir_ / "playing.log");
  EXPECT_TRUE(ShowsTheMovieMoving(display.Name(), 640, 480, ProbesFor(0, 0, 640, 480), shots_, "fullscreen"))
      << ReadString(dir_ / "playing.log");
  Process second({saver.string(), "-S"}, environment, dir_ / "second.log");
  EXPECT_EQ(second.WaitExit(kDeadline), 0);  // one at a time
  ASSERT_TRUE(xdotool("mousemove_relative 2 2"));  // 2 + 2
  EXPECT_FALSE(WaitFor([&] { return !playing.Running(); }, 1500ms));
  ASSERT_TRUE(xdotool("mousemove_relative 1 0"));  // 3 + 2
  EXPECT_EQ(playing.WaitExit(kDeadline), 0);

  // A key and a button end it (the copy without a movie starts at once).
  for (const std::string input : {"key a", "click 1"}) {
    Process plain({(ProgramDir() / "nocturo").string(), "/s"}, environment, dir_ / "plain.log");
    // On screen (mapped, not only made), so the input reaches it.
    ASSERT_TRUE(WaitFor([&] { return xdotool("search --onlyvisible --name '^nocturo$' >/dev/null"); }, kDeadline, 100ms))
        << ReadString(dir_ / "plain.log");
    ASSERT_TRUE(xdotool(input));
    EXPECT_EQ(plain.WaitExit(kDeadline), 0) << input;
  }
}

}  // namespace
