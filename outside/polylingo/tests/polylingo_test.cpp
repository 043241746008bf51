/*
 * Checks the parser directly on a string, then the flat interface on language files read from
 * disk. The flat interface keeps its state for the whole process, so its tests each choose a
 * folder with MLInit, load a language, look texts up and end with MLClose. That call drops the
 * loaded tables but not the chosen folder, which the next MLInit replaces.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "language_table.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "test_support.h"

namespace {

using polylingo::LanguageTable;

// Copies the text, and turns a null into a visible marker so that a missing id fails a comparison
// instead of crashing it.
std::u16string TextOf(const LanguageTable& table, std::u16string_view id) {
  const char16_t* text = table.Find(id);
  return text ? std::u16string(text) : u"<none>";
}

TEST(LanguageTableTest, ParsesLinesEscapesAndComments) {
  // The literal is split before its last letter because a hex escape takes in every hex digit that
  // follows, and e is one.
  const LanguageTable table = LanguageTable::Parse(
      "\xEF\xBB\xBF# comment\r\n"
      "\n"
      "  Plain = kept as is  \r\n"
      "Breaks=one\\ntwo\\r\\nthree\\tfour \\\\ five \\x\n"
      "Empty=\n"
      "Twice=first\n"
      "Twice=second\n"
      "no equals sign\n"
      "=no id\n"
      "Unicode=Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(TextOf(table, u"Plain"), u" kept as is  ");
  EXPECT_EQ(TextOf(table, u"Breaks"), u"one\ntwo\r\nthree\tfour \\ five \\x");
  EXPECT_EQ(TextOf(table, u"Empty"), u"");
  EXPECT_EQ(TextOf(table, u"Twice"), u"first");
  EXPECT_EQ(TextOf(table, u"Unicode"), u"Grüße");
  EXPECT_EQ(table.Find(u"no equals sign"), nullptr);
  // Plain, Breaks, Empty, Twice and Unicode: the second Twice adds no entry, nor do the comment,
  // the blank line, the line without an equals sign and the one without an id.
  EXPECT_EQ(table.Size(), 5u);
}

// Every text id the system uses has an English text, and the texts fit how their callers use them.
TEST(PolylingoTest, EnglishHasEveryTextTheSystemUses) {
  ASSERT_EQ(MLInit(u"Language"), 1);
  ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
  const std::vector<std::u16string> ids = {
      u"DefaultTitle", u"DefaultDirector", u"DefaultMotive", u"DefaultBeginTitleStarring",
      u"DefaultEndTitleStarring", u"PFE_IMAGENOTEXIST", u"PFE_IMAGEERROR", u"PFE_LOAD_AUDIO_ERROR",
      u"PFE_AUDIOERROR", u"FE_LPRJDATAERR", u"FE_EMPTYPROJECT", u"FE_NOIMAGEERR", u"FE_PPROIMAGEERR",
      u"FE_PPROAUDIOERR", u"FE_FILENOTFIND", u"FE_EFFECTHASERR", u"FE_PRJDATAERR", u"FE_CANNOTWRITEFILE",
      u"FE_BUILDEXEERR", u"FUI_PROJECTCHANGE", u"FUI_DLGCOMFIRM", u"FUI_DLGERROR", u"FUI_DLGINFO",
      u"FUI_UNTITLEFILE", u"FUI_PROJECTFILTER", u"FUI_OPENPROJECTERROR", u"FUI_SAVEPROJECTERROR", u"FUI_DLGDELALLPIX",
      u"FUI_SUPPORTURL", u"FUI_DBLCLICKTRANICON", u"FUI_PREVIEWSELECT", u"FUI_MODIFYTLPARAM",
      u"FUI_TRANSEFTTIP", u"FUI_EXPPRETREAT", u"FUI_EXPPROCESS", u"FUI_PUBFILEEXIST", u"FUI_DLGFILEEXIST",
      u"FUI_SAVEREXIST", u"FUI_DLGSAVEREXIST", u"FUI_PUBSUCCESS", u"FUI_PUBSCRPKGSUCCESS"};
  for (const std::u16string& id : ids) {
    const char16_t* text = MLGetText(id.c_str());
    ASSERT_NE(text, nullptr) << platform::ToUtf8(id);
    EXPECT_NE(std::u16string_view(text), u"") << platform::ToUtf8(id);
    // Pointers are compared, not contents: all three entry points must reach the same stored
    // string.
    EXPECT_EQ(MLGetKeyText(id.c_str()), text);
    EXPECT_EQ(CLanguage::GetText(id.c_str()), text);
  }
  // Texts used as formats take exactly the arguments their callers pass.
  const std::u16string_view audioError = MLGetText(u"PFE_LOAD_AUDIO_ERROR");
  EXPECT_NE(audioError.find(u"%s"), audioError.npos);
  // The first and the last percent sign are the same one, so the %s found above is the only
  // placeholder.
  EXPECT_EQ(audioError.find(u'%'), audioError.rfind(u'%'));
  for (const char16_t* id : {u"FUI_PUBFILEEXIST", u"FUI_SAVEREXIST"}) {
    const std::u16string_view text = MLGetText(id);
    const std::size_t first = text.find(u"%s");
    EXPECT_NE(first, text.npos);
    EXPECT_NE(text.find(u"%s", first + 2), text.npos);
    // Searching starts behind the second %s, so a third placeholder or a stray percent sign fails
    // here.
    EXPECT_EQ(text.find(u'%', text.find(u"%s", first + 2) + 2), text.npos);
  }
  // Texts followed directly by a path end with a blank.
  for (const char16_t* id : {u"FE_FILENOTFIND", u"FE_EFFECTHASERR", u"FE_CANNOTWRITEFILE"}) {
    EXPECT_TRUE(std::u16string_view(MLGetText(id)).ends_with(u' ')) << platform::ToUtf8(id);
  }
  EXPECT_EQ(MLGetText(u"NoSuchId"), nullptr);
  EXPECT_EQ(MLGetText(nullptr), nullptr);
  MLClose();
  EXPECT_EQ(MLGetText(u"DefaultTitle"), nullptr);
}

TEST(PolylingoTest, RefusesNamesThatAreNotPlainFileNamesAndKeepsTheLanguage) {
  testing_support::TempDir dir;
  testing_support::WriteString(dir / "Test.lng", "Hello=Hi\n");
  // This file really exists one level above the chosen folder, so ../Outside below would load if
  // the name check let it through.
  testing_support::WriteString(dir.Path().parent_path() / "Outside.lng", "Hello=Outside\n");
  ASSERT_EQ(MLInit(platform::ToUtf16(dir.Path().string()).c_str()), 1);
  ASSERT_EQ(MLLoadLanguageResByName(u"Test"), 1);
  // The first five names are refused before the disk is touched; Missing passes the name check and
  // fails when its file is read.
  for (const char16_t* name : {u"../Outside", u"", u".", u"..", u"sub/Test", u"Missing"}) {
    EXPECT_EQ(MLLoadLanguageResByName(name), 0) << platform::ToUtf8(name);
  }
  EXPECT_EQ(MLLoadLanguageResByName(nullptr), 0);
  EXPECT_EQ(std::u16string_view(MLGetText(u"Hello")), u"Hi");
  // The failed MLInit still replaces the folder, but loaded tables do not depend on it.
  EXPECT_EQ(MLInit(u"NoSuchFolder"), 0);
  EXPECT_EQ(MLInit(nullptr), 0);
  MLClose();
}

// Readers on several threads while another thread reloads: every text read is one of the two
// versions, and texts handed out before a reload stay readable until MLClose.
TEST(PolylingoTest, ReadsAreSafeWhileAnotherThreadReloads) {
  testing_support::TempDir dir;
  testing_support::WriteString(dir / "A.lng", "Key=alpha\n");
  testing_support::WriteString(dir / "B.lng", "Key=beta\n");
  ASSERT_EQ(MLInit(platform::ToUtf16(dir.Path().string()).c_str()), 1);
  ASSERT_EQ(MLLoadLanguageResByName(u"A"), 1);
  // Kept across all the reloads below and read again at the end, while its table is no longer the
  // current one.
  const char16_t* first = MLGetText(u"Key");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const char16_t* text = MLGetText(u"Key");
        if (!text || (std::u16string_view(text) != u"alpha" && std::u16string_view(text) != u"beta")) ++bad;
      }
    });
  }
  // Even rounds load B and odd ones A, so every round changes the current text under the readers.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(MLLoadLanguageResByName(i % 2 ? u"A" : u"B"), 1);
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(bad, 0);
  // The table behind this pointer is now 200 loads old; it must be read before MLClose frees it.
  EXPECT_EQ(std::u16string_view(first), u"alpha");
  MLClose();
}

}  // namespace
