// Registration with xscreensaver: the saver's entry in ~/.xscreensaver, selected, every other line
// kept byte for byte.
#include "xscreensaver_registration.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using screensaver::AddSaverToInitFile;
using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;

// As xscreensaver-settings writes the file (shortened).
constexpr const char* kUserFile =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "fade:\t\tFalse\n"
    "mode:\t\trandom\n"
    "selected:\t3\n"
    "textURL:\thttps://example.org/feed?a=b&c=d\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tpyro --root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

const fs::path kProgram = "/home/u/.local/share/tavrino/ScreenSavers/MyShow.scr";
// This is the entry as it stands in mid-list: the quoted name, the shell-quoted path and --root,
// then a literal \n and a backslash that joins the next line. An entry that closes the list ends
// without that backslash, so this constant fits only where another entry follows.
constexpr const char* kEntry = "\t\t\t\t\"MyShow\"\t'/home/u/.local/share/tavrino/ScreenSavers/MyShow.scr' --root\t\t\\n\\\n";

TEST(XScreenSaverRegistration, TheSaverGoesFirstAndEveryOtherLineStays) {
  // Besides the new entry, two lines differ from kUserFile: mode goes from random to one and
  // selected from 3 to 0, the new entry's place counted from zero. Both are rewritten whole, so
  // their tabs change too. The "-" prefixes of the old entries must survive.
  const std::string expected =
      "# XScreenSaver Preferences File\n"
      "timeout:\t0:10:00\n"
      "fade:\t\tFalse\n"
      "mode:\t\tone\n"
      "selected:\t\t0\n"
      "textURL:\thttps://example.org/feed?a=b&c=d\n"
      "programs:\t\t\t\t\t\t\t\t      \\\n" +
      std::string(kEntry) +
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
      "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
      "-\t\t\t\tpyro --root\t\t\t\t    \\n\\\n"
      "\n"
      "\n"
      "pointerHysteresis:\t10\n";
  const std::string once = AddSaverToInitFile(kUserFile, "MyShow", kProgram);
  EXPECT_EQ(once, expected);
  // Registering the same program again replaces its entry: the text stays the same.
  EXPECT_EQ(AddSaverToInitFile(once, "MyShow", kProgram), expected);
}

TEST(XScreenSaverRegistration, AnEntryForTheSameProgramIsReplacedWhereItStands) {
  // The old entry has another name, other spacing and a leading "-", so only its path can identify
  // it.
  const std::string text =
      "programs:\t\\\n"
      "\t\tmaze --root\t\\n\\\n"
      "-\t\"Old name\"  '/home/u/.local/share/tavrino/ScreenSavers/MyShow.scr' --root\t\\n\\\n"
      "\t\tpyro --root\t\\n\n"
      "other:\tvalue\n";
  // One entry, maze, stands before the replaced one, so selected is 1. The input has no mode or
  // selected line, and both are put in just ahead of the list. The new entry drops the "-" of the
  // old one.
  EXPECT_EQ(AddSaverToInitFile(text, "MyShow", kProgram),
            "mode:\t\tone\n"
            "selected:\t\t1\n"
            "programs:\t\\\n"
            "\t\tmaze --root\t\\n\\\n" +
                std::string(kEntry) +
                "\t\tpyro --root\t\\n\n"
                "other:\tvalue\n");

  // The last entry of the list keeps ending it.
  EXPECT_EQ(AddSaverToInitFile("programs:\t\\\n\t\tmaze --root\t\\n\\\n\t'/x/Last.scr' --root\\n\nafter:\t1\n", "Last",
                               "/x/Last.scr"),
            "mode:\t\tone\nselected:\t\t1\nprograms:\t\\\n\t\tmaze --root\t\\n\\\n"
            "\t\t\t\t\"Last\"\t'/x/Last.scr' --root\t\t\\n\nafter:\t1\n");
}

TEST(XScreenSaverRegistration, ListsWrittenInOtherShapesGetTheEntry) {
  // An entry sharing the header line moves to a line of its own after the new one, and a header
  // written as *programs keeps its asterisk. When nothing follows the new entry, it ends in \n
  // without a continuing backslash.
  const struct {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"no list", "fade:\tFalse\n",
       "fade:\tFalse\nmode:\t\tone\nselected:\t\t0\nprograms:\t\\\n\t\t\t\t\"S\"\t'/p/S.scr' --root\t\t\\n\n"},
      {"empty file", "", "mode:\t\tone\nselected:\t\t0\nprograms:\t\\\n\t\t\t\t\"S\"\t'/p/S.scr' --root\t\t\\n\n"},
      {"one entry on the header line", "programs: maze -root\n",
       "mode:\t\tone\nselected:\t\t0\nprograms:\t\\\n\t\t\t\t\"S\"\t'/p/S.scr' --root\t\t\\n\\\n\t maze -root\n"},
      {"entry on the header line that continues", "*programs: maze -root \\n\\\n  pyro -root\n",
       "mode:\t\tone\nselected:\t\t0\n*programs:\t\\\n\t\t\t\t\"S\"\t'/p/S.scr' --root\t\t\\n\\\n\t maze -root \\n\\\n  pyro -root\n"},
      {"no final line break", "mode: random",
       "mode:\t\tone\nselected:\t\t0\nprograms:\t\\\n\t\t\t\t\"S\"\t'/p/S.scr' --root\t\t\\n\n"},
      {"list as the last line, continued", "programs: \\",
       "mode:\t\tone\nselected:\t\t0\nprograms: \\\n\t\t\t\t\"S\"\t'/p/S.scr' --root\t\t\\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddSaverToInitFile(c.text, "S", "/p/S.scr"), c.expected) << c.name;
}

TEST(XScreenSaverRegistration, QuotesAndBackslashesInNamesArePassedThrough) {
  // With the C++ escapes removed, the path holds one apostrophe, one backslash and two double
  // quotes. In the entry o'brien becomes o'\\''brien: the shell form '\'' with its backslash
  // doubled. Double quotes stay as they are in the path but turn into single quotes in the name,
  // which is itself enclosed in double quotes.
  const fs::path program = "/home/o'brien/My \\ \"Show\".scr";
  const std::string once = AddSaverToInitFile("", "My \\ \"Show\"", program);
  // The shell quoting and the resource escapes: ' closes and reopens, \ is doubled.
  EXPECT_NE(once.find("\"My \\\\ 'Show'\"\t'/home/o'\\\\''brien/My \\\\ \"Show\".scr' --root"), std::string::npos) << once;
  // Read back as the same program: registering again does not add a second entry.
  EXPECT_EQ(AddSaverToInitFile(once, "My \\ \"Show\"", program), once);
}

TEST(XScreenSaverRegistration, AMissingFileStartsFromTheSystemList) {
  TempDir dir;
  const screensaver::XScreenSaverFiles files{dir / ".xscreensaver", dir / "XScreenSaver"};
  // Only the system file is written, so initFile does not exist yet when the saver is registered.
  WriteString(files.appDefaults,
              "! comment\n"
              "*mode:\t\t\trandom\n"
              "*programs:\t\t\\\n"
              "\t\t\t\tmaze --root\t\t\\n\\\n"
              "- GL: \t\t\t\tsquirtorus --root\t\\n\n"
              "\n"
              "*other:\tx\n");
  screensaver::RegisterSaver(files, "S", "/p/S.scr");
  // Of the system file only the programs list is carried over, without its asterisk. The comment,
  // the random mode and the *other line do not reach the user's file.
  EXPECT_EQ(ReadString(files.initFile),
            "mode:\t\tone\n"
            "selected:\t\t0\n"
            "programs:\t\t\\\n"
            "\t\t\t\t\"S\"\t'/p/S.scr' --root\t\t\\n\\\n"
            "\t\t\t\tmaze --root\t\t\\n\\\n"
            "- GL: \t\t\t\tsquirtorus --root\t\\n\n");

  // Without the system's list the saver is the only entry.
  fs::remove(files.initFile);
  fs::remove(files.appDefaults);
  screensaver::RegisterSaver(files, "S", "/p/S.scr");
  // The expected text comes from the function itself; the "empty file" case above pins its exact
  // form.
  EXPECT_EQ(ReadString(files.initFile), AddSaverToInitFile("", "S", "/p/S.scr"));
}

TEST(XScreenSaverRegistration, FailuresAreReportedAndLeaveTheFileAlone) {
  TempDir dir;
  fs::create_directory(dir / ".xscreensaver");  // not a file
  // A std::filesystem::filesystem_error would pass as well, since it derives from
  // std::runtime_error.
  EXPECT_THROW(screensaver::RegisterSaver({dir / ".xscreensaver", dir / "none"}, "S", "/p/S.scr"), std::runtime_error);
  // The parent directory does not exist here, and registering must fail rather than create it.
  EXPECT_THROW(screensaver::RegisterSaver({dir / "missing" / ".xscreensaver", dir / "none"}, "S", "/p/S.scr"),
               std::runtime_error);
}

// Installers run at once take turns: four processes register four savers at the same moment,
// thirty times over, and every time all four are in the list.
TEST(XScreenSaverRegistration, InstallersRunAtOnceAllRegister) {
  TempDir dir;
  const screensaver::XScreenSaverFiles files{dir / ".xscreensaver", dir / "none"};
  constexpr int kInstallers = 4, kRounds = 30;
  const auto program = [](int k) { return "/p/S" + std::to_string(k) + ".scr"; };
  for (int round = 0; round < kRounds; ++round) {
    // Entries left from the previous round would hide a lost registration. In the first round
    // there is nothing to remove, which is not an error.
    fs::remove(files.initFile);
    // The pipe is a starting signal. No byte is ever written: a read returns 0 only once every
    // copy of the write end is closed, the parent's and those the children inherit. That is why
    // each child closes its own copy before it reads.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> installers;
    for (int k = 0; k < kInstallers; ++k) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(start[1]);
        char none;
        // A negative result, such as an interrupted call, is retried; end of file gives 0 and ends
        // the loop.
        while (::read(start[0], &none, 1) < 0) {  // returns once the parent closes the pipe
        }
        // The child must leave through _exit on both paths, or it would go on running the parent's
        // test loop. An exception becomes exit status 1, which the parent checks.
        try {
          screensaver::RegisterSaver(files, "S" + std::to_string(k), program(k));
          ::_exit(0);
        } catch (...) {
          ::_exit(1);
        }
      }
      installers.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);  // all four start now
    // All children are reaped before the file is read, so the text is the final state of the
    // round.
    for (const pid_t installer : installers) {
      int status = 0;
      ASSERT_EQ(::waitpid(installer, &status, 0), installer);
      // WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails
      // on the first half.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = ReadString(files.initFile);
    for (int k = 0; k < kInstallers; ++k) {
      // The search includes the single quotes around the path, for example '/p/S2.scr'. The order
      // of the entries is not checked, because it depends on which process registers last.
      EXPECT_NE(text.find("'" + program(k) + "'"), std::string::npos) << "round " << round << ": S" << k << " lost";
    }
  }
}

}  // namespace
