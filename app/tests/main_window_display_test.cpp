// The program on an X display of its own, as a user meets it: the main window fills the screen
// with rounded corners, a later start hands its project over and ends, the close button ends the
// program, which stores the folder shown and removes its preview folder; the Publish page's Preview
// plays the project with its first photo filling the player, Replay starts it again and Stop
// hides the player and removes its movie. Screenshots are ImageMagick's, window lists xwininfo's,
// clicks xdotool's, the configuration is read with xmllint and the player's page is asked through
// Chromium's DevTools server (scripts/page_eval.py). Screenshots worth looking at are kept in the
// output folder (main_window.png, main_window_preview.png, main_window_stopped.png).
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
// The title strip's height; the storyline band: above the 33-pixel status strip, 146 high.
constexpr int kTitleHeight = 97;
constexpr int kStorylineTop = kScreenHeight - 33 - 146;
// Where the Publish page's button, its Preview button and the centre of its player are at this
// screen size.
struct Point {
  int x, y;
};
constexpr Point kPublishPageButton{608, 58};
constexpr Point kPreviewButton{615, 524};
constexpr Point kReplayButton{730, 524};
constexpr Point kStopButton{845, 524};
// The player: 4:3 in its scene panel, 8 pixels from the panel's sides.
constexpr struct {
  int left, top, width, height;
} kPlayer{515, 169, 432, 324};
constexpr Point kPlayerCentre{kPlayer.left + kPlayer.width / 2, kPlayer.top + kPlayer.height / 2};
// A point of the player's scene panel outside the player (8 pixels around it).
constexpr Point kSceneMargin{730, 165};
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

bool IsRed(const Pixel& pixel) { return pixel.red > 200 && pixel.green < 40 && pixel.blue < 40; }
bool IsGreen(const Pixel& pixel) { return pixel.green > 200 && pixel.red < 40 && pixel.blue < 40; }

// ImageMagick's measure (a -format text) of the red pixels in a band of the picture, the rest
// black; fuzz lets the player's 254, 0, 0 count as red.
std::string MeasureRed(const fs::path& picture, int top, int height, const std::string& fuzz, const std::string& measure) {
  std::string text;
  std::ostringstream command;
  command << "convert " << ShellQuote(picture.string()) << " -crop " << kScreenWidth << "x" << height << "+0+" << top
          << " +repage -fuzz " << fuzz << " -fill black +opaque '#FF0000' " << measure;
  RunCommand(command.str(), &text);
  return text;
}

// The bounding box of the red pixels in a band, as ImageMagick's trim finds it.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};
Box RedBox(const fs::path& picture, int top, int height) {
  Box box;
  std::istringstream(MeasureRed(picture, top, height, "2%", "-format '%@' info: | tr 'x+' '  '")) >> box.width >>
      box.height >> box.left >> box.top;
  box.top += top;
  return box;
}

// The share of pure red pixels in a band of the picture.
double RedShare(const fs::path& picture, int top, int height) {
  return std::atof(
      MeasureRed(picture, top, height, "0", "-fill white -opaque '#FF0000' -format '%[fx:mean]' info:").c_str());
}

class Session {
 public:
  Session(const testing_support::VirtualDisplay& display, const testing_support::TempDir& dir)
      : display_(display), devtools_port_(testing_support::FreeLoopbackPort()) {
    environment_ = {{"QT_QPA_PLATFORM", "xcb"},
                    // Chromium's DevTools server, on loopback only: the test asks the player's page.
                    {"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(devtools_port_)},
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
  // The JSON list of an expression's values in the program's web pages; empty on failure.
  std::string PageValues(const std::string& expression) const {
    std::string values;
    const std::string script = (testing_support::SourceDir() / "scripts/page_eval.py").string();
    if (RunCommand("python3 " + ShellQuote(script) + " " + std::to_string(devtools_port_) + " " + ShellQuote(expression),
                   &values) != 0)
      return {};
    while (!values.empty() && values.back() == '\n') values.pop_back();
    return values;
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
  int devtools_port_;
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
  // A red photo for three seconds, a green one long after and a blue one: Replay is seen
  // bringing the red one back while the green one shows.
  struct Photo {
    const char* name;
    const char* colour;
    double begin, end;
  };
  constexpr Photo kPhotos[] = {{"red1.png", "#FF0000", 0, 3}, {"green2.png", "#00FF00", 3, 60}, {"blue3.png", "#0000FF", 60, 63}};
  for (const Photo& photo : kPhotos)
    ASSERT_EQ(RunCommand("convert -size 800x600 xc:'" + std::string(photo.colour) + "' " +
                         ShellQuote((pictures / photo.name).string())),
              0);

  // The project, in a file whose name has a blank.
  const fs::path project = dir / "shows/my show.tvp";
  {
    ProjectFile* file = PFCreate();
    for (const Photo& photo : kPhotos) {
      BaseElement* element = PDInsertElement(PFGetProjectData(file), 0, 0, nullptr);
      IESetFileName(element, platform::ToUtf16((pictures / photo.name).string()).c_str());
      BESetBeginTime(element, photo.begin);
      BESetEndTime(element, photo.end);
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
  // It ends by itself (timeout's 124 would say it stayed), whatever the time a start takes under
  // the sanitizer on a busy machine.
  std::string output;
  const int status = RunCommand("cd " + ShellQuote((dir / "shows").string()) + " && " + session.EnvPrefix() + " timeout 60 " +
                                    ShellQuote(program.string()) + " my show.tvp 2>&1",
                                &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(session.TavrinoWindows().size(), 1u);
  double red = 0;
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        red = session.Screenshot(shown) ? RedShare(shown, kStorylineTop, 146) : 0;
        return red > 0.003;
      },
      20s))
      << "red share of the storyline: " << red;
  std::error_code ignored;
  fs::copy_file(shown, testing_support::OutputDir(dir) / "main_window.png", fs::copy_options::overwrite_existing, ignored);

  const auto click = [&](Point at) {
    return RunCommand("DISPLAY=" + display.Name() + " xdotool mousemove --sync " + std::to_string(at.x) + " " +
                          std::to_string(at.y) + " click 1 2>&1",
                      &output);
  };
  const auto shownWindows = [&](const std::string& name) {
    std::string ids;
    RunCommand("DISPLAY=" + display.Name() + " xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null", &ids);
    return ids;
  };

  // Online Update: the check against a service where nobody answers fails, and an error box owned
  // by the window says so; Enter closes it.
  ASSERT_EQ(click(kUpdateButton), 0) << output;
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
  // its first photo, filling the player to its edges.
  const auto centreShows = [&](auto colour) {
    Pixel centre;
    const bool shows = testing_support::WaitFor(
        [&] {
          centre = session.Screenshot(shown) ? PixelAt(shown, kPlayerCentre.x, kPlayerCentre.y) : Pixel{};
          return colour(centre);
        },
        30s);
    if (!shows) ADD_FAILURE() << "player centre: " << centre << "\n" << testing_support::ReadString(dir / "tavrino.err");
    return shows;
  };
  ASSERT_EQ(click(kPublishPageButton), 0) << output;
  ASSERT_EQ(click(kPreviewButton), 0) << output;
  ASSERT_TRUE(centreShows(IsRed));
  fs::copy_file(shown, testing_support::OutputDir(dir) / "main_window_preview.png", fs::copy_options::overwrite_existing,
                ignored);
  // The player is the 4:3 box its scene panel fits, and the photo fills it: the movie's picture
  // is one movie pixel short of the stage at its right and bottom (under one pixel here), where
  // the movie's own white background shows, never another colour of the player's.
  const Box photo = RedBox(shown, kTitleHeight, kStorylineTop - kTitleHeight);
  EXPECT_EQ(photo.left, kPlayer.left);
  EXPECT_EQ(photo.top, kPlayer.top);
  EXPECT_GE(photo.width, kPlayer.width - 1);
  EXPECT_GE(photo.height, kPlayer.height - 1);
  const Pixel white{255, 255, 255};
  for (const auto& [x, y] : {std::pair{kPlayer.left + kPlayer.width - 1, kPlayerCentre.y},
                             std::pair{kPlayerCentre.x, kPlayer.top + kPlayer.height - 1}}) {
    const Pixel edge = PixelAt(shown, x, y);
    EXPECT_TRUE(IsRed(edge) || edge == white) << "player edge at " << x << "," << y << ": " << edge;
  }
  EXPECT_EQ(PixelAt(shown, kPlayer.left + kPlayer.width, kPlayerCentre.y), PixelAt(shown, kSceneMargin.x, kSceneMargin.y))
      << "right of the player";
  EXPECT_EQ(R"([true])", session.PageValues("movie.player !== null"));

  // Replay, once the movie has moved on to the green photo, starts it again from the red one.
  ASSERT_TRUE(centreShows(IsGreen));
  ASSERT_EQ(click(kReplayButton), 0) << output;
  EXPECT_TRUE(centreShows(IsRed)) << "after Replay";
  fs::copy_file(shown, testing_support::OutputDir(dir) / "main_window_replayed.png", fs::copy_options::overwrite_existing,
                ignored);

  // Stop hides the player and removes its movie from the page.
  ASSERT_EQ(click(kStopButton), 0) << output;
  const Pixel scene = PixelAt(shown, kSceneMargin.x, kSceneMargin.y);
  EXPECT_TRUE(centreShows([&](const Pixel& centre) { return centre == scene; })) << "after Stop";
  EXPECT_EQ(R"([true])", session.PageValues("movie.player === null && !document.querySelector('ruffle-player')"));
  fs::copy_file(shown, testing_support::OutputDir(dir) / "main_window_stopped.png", fs::copy_options::overwrite_existing,
                ignored);

  // A preview folder to clear, then a click on the close button ends the program; the preview
  // wrote the project's export settings, so the question to save is answered No.
  const fs::path previews = dir / "run/tavrino/TVRtmp";
  fs::create_directories(previews);
  testing_support::WriteString(previews / "Preview.swf", "FWS");
  ASSERT_EQ(click({kScreenWidth - 24, 17}), 0) << output;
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
