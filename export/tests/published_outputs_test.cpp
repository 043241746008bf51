// The published outputs as a user gets them: the EXE copied alone into an empty folder and run
// on a virtual display, and the HTML page served on loopback to headless Chromium as it was
// written. Both must show the first photo.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <thread>

#include "child_process.h"
#include "final_movie.h"
#include "job_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace bildex_test;
using testing_support::ReadString;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::WaitFor;

// Screenshots and files are looked at twice a second.
constexpr auto kPollStep = std::chrono::milliseconds(500);

// A red photo then a green one, 4 s each, 320 x 240 at 10 fps, published as title into folder.
void Publish(const fs::path& folder, const std::string& title, int exportType) {
  TestShow show;
  show.SetSettings(320, 240, 10, exportType);
  show.AddPhoto(SolidPhoto("#ff0000", 320, 240), 0, 4);
  show.AddPhoto(SolidPhoto("#00ff00", 320, 240), 4, 8);
  PDSetExportPath(show.Project(), platform::ToUtf16(folder.string()).c_str());
  PDSetExportFileTitleName(show.Project(), platform::ToUtf16(title).c_str());
  bildex::TJobParts parts;
  parts.finalMovie = bildex::MakeFinalMovieStep();
  const JobRecord record = RunJob(show.Project(), std::move(parts));
  ASSERT_EQ(record.Terminal(), kFinished) << Describe(record.messages);
}

// The colour ImageMagick reads at (x, y) of a picture, as "srgb(r,g,b)".
std::string PixelAt(const fs::path& picture, int x, int y) {
  std::string colour;
  RunCommand("convert " + ShellQuote(picture.string()) + " -format '%[pixel:p{" + std::to_string(x) + "," +
                 std::to_string(y) + "}]' info: 2>/dev/null",
             &colour);
  return colour;
}

// Red, at least at the given brightness (a headless browser dims a movie that plays muted under
// the player's unmute notice).
bool IsRed(const std::string& colour, int least = 200) {
  int r = 0, g = 0, b = 0;
  return std::sscanf(colour.c_str(), "srgb(%d,%d,%d)", &r, &g, &b) == 3 && r >= least && g < 30 && b < 30;
}

// A program started in the background by the shell; stopped with the object.
class Background {
 public:
  explicit Background(const std::string& command, const fs::path& pidFile) : pidFile_(pidFile) {
    RunCommand("sh -c " + ShellQuote("echo $$ > " + ShellQuote(pidFile.string()) + "; exec " + command) + " &");
    WaitFor([&] { return !ReadPid().empty(); }, std::chrono::seconds(10), kPollStep);
  }
  ~Background() {
    const std::string pid = ReadPid();
    if (!pid.empty()) ::kill(std::stoi(pid), SIGTERM);
  }

 private:
  std::string ReadPid() const {
    std::error_code error;
    if (!fs::exists(pidFile_, error)) return {};
    std::string text = ReadString(pidFile_);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  fs::path pidFile_;
};

class PublishedOutputTest : public EnglishTextsTest {};

TEST_F(PublishedOutputTest, TheExeCarriesTheProjectorAndTheMovieAndRunsAlone) {
  const fs::path output = OutputFolder("published_exe");
  Publish(output, "show", kExportSwf);
  Publish(output, "show", kExportExe);
  const std::string exe = ReadString(output / "show.exe");
  ASSERT_GT(exe.size(), 16u);
  ASSERT_EQ(exe.substr(exe.size() - 4), "TVRF");
  const auto blockBefore = [&](std::size_t end) {
    std::uint32_t value = 0;
    std::memcpy(&value, exe.data() + end - 8, 4);
    return std::pair<std::size_t, std::size_t>{end - 8 - (value - 4), value - 4};
  };
  const auto [movieStart, movieSize] = blockBefore(exe.size());
  EXPECT_EQ(exe.substr(movieStart, movieSize), ReadString(output / "show.swf"));
  ASSERT_EQ(exe.substr(movieStart - 4, 4), "TVRF");
  const auto [programStart, programSize] = blockBefore(movieStart);
  EXPECT_EQ(programStart, 0u);
  EXPECT_TRUE(exe.substr(programStart, programSize) == ReadString(bildex::ProjectorProgram()));

  // Copied alone into an empty folder, it shows the first photo.
  testing_support::TempDir alone;
  const fs::path copy = alone.Path() / "show.exe";
  fs::copy_file(output / "show.exe", copy);
  testing_support::VirtualDisplay display(640, 480);
  if (!display.Valid()) GTEST_SKIP() << "no Xvfb";
  {
    Background player("env DISPLAY=" + display.Name() + " " + ShellQuote(copy.string()) + " >" +
                          ShellQuote((alone.Path() / "log").string()) + " 2>&1",
                      alone.Path() / "pid");
    const fs::path shot = output / "exe_screen.png";
    const bool shown = WaitFor([&] {
      RunCommand("import -display " + display.Name() + " -window root " + ShellQuote(shot.string()) + " 2>/dev/null");
      return IsRed(PixelAt(shot, 160, 120));
    }, std::chrono::seconds(90), kPollStep);
    EXPECT_TRUE(shown) << PixelAt(shot, 160, 120) << "\n" << ReadString(alone.Path() / "log");
  }

  // A damaged trailer: a message and a failing exit, without a display.
  std::string damaged = exe;
  damaged[damaged.size() - 1] = 'X';
  const fs::path broken = alone.Path() / "damaged.exe";  // the player may still be ending
  testing_support::WriteString(broken, damaged);
  fs::permissions(broken, fs::perms::owner_all);
  std::string message;
  const int status = RunCommand(ShellQuote(broken.string()) + " 2>&1", &message);
  EXPECT_NE(status, 0);
  EXPECT_NE(message.find("trailer"), std::string::npos) << message;
}

TEST_F(PublishedOutputTest, ThePagePlaysTheMovieInABrowser) {
  const fs::path output = OutputFolder("published_page");
  Publish(output, "My show", kExportHtml);
  ASSERT_TRUE(fs::is_regular_file(output / "My show.html"));
  ASSERT_TRUE(fs::is_regular_file(output / "My show.swf"));
  ASSERT_TRUE(fs::is_regular_file(output / "ruffle" / "ruffle.js"));
  const std::string page = ReadString(output / "My show.html");
  EXPECT_NE(page.find("src=\"My show.swf\""), std::string::npos);
  EXPECT_NE(page.find("width=\"320\"\r\nheight=\"240\""), std::string::npos);

  // The folder served as it was published, on loopback; the port picked by the server.
  testing_support::TempDir work;
  const fs::path portFile = work.Path() / "port";
  const std::string server =
      "python3 -c " +
      ShellQuote("import functools,http.server,sys\n"
                 "handler=functools.partial(http.server.SimpleHTTPRequestHandler,directory=sys.argv[1])\n"
                 "httpd=http.server.ThreadingHTTPServer(('127.0.0.1',0),handler)\n"
                 "open(sys.argv[2],'w').write(str(httpd.server_address[1]))\n"
                 "httpd.serve_forever()\n") +
      " " + ShellQuote(output.string()) + " " + ShellQuote(portFile.string()) + " >/dev/null 2>&1";
  Background serving(server, work.Path() / "pid");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(portFile) && !ReadString(portFile).empty(); }, std::chrono::seconds(20), kPollStep));
  const std::string url = "http://127.0.0.1:" + ReadString(portFile) + "/My%20show.html";
  const fs::path shot = output / "page_screen.png";
  // Headless Chromium driven over its debugging pipe: screenshots until photo 1 (red) shows.
  std::string browserLog;
  const int status = RunCommand("python3 " + ShellQuote((testing_support::SourceDir() / "scripts" / "browser_shot.py").string()) +
                                    " " + ShellQuote(url) + " " + ShellQuote(shot.string()) + " 640 480 200 150 255,0,0 90 2>&1",
                                &browserLog);
  const bool shown = status == 0 && IsRed(PixelAt(shot, 200, 150), 60);
  EXPECT_TRUE(shown) << PixelAt(shot, 200, 150) << " " << url << "\n" << browserLog;
}

}  // namespace
