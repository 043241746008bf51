// The publishing dialogs on a real X display: each comes up with its title, and a screenshot of
// it is kept as publish_NAME.png in the test's home folder for looking at.

#include <gtest/gtest.h>

#include <chrono>

#include "child_process.h"
#include "platform/folders.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ShellQuote;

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
    const bool up = testing_support::WaitFor(
        [&] {
          std::string windows;
          testing_support::RunCommand("xwininfo -display " + display.Name() + " -root -tree 2>/dev/null", &windows);
          return windows.find(std::string("\"") + c.title + "\"") != std::string::npos;
        },
        30s);
    ASSERT_TRUE(up) << testing_support::ReadString(folder / (std::string(c.mode) + ".err"));
    // The dialog is painted a moment after it is mapped: poll until the screen is not black.
    const fs::path screen = platform::UserDataDir() / ("publish_" + std::string(c.mode) + ".png");
    const bool painted = testing_support::WaitFor(
        [&] {
          if (testing_support::RunCommand("import -display " + display.Name() + " -window root " +
                                          ShellQuote(screen.string())) != 0) {
            return false;
          }
          std::string mean;
          testing_support::RunCommand("convert " + ShellQuote(screen.string()) + " -format '%[fx:mean]' info:", &mean);
          return !mean.empty() && std::stod(mean) > 0.05;
        },
        20s);
    EXPECT_TRUE(painted);
    host.Stop(SIGTERM);
  }
}

}  // namespace
