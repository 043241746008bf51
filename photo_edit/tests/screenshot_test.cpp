// The panel on a real X display: the test host loads a project, embeds the panel, shows a photo,
// rotates it and gives it a colour filter; the screenshot's view area is the picture shown,
// pixel for pixel (ImageMagick compare). The whole screenshot is kept as edit_panel.png in the
// test's home folder for looking at.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "child_process.h"
#include "image_test_support.h"
#include "panel_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ShellQuote;

TEST(PanelScreenshot, ViewAreaIsThePictureShown) {
  testing_support::VirtualDisplay display(1400, 1000);
  ASSERT_TRUE(display.Valid()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
  testing_support::TempDir folder;
  const fs::path photo = folder / "photo.png";
  ASSERT_TRUE(image_testing::MakePicture(720, 540, "-depth 8", photo));

  const fs::path projectPath = folder / "show.tvp";
  {
    panel_testing::PhotoProject project;
    BaseElement* element = project.Add(photo);
    IESetEffect(element, u"Left to Right", u"Left to Right");
    ASSERT_GT(PFSaveAs(project.File(), platform::ToUtf16(projectPath.string()).c_str()), 0);
  }

  const fs::path shown = folder / "shown.bmp";
  const fs::path output = folder / "host.out";
  testing_support::ChildProcess::Options options;
  options.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display.Name()}};
  options.standardOutput = output;
  options.standardError = folder / "host.err";
  testing_support::ChildProcess host({(platform::ProgramDir() / "pavenna_host").string(), projectPath.string(), "--picture",
                                      shown.string(), "left", "colour1", "track0=30"},
                                     options);
  ASSERT_TRUE(testing_support::WaitFor([&] { return testing_support::ReadString(output).find("READY") != std::string::npos; }, 30s))
      << testing_support::ReadString(folder / "host.err");
  std::istringstream view(testing_support::ReadString(output).substr(testing_support::ReadString(output).find("VIEW") + 4));
  int x = 0, y = 0, width = 0, height = 0;
  view >> x >> y >> width >> height;
  ASSERT_EQ(width, 540);  // rotated, at 100 %
  ASSERT_EQ(height, 720);

  // The X server shows the paint a moment later: poll until the area matches or time runs out.
  const fs::path screen = folder / "screen.png";
  const fs::path area = folder / "area.png";
  std::string differing;
  const bool same = testing_support::WaitFor(
      [&] {
        if (testing_support::RunCommand("import -display " + display.Name() + " -window root " + ShellQuote(screen.string())) != 0) {
          return false;
        }
        std::ostringstream crop;
        crop << "convert " << ShellQuote(screen.string()) << " -crop " << width << "x" << height << "+" << x << "+" << y
             << " +repage " << ShellQuote(area.string());
        if (testing_support::RunCommand(crop.str()) != 0) return false;
        differing.clear();
        testing_support::RunCommand("compare -metric AE " + ShellQuote(area.string()) + " " + ShellQuote(shown.string()) +
                                        " null: 2>&1",
                                    &differing);
        return differing == "0";
      },
      20s);
  EXPECT_TRUE(same) << "pixels differing: " << differing;
  std::error_code ignored;
  fs::copy_file(screen, platform::UserDataDir() / "edit_panel.png", fs::copy_options::overwrite_existing, ignored);
}

}  // namespace
