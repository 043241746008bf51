// The program on an X display of its own, as a user meets it: the main window fills the screen
// with rounded corners, a later start hands its project over and ends, the close button ends the
// program, which stores the folder shown and removes its preview folder; the Publish page's Preview
// plays the project with its first photo at the player's centre. Screenshots are
// ImageMagick's, window lists xwininfo's, clicks xdotool's and the configuration is read with
// xmllint. The last screenshot is kept as main_window.png in the output folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>

#include "child_process.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::RunCommand;
using testing_support::ShellQuote;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The storyline band: above the 33-pixel status strip, 146 high.
constexpr int kStorylineTop = kScreenHeight - 33 - 146;
// Where the Publish page's button, its Preview button and the centre of its player are at this
// screen size.
struct Point {
  int x, y;
};
constexpr Point kPublishPageButton{608, 58};
constexpr Point kPreviewButton{617, 524};
constexpr Point kPlayerCentre{732, 330};
// The title strip's Online Update button, at its right under the window buttons.
constexpr Point kUpdateButton{kScreenWidth - 10 - 48, 73};

struct Pixel {
  int red = -1, green = -1, blue = -1;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
  return out << pixel.red << "," << pixel.green << "," << pixel.blue;
}

Pixel PixelAt(const fs::path& picture, int x, int y) {
  std::string text;
  std::ostringstream command;
  command << "convert " << ShellQuote(picture.string()) << " -format '%[fx:int(255*p{" << x << "," << y
          << "}.r)] %[fx:int(255*p{" << x << "," << y << "}.g)] %[fx:int(255*p{" << x << "," << y << "}.b)]' info:";
  RunCommand(command.str(), &text);
  Pixel pixel;
  std::istringstream(text) >> pixel.red >> pixel.green >> pixel.blue;
  return pixel;
}

// The share of pure red pixels in a band of the picture.
double RedShare(const fs::path& picture, int top, int height) {
  std::string text;
  std::ostringstream command;
  command << "convert " << ShellQuote(picture.string()) << " -crop " << kScreenWidth << "x" << height << "+0+" << top
          << " +repage -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' -format '%[fx:mean]' info:";
  RunCommand(command.str(), &text);
  return std::atof(text.c_str());
}

class Session {
 public:
  Session(const testing_support::VirtualDisplay& display, const testing_support::TempDir& dir) : display_(display) {
    environment_ = {{"QT_QPA_PLATFORM", "xcb"},
                    {"DISPLAY", display.Name()},
                    {"HOME", (dir / "home").string()},
                    {"TAVRINO_HOME", (dir / "state").string()},
                    {"XDG_RUNTIME_DIR", (dir / "run").string()},
                    {"XDG_CONFIG_HOME", (dir / "config").string()},
                    {"XDG_DATA_HOME", (dir / "data").string()}};
  }
  const std::vector<std::pair<std::string, std::string>>& Environment() const { return environment_; }
  std::string EnvPrefix() const {
    std::string prefix = "env";
    for (const auto& [name, value] : environment_) prefix += " " + name + "=" + ShellQuote(value);
    return prefix;
  }
  bool Screenshot(const fs::path& picture) const {
    return RunCommand("import -display " + display_.Name() + " -window root " + ShellQuote(picture.string())) == 0;
  }
  // xwininfo's descriptions of the windows named "Tavrino" that are shown.
  std::vector<std::string> TavrinoWindows() const {
    std::string ids;
    RunCommand("DISPLAY=" + display_.Name() + " xdotool search --onlyvisible --name '^Tavrino$' 2>/dev/null", &ids);
    std::vector<std::string> windows;
    std::istringstream in(ids);
    for (std::string id; in >> id;) {
      std::string info;
      RunCommand("xwininfo -display " + display_.Name() + " -id " + id, &info);
      windows.push_back(info);
    }
    return windows;
  }

 private:
  const testing_support::VirtualDisplay& display_;
  std::vector<std::pair<std::string, std::string>> environment_;
};

TEST(MainWindowOnScreen, ShowsHandsOverAndCloses) {
  testing_support::VirtualDisplay display(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(display.Valid()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
  testing_support::TempDir dir;
  for (const char* folder : {"home/Pictures", "state", "run", "config/tavrino", "data", "shows"}) fs::create_directories(dir / folder);
  // An update service where nobody answers.
  testing_support::WriteString(dir / "config/tavrino/Online", "UpdateService=https://127.0.0.1:1\n");
  ::chmod((dir / "run").c_str(), 0700);
  const fs::path pictures = dir / "home/Pictures";
  for (const char* name : {"red1.png", "red2.png", "red3.png"})
    ASSERT_EQ(RunCommand("convert -size 160x120 xc:'#FF0000' " + ShellQuote((pictures / name).string())), 0);

  // A project of three red photos, in a file whose name has a blank.
  const fs::path project = dir / "shows/my show.tvp";
  {
    ProjectFile* file = PFCreate();
    for (const char* name : {"red1.png", "red2.png", "red3.png"}) {
      BaseElement* element = PDInsertElement(PFGetProjectData(file), 0, 0, nullptr);
      IESetFileName(element, platform::ToUtf16((pictures / name).string()).c_str());
    }
    ASSERT_GT(PFSaveAs(file, platform::ToUtf16(project.string()).c_str()), 0);
    PFDestroy(file);
  }

  const Session session(display, dir);
  const fs::path before = dir / "before.png";
  ASSERT_TRUE(session.Screenshot(before));
  const Pixel rootCorner = PixelAt(before, 0, 0);

  testing_support::ChildProcess::Options options;
  options.environment = session.Environment();
  options.standardError = dir / "tavrino.err";
  const fs::path program = platform::ProgramDir() / "tavrino";
  testing_support::ChildProcess tavrino({program.string()}, options);

  // One window named "Tavrino", as large as the screen.
  const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
  ASSERT_TRUE(testing_support::WaitFor(
      [&] {
        const auto windows = session.TavrinoWindows();
        return windows.size() == 1 && windows.front().find("-geometry " + size + "+0+0") != std::string::npos;
      },
      30s))
      << "windows: " << session.TavrinoWindows().size() << "\n"
      << testing_support::ReadString(dir / "tavrino.err");

  // The rounded corner shows the root; inside is the window's colour.
  const fs::path shown = dir / "shown.png";
  const Pixel background{226, 227, 232};
  Pixel inside;
  ASSERT_TRUE(testing_support::WaitFor(
      [&] {
        inside = session.Screenshot(shown) ? PixelAt(shown, kScreenWidth / 2 + 40, kScreenHeight - 16) : Pixel{};
        return inside == background;
      },
      20s))
      << inside;
  EXPECT_EQ(PixelAt(shown, 0, 0), rootCorner);
  EXPECT_EQ(PixelAt(shown, kScreenWidth - 1, kScreenHeight - 1), rootCorner);
  EXPECT_LT(RedShare(shown, kStorylineTop, 146), 0.001) << "a new project has no clips";

  // A later start with the project's path, split at its blank and relative to its folder: it
  // ends at once and opens no window, and the running copy shows the project's clips.
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  const int status = RunCommand("cd " + ShellQuote((dir / "shows").string()) + " && " + session.EnvPrefix() + " timeout 10 " +
                                    ShellQuote(program.string()) + " my show.tvp 2>&1",
                                &output);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, 0) << output;
  EXPECT_LT(took, 2s);
  EXPECT_EQ(session.TavrinoWindows().size(), 1u);
  double red = 0;
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        red = session.Screenshot(shown) ? RedShare(shown, kStorylineTop, 146) : 0;
        return red > 0.01;
      },
      20s))
      << "red share of the storyline: " << red;
  std::error_code ignored;
  fs::copy_file(shown, testing_support::OutputDir(dir) / "main_window.png", fs::copy_options::overwrite_existing, ignored);

  const auto click = [&](int x, int y) {
    return RunCommand("DISPLAY=" + display.Name() + " xdotool mousemove --sync " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1 2>&1",
                      &output);
  };
  const auto shownWindows = [&](const std::string& name) {
    std::string ids;
    RunCommand("DISPLAY=" + display.Name() + " xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null", &ids);
    return ids;
  };

  // Online Update: the check against a service where nobody answers fails, and an error box owned
  // by the window says so; Enter closes it.
  ASSERT_EQ(click(kUpdateButton.x, kUpdateButton.y), 0) << output;
  ASSERT_TRUE(testing_support::WaitFor([&] { return !shownWindows("Error").empty(); }, 20s))
      << testing_support::ReadString(dir / "tavrino.err");
  if (session.Screenshot(shown))
    fs::copy_file(shown, testing_support::OutputDir(dir) / "main_window_update_failed.png", fs::copy_options::overwrite_existing,
                  ignored);
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        RunCommand("DISPLAY=" + display.Name() + " xdotool key Return 2>&1", &output);
        return shownWindows("Error").empty();
      },
      10s));

  // The Publish page's Preview: the publishing dialog exports the project and the player shows
  // its first photo at its centre.
  ASSERT_EQ(click(kPublishPageButton.x, kPublishPageButton.y), 0) << output;
  ASSERT_EQ(click(kPreviewButton.x, kPreviewButton.y), 0) << output;
  Pixel centre;
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        centre = session.Screenshot(shown) ? PixelAt(shown, kPlayerCentre.x, kPlayerCentre.y) : Pixel{};
        return centre.red > 200 && centre.green < 40 && centre.blue < 40;
      },
      30s))
      << "player centre: " << centre << "\n" << testing_support::ReadString(dir / "tavrino.err");
  fs::copy_file(shown, testing_support::OutputDir(dir) / "main_window_preview.png", fs::copy_options::overwrite_existing,
                ignored);

  // A preview folder to clear, then a click on the close button ends the program; the preview
  // wrote the project's export settings, so the question to save is answered No.
  const fs::path previews = dir / "run/tavrino/TVRtmp";
  fs::create_directories(previews);
  testing_support::WriteString(previews / "Preview.swf", "FWS");
  ASSERT_EQ(click(kScreenWidth - 24, 17), 0) << output;
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        RunCommand("DISPLAY=" + display.Name() + " xdotool key alt+n 2>&1", &output);
        return !tavrino.Running();
      },
      15s));
  EXPECT_TRUE(testing_support::WaitFor([&] { return !tavrino.Running(); }, 15s))
      << testing_support::ReadString(dir / "tavrino.err");

  std::string stored;
  EXPECT_EQ(RunCommand("xmllint --xpath 'string(//PhotoPath)' " + ShellQuote((dir / "state/Config.xml").string()), &stored), 0);
  while (!stored.empty() && stored.back() == '\n') stored.pop_back();
  EXPECT_EQ(stored, pictures.string());
  EXPECT_FALSE(fs::exists(previews));
}

}  // namespace
