// The publishing dialogs on a real X display: each comes up with its title and is drawn, and a
// screenshot of it is kept as publish_NAME.png in the test's home folder for looking at.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "child_process.h"
#include "platform/folders.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::RunCommand;
using testing_support::ShellQuote;

// Where a window stands on the screen.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// The area of the window named title, read from xwininfo; nullopt while there is none.
std::optional<Area> WindowArea(const std::string& display, const std::string& title) {
  std::string info;
  if (RunCommand("xwininfo -display " + display + " -name " + ShellQuote(title) + " 2>/dev/null", &info) != 0) return std::nullopt;
  const auto field = [&](const std::string& name) {
    const std::size_t at = info.find(name);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
  };
  Area area{field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")};
  if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

// A pixel of a picture file as 0xRRGGBB; 0xFF000000 when it cannot be read.
std::uint32_t PixelOf(const fs::path& picture, int x, int y) {
  std::string rgb;
  RunCommand("convert " + ShellQuote(picture.string()) + " -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                 " -depth 8 -format '%[hex:p{0,0}]' info:",
             &rgb);
  return rgb.size() >= 6 ? static_cast<std::uint32_t>(std::stoul(rgb.substr(0, 6), nullptr, 16)) : 0xFF000000u;
}

bool Near(std::uint32_t colour, std::uint32_t wanted) {
  if (colour > 0xFFFFFF) return false;
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF)) > 12) return false;
  }
  return true;
}

// The brightest grey level (0 to 1) of an area of a picture file.
double Brightest(const fs::path& picture, const Area& area) {
  std::string level;
  RunCommand("convert " + ShellQuote(picture.string()) + " -crop " + std::to_string(area.width) + "x" +
                 std::to_string(area.height) + "+" + std::to_string(area.x) + "+" + std::to_string(area.y) +
                 " -colorspace gray -format '%[fx:maxima]' info:",
             &level);
  return level.empty() ? 0 : std::stod(level);
}

// Each dialog comes up with its title and is painted as the dialogs are drawn: a title band of
// #31599c with the title in white across its top, the body #f5f5f5 below.
TEST(PublishScreens, EachDialogIsShown) {
  testing_support::VirtualDisplay display(800, 600);
  ASSERT_TRUE(display.Valid()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
  testing_support::TempDir folder;
  struct Case {
    const char* mode;
    const char* title;  // of the window that must be up
  };
  for (const Case& c : {Case{"target", "Publish to..."}, Case{"saver", "Publish as screen saver"},
                        Case{"progress", "Publishing"}, Case{"publishing", "Error"}}) {
    SCOPED_TRACE(c.mode);
    const fs::path output = folder / (std::string(c.mode) + ".out");
    testing_support::ChildProcess::Options options;
    options.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display.Name()}};
    options.standardOutput = output;
    options.standardError = folder / (std::string(c.mode) + ".err");
    testing_support::ChildProcess host({(platform::ProgramDir() / "publish_dialogs_host").string(), c.mode}, options);
    std::optional<Area> window;
    ASSERT_TRUE(testing_support::WaitFor([&] { return (window = WindowArea(display.Name(), c.title)).has_value(); }, 30s))
        << testing_support::ReadString(folder / (std::string(c.mode) + ".err"));
    // The dialog is painted a moment after it is mapped: poll until it shows.
    const fs::path screen = platform::UserDataDir() / ("publish_" + std::string(c.mode) + ".png");
    const Area& w = *window;
    const Area band{w.x + 1, w.y + 1, w.width / 2, 26};
    std::uint32_t bandColour = 0, bodyColour = 0;
    double titleText = 0;
    const bool painted = testing_support::WaitFor(
        [&] {
          if (RunCommand("import -display " + display.Name() + " -window root " + ShellQuote(screen.string())) != 0) {
            return false;
          }
          bandColour = PixelOf(screen, w.x + w.width - 40, w.y + 3);
          bodyColour = PixelOf(screen, w.x + 4, w.y + w.height - 4);
          titleText = Brightest(screen, band);
          return Near(bandColour, 0x31599c) && Near(bodyColour, 0xf5f5f5) && titleText > 0.95;
        },
        20s);
    EXPECT_TRUE(painted) << std::hex << "band " << bandColour << ", body " << bodyColour << std::dec << ", title text "
                         << titleText;
    host.Stop(SIGTERM);
  }
}

}  // namespace
