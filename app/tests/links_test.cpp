/*
 * Checks which texts pass as web addresses and what the link commands hand to the desktop.
 * FakeLauncher takes the desktop's place and keeps web pages and local files in one list, so a
 * single assertion covers targets and order. The English texts are loaded first because the
 * expected support address is read from them.
 */
#include "links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "test_support.h"

namespace tvr {
namespace {

using ::testing::ElementsAre;

struct FakeLauncher : DesktopLauncher {
  std::vector<std::string> opened;
  bool OpenWebPage(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  // The prefix tells a local file from a web page in the shared list.
  bool OpenLocalFile(const std::filesystem::path& file) override {
    opened.push_back("file:" + file.string());
    return true;
  }
};

TEST(LinksTest, OnlyWebAddressesOpen) {
  struct Case {
    const char* text;
    bool web;
  };
  for (const Case& c : {Case{"https://a.example/x?y=1", true}, Case{"HTTP://a.example", true},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"https://", false}, Case{"https:///path", false}, Case{"https://a b", false},
                        Case{"https://a.example\n--flag", false}, Case{"", false}, Case{"-https://a", false}}) {
    EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
  }
}

TEST(LinksTest, PagesFromSettingsAndTheLanguage) {
  testing_support::TempDir dir;
  MLInit(platform::ToUtf16((testing_support::SourceDir() / "res/Language").string()).c_str());
  ASSERT_TRUE(MLLoadLanguageResByName(u"English"));
  auto settings = platform::SettingsFile::Load(dir.Path() / "Tavrino");
  settings.Set("ServiceSite", "https://service.example/");
  settings.Set("ProductSite", "file:///etc/passwd");  // refused: the default stays

  FakeLauncher launcher;
  LinkCommands links(launcher, LinkPages::From(settings), "/opt/tavrino/res/help/index.html");
  // ElementsAre compares in order, so these calls must keep the order of the list below.
  EXPECT_TRUE(links.Support());
  EXPECT_TRUE(links.ManageAlbums());
  EXPECT_TRUE(links.Survey());
  EXPECT_TRUE(links.ProductSite());
  EXPECT_TRUE(links.Help());
  EXPECT_THAT(launcher.opened,
              ElementsAre(platform::ToUtf8(MLGetText(u"FUI_SUPPORTURL")), "https://service.example/client/index.php",
                          "https://service.example/other/survey.html", "https://www.corvanta.example/",
                          "file:/opt/tavrino/res/help/index.html"));
  EXPECT_EQ(UserGuide().filename(), "index.html");
}

}  // namespace
}  // namespace tvr
