// The panel on a real X display: the test host loads a project, embeds the panel, shows a photo,
// rotates it and gives it a colour filter; the screenshot's view area is the picture shown,
// pixel for pixel (ImageMagick compare). The panel's Text Settings button opens the Text Effect
// dialog, whose preview plays "Sample" in the caption's colour. The screenshots are kept as
// edit_panel.png and text_effect.png in the test's home folder for looking at.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <sstream>

#include "caption_preview.h"
#include "child_process.h"
#include "image_test_support.h"
#include "panel_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "swf_checkers.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ShellQuote;

// The test host on the display, showing the project's first photo with these arguments; its
// output goes to folder/host.out.
std::unique_ptr<testing_support::ChildProcess> StartHost(const testing_support::VirtualDisplay& display, const fs::path& folder,
                                                        const fs::path& project, std::vector<std::string> arguments) {
  testing_support::ChildProcess::Options options;
  options.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display.Name()}};
  options.standardOutput = folder / "host.out";
  options.standardError = folder / "host.err";
  arguments.insert(arguments.begin(), {(platform::ProgramDir() / "pavenna_host").string(), project.string()});
  return std::make_unique<testing_support::ChildProcess>(arguments, options);
}

// The four numbers after word in the host's output ("VIEW x y w h").
std::array<int, 4> Place(const std::string& output, const std::string& word) {
  std::array<int, 4> place{};
  const auto at = output.find(word);
  if (at == std::string::npos) return place;
  std::istringstream numbers(output.substr(at + word.size()));
  numbers >> place[0] >> place[1] >> place[2] >> place[3];
  return place;
}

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
  const auto host = StartHost(display, folder.Path(), projectPath, {"--picture", shown.string(), "left", "colour1", "track0=30"});
  ASSERT_TRUE(testing_support::WaitFor([&] { return testing_support::ReadString(output).find("READY") != std::string::npos; }, 30s))
      << testing_support::ReadString(folder / "host.err");
  const auto [x, y, width, height] = Place(testing_support::ReadString(output), "VIEW");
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

// Pixels of a PNG area near the colour (r, g, b), read through ImageMagick.
int PixelsNear(const fs::path& png, int r, int g, int b) {
  std::string raw;
  if (testing_support::RunCommand("convert " + ShellQuote(png.string()) + " -depth 8 rgb:-", &raw) != 0) return 0;
  int count = 0;
  for (std::size_t i = 0; i + 2 < raw.size(); i += 3) {
    const int dr = static_cast<unsigned char>(raw[i]) - r, dg = static_cast<unsigned char>(raw[i + 1]) - g,
              db = static_cast<unsigned char>(raw[i + 2]) - b;
    if (dr * dr + dg * dg + db * db < 60 * 60) ++count;
  }
  return count;
}

// The caption preview movie of a chosen effect and colour, played by swf-render (strict): "Sample"
// shows in that colour near the end of the effect (frame 58 of 60).
TEST(CaptionPreviewMovie, PlaysSampleInTheChosenColour) {
  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found";
  testing_support::TempDir folder;
  struct Case {
    const char16_t* effect;
    std::uint32_t colour;  // 0x00BBGGRR
    int r, g, b;
  };
  const Case cases[] = {{u"Fade", 0x00FF0000, 0, 0, 255}, {u"Zoom In", 0x000000E1, 225, 0, 0}, {u"", 0x0000A000, 0, 160, 0}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.effect));
    const fs::path movie = folder / ("preview" + std::to_string(index) + ".swf");
    const fs::path png = folder / ("preview" + std::to_string(index++) + ".png");
    pavenna::CaptionPreview preview;
    preview.effect = c.effect;
    preview.fontName = u"DejaVu Sans";
    preview.colour = c.colour;
    ASSERT_TRUE(pavenna::WriteCaptionPreview(movie, 200, 100, preview));
    std::string report;
    const int code = testing_support::RunCommand(ShellQuote(swfRender->string()) + " " + ShellQuote(movie.string()) + " " +
                                                     ShellQuote(png.string()) + " --frames 58 --strict",
                                                 &report);
    ASSERT_EQ(code, 0) << report;
    EXPECT_GE(PixelsNear(png, c.r, c.g, c.b), 20) << report;
  }
}

TEST(PanelScreenshot, TextSettingsOpensTheDialogPlayingItsPreview) {
  testing_support::VirtualDisplay display(1400, 1000);
  ASSERT_TRUE(display.Valid()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
  testing_support::TempDir folder;
  const fs::path photo = folder / "photo.png";
  ASSERT_TRUE(image_testing::MakePicture(640, 480, "-depth 8", photo));
  const fs::path projectPath = folder / "show.tvp";
  {
    panel_testing::PhotoProject project;
    BaseElement* element = project.Add(photo);
    TextItem caption{};
    platform::CopyCut(u"Hello", caption.text);
    platform::CopyCut(u"DejaVu Sans", caption.font_name);
    caption.font_color = 0x00FF0000;  // blue (0x00BBGGRR)
    caption.font_size = 20;
    platform::CopyCut(u"Fade", caption.effect);
    caption.area[0] = 1000;
    caption.area[1] = 1000;
    IEAddInterestText(element, &caption);
    ASSERT_GT(PFSaveAs(project.File(), platform::ToUtf16(projectPath.string()).c_str()), 0);
  }
  const fs::path output = folder / "host.out";
  const auto host = StartHost(display, folder.Path(), projectPath, {"--dialog", "textsettings"});
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return testing_support::ReadString(output).find("DIALOG") != std::string::npos; }, 90s))
      << testing_support::ReadString(folder / "host.err");
  const std::string said = testing_support::ReadString(output);
  const auto [x, y, width, height] = Place(said, "PREVIEW");
  const auto [dx, dy, dw, dh] = Place(said, "DIALOG");
  ASSERT_GT(width, 0);

  // The preview plays "Sample" in blue in its control: poll until blue shows there.
  const fs::path screen = folder / "screen.png";
  const fs::path area = folder / "preview.png";
  int blue = 0;
  const bool playing = testing_support::WaitFor(
      [&] {
        if (testing_support::RunCommand("import -display " + display.Name() + " -window root " + ShellQuote(screen.string())) != 0) {
          return false;
        }
        std::ostringstream crop;
        crop << "convert " << ShellQuote(screen.string()) << " -crop " << width << "x" << height << "+" << x << "+" << y
             << " +repage " << ShellQuote(area.string());
        if (testing_support::RunCommand(crop.str()) != 0) return false;
        blue = PixelsNear(area, 0, 0, 255);
        return blue >= 20;
      },
      60s);
  EXPECT_TRUE(playing) << "blue pixels in the preview: " << blue;
  std::ostringstream crop;
  crop << "convert " << ShellQuote(screen.string()) << " -crop " << dw << "x" << dh << "+" << dx << "+" << dy
       << " +repage " << ShellQuote((platform::UserDataDir() / "text_effect.png").string());
  testing_support::RunCommand(crop.str());
}

}  // namespace
