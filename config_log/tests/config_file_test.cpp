/*
 * Checks the configuration class and its flat functions through real files in temporary folders,
 * and the process-wide instance in the folder named by TAVRINO_HOME. Most tests set values, let
 * Flush or the destructor save them, then compare the raw bytes or load them into a second object.
 * The inner scopes matter: closing one destroys the configuration and so triggers its save before
 * the file is examined. The failure tests check that a refused or failed save leaves the earlier
 * content alone.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "ostrana/ostrana.h"
#include "platform/text.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// The file's bytes as UTF-16LE with a byte-order mark.
std::string Utf16File(std::u16string_view text) {
  // Starts with the byte-order mark; each unit then follows low byte first, so "A" becomes 41 00.
  // The bytes are built by hand, which keeps the expectation independent of the code under test.
  std::string bytes = "\xff\xfe";
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The head of every file that starts from nothing. It is compared byte for byte, so the mixed
// quote styles are part of the expected layout.
constexpr char16_t kHead[] = u"<?xml version='1.0' encoding='UTF-16'?><QVConfig_root version=\"1.0\" company=\"Corvanta\">";

TEST(ConfigFile, NewFileHasTheExactLayout) {
  TempDir dir;
  const fs::path path = dir / "Config.xml";
  {
    ConfigFile config(U16(path).c_str());
    config.SetConfigStr(u"PhotoPath", u"C:\\Photos");
    EXPECT_FALSE(fs::exists(path));  // nothing on disk before Flush
    ASSERT_TRUE(config.Flush());
  }
  // A new root begins with a line break of its own. The element then adds a line break and a tab
  // before itself and a line break after, which gives the two breaks in a row.
  EXPECT_EQ(ReadString(path),
            Utf16File(std::u16string(kHead) + u"\r\n\r\n\t<PhotoPath>C:\\Photos</PhotoPath>\r\n</QVConfig_root>"));
}

TEST(ConfigFile, NestedKeysDoublesAndLeadingNumbers) {
  TempDir dir;
  const fs::path path = dir / "Config.xml";
  {
    // There is no Flush in this scope, so the file compared at the end comes from the destructor's
    // save.
    ConfigFile config(U16(path).c_str());
    config.SetConfigStr(u"a.b.c", u"value");
    config.SetConfigDbl(u"d", 2.5);
    config.SetConfigStr(u"n", u"12abc");
    std::u16string text;
    ASSERT_TRUE(config.GetConfigStr(u"a.b", text));
    EXPECT_EQ(text, u"value");  // the text content of b is the value of c
    // The marker shows that a failed get leaves the caller's string alone, both when the last part
    // of a key is missing and when the first is.
    text = u"untouched";
    EXPECT_FALSE(config.GetConfigStr(u"a.x", text));
    EXPECT_FALSE(config.GetConfigStr(u"x.y", text));
    EXPECT_EQ(text, u"untouched");
    int number = -1;
    EXPECT_TRUE(config.GetConfigInt(u"n", &number));
    // Only the leading digits of "12abc" are read, and the rest does not make the call fail.
    EXPECT_EQ(number, 12);
    double real = 0;
    EXPECT_TRUE(config.GetConfigDbl(u"d", &real));
    EXPECT_EQ(real, 2.5);
    EXPECT_FALSE(config.GetConfigInt(u"missing", &number));
    // Still the number from the earlier get, since a missing key must not write to the output.
    EXPECT_EQ(number, 12);
  }
  // Every element a set creates sits between "\r\n\t" and "\r\n", at every depth.
  EXPECT_EQ(ReadString(path),
            Utf16File(std::u16string(kHead) +
                      u"\r\n\r\n\t<a>\r\n\t<b>\r\n\t<c>value</c>\r\n</b>\r\n</a>\r\n"
                      u"\r\n\t<d>2.500000</d>\r\n\r\n\t<n>12abc</n>\r\n</QVConfig_root>"));
}

TEST(ConfigFile, ReloadDropsLayoutAndReplacesInPlace) {
  TempDir dir;
  const fs::path path = dir / "Config.xml";
  {
    ConfigFile config(U16(path).c_str());
    config.SetConfigStr(u"first", u"1");
    config.SetConfigStr(u"second", u"2");
  }
  {
    // Loading drops the text between elements that is only white space, so the layout of the first
    // save is gone from memory.
    ConfigFile config(U16(path).c_str());
    config.SetConfigStr(u"first", u"one");  // keeps its place
    config.SetConfigStr(u"third", u"3");
  }
  // The two loaded elements now stand side by side, with "first" still ahead although it was set
  // again. Only "third", created after the load, has line breaks and a tab around it.
  EXPECT_EQ(ReadString(path), Utf16File(std::u16string(kHead) +
                                        u"<first>one</first><second>2</second>\r\n\t<third>3</third>\r\n</QVConfig_root>"));
}

TEST(ConfigFile, ForeignReadersAcceptTheFile) {
  TempDir dir;
  const fs::path path = dir / "Config.xml";
  {
    ConfigFile config(U16(path).c_str());
    // Covers the characters that markup must escape, a letter outside ASCII, and a character that
    // takes two UTF-16 units.
    config.SetConfigStr(u"PhotoPath", u"/home/u/Pictures & <more> \u00e9\U0001F600");
    config.SetConfigStr(u"x.y", u"with \"quotes\"");
  }
  using testing_support::RunCommand;
  using testing_support::ShellQuote;
  // This check is skipped where xmllint is not installed; the Python check below always runs.
  if (testing_support::HasProgram("xmllint")) {
    EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(path.string()) + " 2>&1"), 0);
  }
  std::string output;
  // XML parsers turn each CR LF into a single LF, so the script expects "\n\n\t" where the file
  // holds two CR LF pairs and a tab. Doubled backslashes leave the escapes for Python to resolve,
  // which keeps the command line in ASCII.
  const std::string script =
      "import sys, xml.dom.minidom as m\n"
      "d = m.parse(sys.argv[1]); r = d.documentElement\n"
      "print(r.tagName, r.getAttribute('version'), r.getAttribute('company'))\n"
      "texts = lambda e: [n.data for n in e.childNodes if n.nodeType == n.TEXT_NODE]\n"
      "x = r.getElementsByTagName('x')[0]\n"
      "print(texts(r) == ['\\n\\n\\t', '\\n\\n\\t', '\\n'] and texts(x) == ['\\n\\t', '\\n'])\n"
      "print(r.getElementsByTagName('PhotoPath')[0].firstChild.data == '/home/u/Pictures & <more> \\u00e9\\U0001F600')\n";
  ASSERT_EQ(RunCommand("python3 -c " + ShellQuote(script) + " " + ShellQuote(path.string()), &output), 0);
  EXPECT_EQ(output, "QVConfig_root 1.0 Corvanta\nTrue\nTrue\n");
}

TEST(ConfigFile, RefusesKeysThatAreNotXmlNames) {
  TempDir dir;
  const fs::path path = dir / "Config.xml";
  ConfigFile config(U16(path).c_str());
  // The cases are an empty key, empty parts at the start, middle and end, a leading digit, a
  // blank, and markup characters. The set reports nothing, so the get that follows is what shows
  // the refusal.
  for (const char16_t* key : {u"", u"a..b", u"1abc", u"a b", u"a.<b>", u".a", u"a."}) {
    config.SetConfigStr(key, u"v");
    std::u16string text;
    EXPECT_FALSE(config.GetConfigStr(key, text));
  }
  // The literal is split because a hexadecimal escape takes every hex digit that follows, and the
  // "b" would become part of it.
  config.SetConfigStr(u"ok", std::u16string(u"a\x01" u"b").c_str());  // a control character XML cannot hold
  ASSERT_TRUE(config.Flush());
  // A second object reads the value back from disk, which shows that the saved file is still
  // well-formed without the control character.
  ConfigFile again(U16(path).c_str());
  std::u16string text;
  ASSERT_TRUE(again.GetConfigStr(u"ok", text));
  EXPECT_EQ(text, u"ab");
}

TEST(ConfigFile, BrokenFilesStartEmptyAndForeignFilesAreNeverOverwritten) {
  TempDir dir;
  const fs::path path = dir / "Config.xml";
  // Nothing at all, markup cut off in mid-tag, plain text, and a bare byte-order mark. Each must
  // act as an empty configuration that accepts values and can be saved over the old content.
  for (const std::string& broken : {std::string(), Utf16File(u"<?xml version='1.0'?><QVConfig_root><a>1</a"),
                                   std::string("not xml at all \x01\x02"), std::string("\xff\xfe\x00")}) {
    WriteString(path, broken);
    ConfigFile config(U16(path).c_str());
    std::u16string text;
    EXPECT_FALSE(config.GetConfigStr(u"a", text));
    config.SetConfigStr(u"a", u"2");
    EXPECT_TRUE(config.GetConfigStr(u"a", text));
    EXPECT_TRUE(config.Flush());
  }
  // Well-formed XML without the expected root belongs to some other program. Sets are then ignored
  // and Flush refuses.
  const std::string foreign = "<?xml version='1.0'?><settings><a>1</a></settings>";
  WriteString(path, foreign);
  {
    ConfigFile config(U16(path).c_str());
    config.SetConfigStr(u"a", u"2");
    std::u16string text;
    EXPECT_FALSE(config.GetConfigStr(u"a", text));
    EXPECT_FALSE(config.Flush());
  }
  // Compared after the scope has closed, so the destructor must have left the file alone as well.
  EXPECT_EQ(ReadString(path), foreign);
  // The root may sit anywhere in the document.
  WriteString(path, "<outer><QVConfig_root><a>7</a></QVConfig_root></outer>");
  ConfigFile nested(U16(path).c_str());
  int value = 0;
  EXPECT_TRUE(nested.GetConfigInt(u"a", &value));
  EXPECT_EQ(value, 7);
}

TEST(ConfigFile, FailedSaveReportsFalseAndKeepsThePreviousFile) {
  TempDir dir;
  const fs::path path = dir / "Config.xml";
  {
    ConfigFile config(U16(path).c_str());
    config.SetConfigStr(u"a", u"1");
  }
  const std::string previous = ReadString(path);
  ConfigFile config(U16(path).c_str());
  // 4000 characters take 8000 bytes in UTF-16, far more than the limit of 100 set below.
  config.SetConfigStr(u"b", std::u16string(4000, u'x').c_str());
  // Let writes beyond 100 bytes fail, as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  // With the signal ignored, a write past the limit returns an error instead of ending the
  // process.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again without special rights.
  small.rlim_cur = 100;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and the limit restored before anything is checked, so the test framework's
  // own output is not affected.
  const bool flushed = config.Flush();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(flushed);
  // This must come before the configuration is destroyed, because by then the limit is lifted and
  // the destructor's save could succeed.
  EXPECT_EQ(ReadString(path), previous);
  // One directory entry means that the failed save left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// A file the configuration could not read (no permission, no regular file) is never written
// over, not even at the close after a mere read; one the user made read-only keeps its content.
TEST(ConfigFile, NeverWritesOverAFileItCouldNotReadOrThatIsReadOnly) {
  TempDir dir;
  std::vector<fs::path> unreadable;
  for (const auto& special : testing_support::MakeSpecialFiles(dir)) {
    if (special.path != "/dev/zero" && std::string_view(special.kind) != "dangling link") unreadable.push_back(special.path);
  }
  if (::geteuid() != 0) {  // the superuser reads any file
    const fs::path locked = dir / "locked.xml";
    WriteString(locked, "<QVConfig_root/>");
    ::chmod(locked.c_str(), 0);
    unreadable.push_back(locked);
  }
  for (const fs::path& path : unreadable) {
    SCOPED_TRACE(path.string());
    bool flushed = true;
    // Opening a pipe can block for ever. The time limit turns such a hang into a failed test, and
    // the destructor runs inside it too.
    ASSERT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(5), [&] {
      ConfigFile config(U16(path).c_str());
      std::u16string text;
      config.GetConfigStr(u"PhotoPath", text);
      config.SetConfigStr(u"PhotoPath", u"/photos");
      flushed = config.Flush();
    }));
    EXPECT_FALSE(flushed);
    std::error_code error;
    EXPECT_FALSE(fs::is_regular_file(path, error) && ReadString(path) != "<QVConfig_root/>");
  }
  // The special entries must still be what they were; a save that replaced one by renaming a new
  // file over it would show here.
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));

  const fs::path readOnly = dir / "Config.xml";
  // Unlike the files above, this one can be read and parsed, so the refusal below comes from its
  // permissions alone.
  const std::string before = Utf16File(std::u16string(kHead) + u"<PhotoPath>/old</PhotoPath></QVConfig_root>");
  WriteString(readOnly, before);
  ::chmod(readOnly.c_str(), 0444);
  {
    ConfigFile config(U16(readOnly).c_str());
    config.SetConfigStr(u"PhotoPath", u"/new");
    EXPECT_FALSE(config.Flush());
  }
  // The global log says why the save failed.
  const std::string text = ReadString(fs::path(std::getenv("TAVRINO_HOME")) / "Log" / "Log.txt");
  std::string narrow;
  // The log is UTF-16LE, so taking every second byte keeps the low halves, which is enough to
  // search for ASCII text.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) narrow += text[i];
  EXPECT_NE(narrow.find("could not be saved: Permission denied"), std::string::npos);
  EXPECT_EQ(ReadString(readOnly), before);
  struct stat info{};
  ASSERT_EQ(::stat(readOnly.c_str(), &info), 0);
  // The permissions must be unchanged too, which rules out a save that lifts the protection or
  // puts a new file in place.
  EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST(ConfigFile, ObjectWithoutPathAnswersFalse) {
  // A null path still gives a usable object: sets are ignored, gets and Flush answer false. The
  // flat functions below treat a null handle in the same way.
  ConfigFile config(nullptr);
  config.SetConfigStr(u"a", u"1");
  std::u16string text;
  EXPECT_FALSE(config.GetConfigStr(u"a", text));
  EXPECT_FALSE(config.Flush());
  EXPECT_FALSE(ConfigFlush(nullptr));
  EXPECT_FALSE(ConfigGetStr(nullptr, u"a", text));
  ConfigSetStr(nullptr, u"a", u"b");
}

TEST(GlobalConfig, LifecycleAndBufferedGets) {
  const fs::path path = fs::path(std::getenv("TAVRINO_HOME")) / "Config.xml";
  // A configuration left by an earlier run would otherwise supply values and upset the check that
  // nothing is on disk yet.
  fs::remove(path);
  // Before InitGlobalConfig the flat calls give their fallback, and the buffer below keeps "keep".
  EXPECT_FALSE(QVConfigFlush());
  char16_t buffer[8] = u"keep";
  EXPECT_FALSE(QVGetConfigStrEx(u"PhotoPath", buffer, 8));
  ASSERT_TRUE(InitGlobalConfig());
  QVSetConfigStr(u"PhotoPath", u"abcdefg");  // 7 characters
  // Seven characters and the terminator need 8 places. With 7 the call fails without copying a
  // shortened value.
  EXPECT_FALSE(QVGetConfigStrEx(u"PhotoPath", buffer, 7));
  EXPECT_EQ(std::u16string(buffer), u"keep");
  EXPECT_TRUE(QVGetConfigStrEx(u"PhotoPath", buffer, 8));
  EXPECT_EQ(std::u16string(buffer), u"abcdefg");
  EXPECT_FALSE(QVGetConfigStrEx(u"Missing", buffer, 8));
  EXPECT_EQ(std::u16string(buffer), u"abcdefg");
  QVSetConfigInt(u"Count", -42);
  int count = 0;
  EXPECT_TRUE(QVGetConfigInt(u"Count", &count));
  EXPECT_EQ(count, -42);
  // Sets change memory only; the file first appears when the shutdown below destroys the object.
  EXPECT_FALSE(fs::exists(path));
  ShutdownGlobalConfig();
  ASSERT_TRUE(fs::exists(path));
  // The byte-order mark is cut from the search text because it occurs only at the start of the
  // file, not before the root's name.
  EXPECT_NE(ReadString(path).find(Utf16File(u"QVConfig_root").substr(2)), std::string::npos);
  // The value is on disk by now, but with the instance gone the get answers false instead of
  // loading it again.
  EXPECT_FALSE(QVGetConfigInt(u"Count", &count));
}

TEST(ConfigFile, HandleFunctionsForwardAndOneDestroyServesBothClasses) {
  TempDir dir;
  ConfigFile* config = ConfigFileInit(U16(dir / "c.xml").c_str());
  ASSERT_NE(config, nullptr);
  // Doubles are stored as text with six decimals, as the string read below shows. 0.25 survives
  // that exactly, so it can be compared without a tolerance.
  ConfigSetDbl(config, u"x", 0.25);
  double value = 0;
  EXPECT_TRUE(ConfigGetDbl(config, u"x", &value));
  EXPECT_EQ(value, 0.25);
  char16_t buffer[16];
  EXPECT_TRUE(ConfigGetStrEx(config, u"x", buffer, 16));
  EXPECT_EQ(std::u16string(buffer), u"0.250000");
  LogFileDestroy(config);  // the same routine as ConfigFileDestroy; saves
  EXPECT_TRUE(fs::exists(dir / "c.xml"));
}

}  // namespace
