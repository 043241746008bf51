// Theme descriptions: the reader's table of good and refused descriptions, then the installed
// templates of a theme folder made here (good, missing, broken and hostile ones) through the flat
// interface, with the log lines of broken ones and ids that must never reach a path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "installed_themes.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "tessivo/tessivo.h"
#include "test_support.h"
#include "theme_description.h"

namespace {

using tessivo::ParseThemeDescription;
using tessivo::ThemeDescription;
using tessivo::ThemeError;

// A description with every element; parts can be replaced by name.
struct Parts {
  // Each string holds a whole element, so a test can drop it, double it or spoil it by replacing
  // one member; root holds the opening tag alone.
  std::string root = R"(<theme version="1" caption="Classic Frame">)";
  std::string scene = R"(<scene width="720" height="540"/>)";
  std::string photo = R"(<photo-area left="100" top="60" right="620" bottom="420"/>)";
  std::string text = R"(<text-area left="40" top="440" right="680" bottom="500"/>)";
  std::string font = R"(<caption-font name="Arial" size="16" color="#FF8000"/>)";
  std::string main = R"(<main-movie file="main.swf"/>)";
  std::string prelude = R"(<prelude file="prelude.swf"/>)";
  std::string endTitle = R"(<end-title file="endtitle.swf"/>)";
  std::string extra;

  // Joins the parts in a fixed order and adds the closing tag itself. Whatever is in extra lands
  // after the required elements but still inside the root, so an unclosed tag there spoils the
  // whole document.
  std::string Xml() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root + scene + photo + text + font + main + prelude +
           endTitle + extra + "</theme>";
  }
};

// The span only views the string, which has to live until the call returns. Tests pass the
// temporary from Xml() and go on using the result afterwards, so the description must not point
// back into the XML.
ThemeDescription Parse(const std::string& xml) { return ParseThemeDescription(std::as_bytes(std::span(xml))); }

TEST(ThemeDescription, ReadsEveryValue) {
  const ThemeDescription theme = Parse(Parts{}.Xml());
  EXPECT_EQ(theme.Caption, u"Classic Frame");
  EXPECT_EQ(theme.SceneWidth, 720);
  EXPECT_EQ(theme.SceneHeight, 540);
  EXPECT_EQ(theme.PhotoArea, (std::array<std::int32_t, 4>{100, 60, 620, 420}));
  EXPECT_EQ(theme.TextArea, (std::array<std::int32_t, 4>{40, 440, 680, 500}));
  EXPECT_EQ(theme.FontName, u"Arial");
  EXPECT_EQ(theme.FontSize, 16);
  // For #FF8000 the red FF ends up in the lowest byte, the green 80 in the middle one and the blue
  // 00 above them.
  EXPECT_EQ(theme.FontColor, 0x0080FF) << "#RRGGBB becomes 0x00BBGGRR";
  EXPECT_EQ(theme.MainMovie, "main.swf");
  EXPECT_EQ(theme.Prelude, "prelude.swf");
  EXPECT_EQ(theme.EndTitle, "endtitle.swf");

  // No caption, elements in another order, unknown elements and attributes: all fine.
  Parts later;
  // Leaving the caption out is allowed and reads as an empty one, whereas a caption attribute that
  // is present but empty is refused in the next test.
  later.root = R"(<theme version="1" author="us">)";
  // Xml() keeps its order, so swapping the contents puts the end title first and the scene last.
  // The areas then come before the scene that bounds them, and a reader that checked them on sight
  // would have no size to check against.
  std::swap(later.scene, later.endTitle);
  // The name scene-extra starts like scene but must not count as a second scene, so element names
  // have to match as a whole.
  later.extra = R"(<music file="x.mp3"/><scene-extra/>)";
  const ThemeDescription plain = Parse(later.Xml());
  EXPECT_TRUE(plain.Caption.empty());
  EXPECT_EQ(plain.SceneWidth, 720);
  // The smallest scene and areas that fill it.
  Parts tiny;
  // Right and bottom may equal the scene's size: an area from 0 to 1 fills a scene one pixel wide.
  tiny.scene = R"(<scene width="1" height="1"/>)";
  tiny.photo = R"(<photo-area left="0" top="0" right="1" bottom="1"/>)";
  tiny.text = R"(<text-area left="0" top="0" right="1" bottom="1"/>)";
  EXPECT_EQ(Parse(tiny.Xml()).PhotoArea, (std::array<std::int32_t, 4>{0, 0, 1, 1}));
}

TEST(ThemeDescription, RefusesWhatTheFormatDoesNotAllow) {
  struct Row {
    const char* what;
    // A pointer to member tells which part of the good description the row replaces, so a single
    // loop serves every element.
    std::string Parts::*part;
    std::string replacement;
  };
  const std::string bigName(300, 'a');
  // Each row changes one part and leaves the others good. Several rows stand just past an edge:
  // right 721 or bottom 541 on a scene of 720 x 540, and an area whose left and right are both
  // 100.
  const Row rows[] = {
      {"another root", &Parts::root, "<template version=\"1\">"},
      {"no version", &Parts::root, "<theme>"},
      {"version 2", &Parts::root, "<theme version=\"2\">"},
      {"empty caption", &Parts::root, "<theme version=\"1\" caption=\"\">"},
      {"caption of 128 characters", &Parts::root, "<theme version=\"1\" caption=\"" + std::string(128, 'c') + "\">"},
      {"no scene", &Parts::scene, ""},
      {"two scenes", &Parts::scene, "<scene width=\"720\" height=\"540\"/><scene width=\"720\" height=\"540\"/>"},
      {"scene width 0", &Parts::scene, "<scene width=\"0\" height=\"540\"/>"},
      {"scene width 4097", &Parts::scene, "<scene width=\"4097\" height=\"540\"/>"},
      {"scene with units", &Parts::scene, "<scene width=\"720px\" height=\"540\"/>"},
      {"scene with blanks", &Parts::scene, "<scene width=\" 720\" height=\"540\"/>"},
      {"scene beyond 64 bits", &Parts::scene, "<scene width=\"99999999999999999999999\" height=\"540\"/>"},
      {"scene without height", &Parts::scene, "<scene width=\"720\"/>"},
      {"no photo area", &Parts::photo, ""},
      {"photo area turned round", &Parts::photo, "<photo-area left=\"620\" top=\"60\" right=\"100\" bottom=\"420\"/>"},
      {"photo area of no width", &Parts::photo, "<photo-area left=\"100\" top=\"60\" right=\"100\" bottom=\"420\"/>"},
      {"photo area off the scene", &Parts::photo, "<photo-area left=\"100\" top=\"60\" right=\"721\" bottom=\"420\"/>"},
      {"negative photo area", &Parts::photo, "<photo-area left=\"-1\" top=\"60\" right=\"620\" bottom=\"420\"/>"},
      {"text area below the scene", &Parts::text, "<text-area left=\"40\" top=\"440\" right=\"680\" bottom=\"541\"/>"},
      {"no text area", &Parts::text, ""},
      {"no caption font", &Parts::font, ""},
      {"font size 0", &Parts::font, "<caption-font name=\"Arial\" size=\"0\" color=\"#FFFFFF\"/>"},
      {"font size 501", &Parts::font, "<caption-font name=\"Arial\" size=\"501\" color=\"#FFFFFF\"/>"},
      {"empty font name", &Parts::font, "<caption-font name=\"\" size=\"16\" color=\"#FFFFFF\"/>"},
      {"font name with a line feed", &Parts::font, "<caption-font name=\"Ari&#10;al\" size=\"16\" color=\"#FFFFFF\"/>"},
      {"font name of 128 characters", &Parts::font,
       "<caption-font name=\"" + std::string(128, 'f') + "\" size=\"16\" color=\"#FFFFFF\"/>"},
      {"colour without #", &Parts::font, "<caption-font name=\"Arial\" size=\"16\" color=\"FFFFFF\"/>"},
      {"colour of three digits", &Parts::font, "<caption-font name=\"Arial\" size=\"16\" color=\"#FFF\"/>"},
      {"colour not hexadecimal", &Parts::font, "<caption-font name=\"Arial\" size=\"16\" color=\"#GG0000\"/>"},
      {"no main movie", &Parts::main, ""},
      {"main movie in the parent folder", &Parts::main, "<main-movie file=\"../other/main.swf\"/>"},
      {"main movie by absolute path", &Parts::main, "<main-movie file=\"/etc/passwd\"/>"},
      {"main movie in a sub-folder", &Parts::main, "<main-movie file=\"sub/main.swf\"/>"},
      {"main movie with a backslash", &Parts::main, "<main-movie file=\"..\\main.swf\"/>"},
      {"main movie ..", &Parts::main, "<main-movie file=\"..\"/>"},
      {"main movie .", &Parts::main, "<main-movie file=\".\"/>"},
      {"empty main movie", &Parts::main, "<main-movie file=\"\"/>"},
      {"main movie name of 300 bytes", &Parts::main, "<main-movie file=\"" + bigName + "\"/>"},
      {"main movie without file", &Parts::main, "<main-movie/>"},
      {"no prelude", &Parts::prelude, ""},
      {"prelude elsewhere", &Parts::prelude, "<prelude file=\"../../prelude.swf\"/>"},
      {"no end title", &Parts::endTitle, ""},
      {"two end titles", &Parts::endTitle, "<end-title file=\"a.swf\"/><end-title file=\"b.swf\"/>"},
      {"not closed", &Parts::extra, "<open>"},
  };
  for (const Row& row : rows) {
    Parts parts;
    // The parts are made afresh for each row, so one row's replacement never reaches the next.
    parts.*row.part = row.replacement;
    // An exception of an unrelated type fails the row too: the parser has to report every refusal
    // as a ThemeError.
    EXPECT_THROW(Parse(parts.Xml()), ThemeError) << row.what;
  }
  // Bytes that are no description at all.
  for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF"), std::string("not xml"),
                                   std::string("<theme version=\"1\""), std::string(1, '\0'),
                                   std::string("<theme version=\"1\"><scene width=\"\xFF\" height=\"1\"/></theme>")}) {
    // The single zero byte is built with a count because a string made from the literal "\0" would
    // be empty and merely repeat the first case.
    EXPECT_THROW(Parse(bytes), ThemeError);
  }
  // Invalid UTF-8 in a file name cannot name a file of ours.
  Parts badName;
  // C3 opens a two-byte UTF-8 sequence, but the bracket after it is no continuation byte.
  badName.main = "<main-movie file=\"m\xC3(.swf\"/>";
  EXPECT_THROW(Parse(badName.Xml()), ThemeError);
  // Larger than the format allows, however well-formed.
  Parts big;
  // The comment's text alone is as long as the limit, so its delimiters and the other elements
  // push the document over it. A comment would otherwise be harmless content.
  big.extra = "<!--" + std::string(tessivo::kMaxThemeDescriptionBytes, 'x') + "-->";
  EXPECT_THROW(Parse(big.Xml()), ThemeError);
  // Deep nesting stays bounded by the size cap.
  Parts deep;
  // The tags add 5000 x 3 + 5000 x 4 = 35000 bytes. The size limit has to stay above that plus the
  // normal elements, or this case would be refused for its length instead of testing the depth.
  for (int k = 0; k < 5000; ++k) deep.extra += "<a>";
  for (int k = 0; k < 5000; ++k) deep.extra += "</a>";
  EXPECT_NO_THROW(Parse(deep.Xml()));
}

// --- The installed templates, through the flat interface.

class InstalledThemes : public ::testing::Test {
 protected:
  // Fills the folder with eleven entries, of which only classic, plain and the accented one are
  // sound, and makes it the theme folder once everything is in place.
  void SetUp() override {
    Theme("classic", Parts{}.Xml());
    Parts plain;
    plain.root = R"(<theme version="1">)";
    Theme("plain", plain.Xml());
    Parts accented;
    accented.root = R"(<theme version="1" caption="Été">)";
    // The folder name is spelled as UTF-8 bytes; the tests later ask for the same name in UTF-16.
    Theme("\xC3\x89t\xC3\xA9", accented.Xml());  // "Été"
    Theme("broken", "<theme version=\"1\"><scene width=\"720\"");
    Parts escape;
    escape.main = R"(<main-movie file="../classic/main.swf"/>)";
    Theme("escape", escape.Xml());
    Theme("big", std::string(tessivo::kMaxThemeDescriptionBytes + 1, ' '));
    // This theme has a folder but no description in it.
    std::filesystem::create_directories(dir_ / "missing");
    // Here theme.xml exists but is itself a directory.
    std::filesystem::create_directories(dir_ / "folder" / "theme.xml");
    std::filesystem::create_directories(dir_ / "fifo");
    // Opening a FIFO for reading normally blocks until a writer appears, so a lookup that simply
    // opened theme.xml would hang here instead of failing.
    ASSERT_EQ(::mkfifo((dir_ / "fifo" / "theme.xml").c_str(), 0600), 0);
    Theme(std::string(64, 'l'), Parts{}.Xml());  // an id too long for the records
    testing_support::WriteString(dir_ / "not-a-folder", Parts{}.Xml());
    ASSERT_TRUE(SetThemeFolder(platform::ToUtf16(dir_.Path().string()).c_str()));
  }
  // The folder setting outlasts the fixture. Without this reset, later tests in the same process
  // would look in this test's folder, and the one expecting the default folder would fail.
  void TearDown() override { SetThemeFolder(nullptr); }

  // Writes the description alone. The movies it names are never created, yet classic is accepted,
  // so a lookup does not depend on their being there.
  void Theme(const std::string& id, const std::string& xml) {
    std::filesystem::create_directories(dir_ / id);
    testing_support::WriteString(dir_ / id / "theme.xml", xml);
  }
  std::u16string Path16(const std::filesystem::path& path) const { return platform::ToUtf16(path.string()); }
  // The global log as text (UTF-16LE, a line per entry).
  static std::string GlobalLog() {
    // The log is read as raw bytes and put together by hand, two bytes to a UTF-16 unit; an odd
    // byte at the end is dropped.
    const std::string bytes = testing_support::ReadString(platform::UserDataDir() / "Log" / "Log.txt");
    std::u16string text;
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
      // Plain char may be signed, and a byte such as C9 would then turn negative and spoil the
      // combined value.
      const auto low = static_cast<unsigned char>(bytes[k]), high = static_cast<unsigned char>(bytes[k + 1]);
      // The shift binds tighter than the or, so the bytes C9 00 give 0x00C9.
      text += static_cast<char16_t>(low | high << 8);
    }
    return platform::ToUtf8(text);
  }

  // GoogleTest makes a new fixture object for each test, so a theme deleted in one test is back in
  // the next.
  testing_support::TempDir dir_;
};

TEST_F(InstalledThemes, AGoodTemplateFillsTheRecords) {
  TTemplate templ{};
  ASSERT_TRUE(GetTemplateParam(u"classic", &templ));
  EXPECT_EQ(std::u16string(templ.Name), u"classic");
  EXPECT_EQ(std::u16string(templ.Caption), u"Classic Frame");
  // Copying the plain array into a vector lets GoogleTest compare all four values and print them
  // on failure.
  EXPECT_EQ(std::vector<std::int32_t>(templ.Param.PhotoArea, templ.Param.PhotoArea + 4),
            (std::vector<std::int32_t>{100, 60, 620, 420}));
  EXPECT_EQ(std::vector<std::int32_t>(templ.Param.TextArea, templ.Param.TextArea + 4),
            (std::vector<std::int32_t>{40, 440, 680, 500}));
  EXPECT_EQ(templ.Param.FontSize, 16);
  EXPECT_EQ(std::u16string(templ.Param.FontName), u"Arial");
  EXPECT_EQ(templ.Param.FontColor, 0x0080FF);
  EXPECT_EQ(templ.Param.SceneWidth, 720);
  EXPECT_EQ(templ.Param.SceneHeight, 540);
  // The description holds a bare file name; the record gets it joined to the theme's own folder.
  EXPECT_EQ(std::u16string(templ.MainMovie), Path16(dir_ / "classic" / "main.swf"));

  TPrelude prelude{}, endTitle{};
  // The id comes from the record just filled, so the name a template reports must also work for
  // looking up its pages.
  ASSERT_TRUE(GetPreludeParam(templ.Name, &prelude));
  ASSERT_TRUE(GetEndTitleParam(templ.Name, &endTitle));
  EXPECT_EQ(std::u16string(prelude.Name), u"classic");
  EXPECT_EQ(std::u16string(prelude.PageMovie), Path16(dir_ / "classic" / "prelude.swf"));
  EXPECT_EQ(std::u16string(prelude.Caption), u"Classic Frame");
  EXPECT_EQ(std::u16string(endTitle.PageMovie), Path16(dir_ / "classic" / "endtitle.swf"));

  // Without a caption the id is shown; ids compare as UTF-16.
  ASSERT_TRUE(GetTemplateParam(u"plain", &templ));
  // The record still holds the longer "Classic Frame" from the first lookup, so this also shows
  // that the new caption is properly terminated.
  EXPECT_EQ(std::u16string(templ.Caption), u"plain");
  ASSERT_TRUE(GetTemplateParam(u"\u00C9t\u00E9", &templ));
  EXPECT_EQ(std::u16string(templ.Caption), u"\u00C9t\u00E9");
}

TEST_F(InstalledThemes, UnknownMissingBrokenAndHostileTemplatesAnswerFalse) {
  TTemplate untouched{};
  // The 77 here and the 'x' below are markers: a refused lookup must leave the caller's record as
  // it was.
  untouched.Param.FontSize = 77;
  TPrelude page{};
  page.Name[0] = u'x';
  // Spellings such as "./classic" or "classic/" would reach a sound theme if they were joined to
  // the folder, so the id itself has to be refused. "Classic" and "classic " show that the match
  // is exact.
  const char16_t* refused[] = {
      u"nosuch", u"Classic", u"classic ", u"", u".", u"..", u"../classic", u"./classic", u"classic/", u"/classic",
      u"classic/../classic", u"missing", u"folder", u"fifo", u"broken", u"escape", u"big", u"not-a-folder",
      u"llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll",
  };
  for (const char16_t* id : refused) {
    SCOPED_TRACE(platform::ToUtf8(id));
    EXPECT_FALSE(GetTemplateParam(id, &untouched));
    EXPECT_FALSE(GetPreludeParam(id, &page));
    EXPECT_FALSE(GetEndTitleParam(id, &page));
  }
  EXPECT_EQ(untouched.Param.FontSize, 77);
  EXPECT_EQ(page.Name[0], u'x');
  EXPECT_FALSE(GetTemplateParam(nullptr, &untouched));
  EXPECT_FALSE(GetTemplateParam(u"classic", nullptr));
  EXPECT_FALSE(GetPreludeParam(u"classic", nullptr));

  // Each broken description left a line naming its template.
  const std::string log = GlobalLog();
  // Only ids that have a folder with an unusable description are expected in the log, not the
  // unknown names or the path-like ones.
  for (const char* id : {"missing", "folder", "fifo", "broken", "escape", "big"}) {
    EXPECT_NE(log.find(std::string("Tessivo: theme \"") + id + "\" is left out"), std::string::npos) << id;
  }
}

TEST_F(InstalledThemes, ListsTheSoundTemplatesInIdOrder) {
  EXPECT_TRUE(InitPlugin());
  ASSERT_EQ(GetTotalTemplateCount(), 3);
  // The order follows code units, not a language's alphabet: U+00C9 is greater than 'p' (U+0070),
  // so the accented id comes last.
  const std::pair<std::u16string, std::u16string> expected[] = {
      {u"classic", u"Classic Frame"}, {u"plain", u"plain"}, {u"\u00C9t\u00E9", u"\u00C9t\u00E9"}};
  for (std::int32_t k = 0; k < 3; ++k) {
    TTemplateForUI info{};
    ASSERT_TRUE(GetTemplateInfo(k, &info));
    EXPECT_EQ(std::u16string(info.Name), expected[k].first);
    EXPECT_EQ(std::u16string(info.Caption), expected[k].second);
  }
  TTemplateForUI info{};
  // With three templates the valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(GetTemplateInfo(3, &info));
  EXPECT_FALSE(GetTemplateInfo(-1, &info));
  EXPECT_FALSE(GetTemplateInfo(0, nullptr));

  // A theme removed meanwhile is gone at the next look.
  std::filesystem::remove_all(dir_ / "plain");
  // The count drops from 3 to 2 without another InitPlugin or SetThemeFolder, so the list must not
  // be kept from the earlier calls.
  EXPECT_EQ(GetTotalTemplateCount(), 2);
  EXPECT_TRUE(FreePlugin());
}

TEST(ThemeFolder, IsFoundBesideTheProgramUnlessSet) {
  // A relative path is refused and, as the next line checks, leaves the default folder in force.
  EXPECT_FALSE(SetThemeFolder(u"relative/themes"));
  EXPECT_EQ(tessivo::ThemeFolder(), platform::ResourceDir() / "themes");
  // An absolute path is accepted even though nothing exists there; the lookups then simply find no
  // templates.
  ASSERT_TRUE(SetThemeFolder(u"/nonexistent/themes"));
  EXPECT_EQ(tessivo::ThemeFolder(), std::filesystem::path("/nonexistent/themes"));
  EXPECT_EQ(GetTotalTemplateCount(), 0) << "a missing folder holds no templates";
  TTemplate templ{};
  EXPECT_FALSE(GetTemplateParam(u"classic", &templ));
  ASSERT_TRUE(SetThemeFolder(u""));
  // The default is back in force at the end, so the setting does not carry over into other tests.
  EXPECT_EQ(tessivo::ThemeFolder(), platform::ResourceDir() / "themes");
}

}  // namespace
