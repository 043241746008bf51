// The installer package's logic with scripted answers: what it asks, what it writes and registers,
// and what it refuses.
#include "installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>

#include "platform/resources.h"
#include "saver_names.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;

// Stands in for the user: Ask hands out the scripted answers from the front and says No once they
// run out, so an unexpected extra question cannot be agreed to by accident. What is asked and told
// is kept for the test to compare.
class ScriptedAsker : public screensaver::Asker {
 public:
  explicit ScriptedAsker(std::deque<bool> answers) : answers_(std::move(answers)) {}
  bool Ask(const std::string& title, const std::string& text, Icon) override {
    // Recorded before the answers are looked at, so a question that finds no answer still shows
    // up.
    questions.push_back(title + ": " + text);
    if (answers_.empty()) return false;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void Tell(const std::string& text, bool error) override { (error ? errors : notes).push_back(text); }

  std::vector<std::string> questions, errors, notes;

 private:
  std::deque<bool> answers_;
};

// A view, not a copy: the string must outlive every use of the span.
std::span<const std::byte> AsBytes(const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); }

// Writes base with entries set.
void WriteImage(const fs::path& base, const fs::path& target,
                const std::vector<std::pair<platform::ResourceKey, std::string>>& entries) {
  platform::ResourceWriter writer(platform::ResourceImage::Open(base));
  for (const auto& [key, bytes] : entries) writer.Set(key, AsBytes(bytes));
  platform::SaveFile out(target);
  writer.WriteTo(out);
  // A fatal assertion leaves only this function. The calling test goes on, with the failure
  // recorded.
  ASSERT_TRUE(out.Commit());
}

class InstallerTest : public testing::Test {
 protected:
  // Built from the inside out: the saver must be finished with its movie before its bytes can be
  // placed in the package. The programs are short texts, since the installer's logic only copies
  // them and never runs them.
  InstallerTest() {
    WriteString(dir_ / "program", "saver program");
    WriteImage(dir_ / "program", dir_ / "saver", {{screensaver::kMovie, "FWS movie"}});
    WriteString(dir_ / "installer", "installer program");
    WriteImage(dir_ / "installer", dir_ / "My.Show.exe", {{screensaver::kSaverProgram, ReadString(dir_ / "saver")}});
    setup_.self = dir_ / "My.Show.exe";
    setup_.selfName = "My.Show.exe";
    // The folder is made when the installer asks for it, not here, so a test can tell from its
    // absence that the installer stopped earlier.
    setup_.saverDir = [this] {
      fs::create_directories(dir_ / "ScreenSavers");
      return dir_ / "ScreenSavers";
    };
    // Neither file exists, so registration starts from an empty text and its result can be
    // predicted exactly.
    setup_.xscreensaver = {dir_ / ".xscreensaver", dir_ / "no-app-defaults"};
  }
  fs::path Installed() const { return dir_ / "ScreenSavers" / "My.scr"; }

  TempDir dir_;
  screensaver::InstallerSetup setup_;
};

TEST_F(InstallerTest, InstallsAndRegistersTheSaverItCarries) {
  ScriptedAsker asker({true});
  EXPECT_EQ(screensaver::RunInstaller(setup_, asker), 0);
  EXPECT_EQ(asker.questions, std::vector<std::string>{"NOTICE: Do you want to proceed with installation of screen saver?"});
  EXPECT_EQ(ReadString(Installed()), ReadString(dir_ / "saver"));
  struct stat info{};
  ASSERT_EQ(::stat(Installed().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // Compares the whole file with what the text function makes of an empty one. This checks that
  // the right label and path were passed on; the format itself is not tested here.
  EXPECT_EQ(ReadString(dir_ / ".xscreensaver"), screensaver::AddSaverToInitFile("", "My", Installed()));
  EXPECT_TRUE(asker.errors.empty());

  // A second run asks before it overwrites.
  WriteString(Installed(), "changed");
  // Yes to installing, No to overwriting. The changed content must survive, and the exit code is
  // still 0.
  ScriptedAsker decline({true, false});
  EXPECT_EQ(screensaver::RunInstaller(setup_, decline), 0);
  ASSERT_EQ(decline.questions.size(), 2u);
  EXPECT_EQ(decline.questions[1], "WARNING: File already exit, overwrite it?");
  EXPECT_EQ(ReadString(Installed()), "changed");
  ScriptedAsker overwrite({true, true});
  EXPECT_EQ(screensaver::RunInstaller(setup_, overwrite), 0);
  EXPECT_EQ(ReadString(Installed()), ReadString(dir_ / "saver"));
}

TEST_F(InstallerTest, NoAnswerMeansNo) {
  ScriptedAsker silent({});
  EXPECT_EQ(screensaver::RunInstaller(setup_, silent), 0);
  EXPECT_FALSE(fs::exists(dir_ / "ScreenSavers"));
  EXPECT_FALSE(fs::exists(dir_ / ".xscreensaver"));
}

TEST_F(InstallerTest, ADamagedPackageInstallsNothing) {
  WriteString(dir_ / "broken-saver", ReadString(dir_ / "saver"));
  std::string broken = ReadString(dir_ / "broken-saver");
  // Flipping one bit keeps the length, so only the content check can notice the damage.
  broken[broken.size() - 30] ^= 0x40;  // inside the saver's own table: its checksum fails
  const std::pair<const char*, std::vector<std::pair<platform::ResourceKey, std::string>>> packages[] = {
      {"no saver", {}},
      {"a saver without a movie", {{screensaver::kSaverProgram, "saver program"}}},
      {"a saver with a damaged table", {{screensaver::kSaverProgram, broken}}},
  };
  for (const auto& [name, entries] : packages) {
    WriteImage(dir_ / "installer", dir_ / "My.Show.exe", entries);
    // More answers than needed, so that a package wrongly accepted would go on to install and be
    // caught by the checks below instead of stopping at a No.
    ScriptedAsker asker({true, true});
    EXPECT_EQ(screensaver::RunInstaller(setup_, asker), 1) << name;
    ASSERT_EQ(asker.errors.size(), 1u) << name;
    EXPECT_NE(asker.errors[0].find("damaged"), std::string::npos) << asker.errors[0];
    EXPECT_FALSE(fs::exists(Installed())) << name;
    EXPECT_FALSE(fs::exists(dir_ / ".xscreensaver")) << name;
  }
  // The package itself cut short: its trailer is gone, so it carries nothing.
  const std::string whole = ReadString(setup_.self);
  WriteImage(dir_ / "installer", dir_ / "My.Show.exe", {{screensaver::kSaverProgram, ReadString(dir_ / "saver")}});
  // The length comes from the previous package, whose damaged saver is as long as the intact one,
  // so the cut takes the last ten bytes of this one too. A last row of another size would move the
  // cut.
  WriteString(setup_.self, ReadString(setup_.self).substr(0, whole.size() - 10));
  ScriptedAsker asker({true});
  EXPECT_EQ(screensaver::RunInstaller(setup_, asker), 1);
  EXPECT_FALSE(fs::exists(Installed()));
}

TEST_F(InstallerTest, AFailedWriteOrRegistrationIsToldAndNothingIsRegisteredAfterAFailedWrite) {
  // The path will name a file, so nothing can be created beneath it and writing the saver fails
  // after the user has agreed.
  setup_.saverDir = [this] { return dir_ / "not-a-folder"; };
  WriteString(dir_ / "not-a-folder", "a file");
  ScriptedAsker asker({true});
  EXPECT_EQ(screensaver::RunInstaller(setup_, asker), 1);
  ASSERT_EQ(asker.errors.size(), 1u);
  EXPECT_NE(asker.errors[0].find("not installed"), std::string::npos) << asker.errors[0];
  EXPECT_FALSE(fs::exists(dir_ / ".xscreensaver"));

  // An existing, writable folder without a My.scr: the write now succeeds without a second
  // question, and only the registration is left to fail.
  setup_.saverDir = [this] { return dir_.Path(); };
  fs::create_directory(dir_ / ".xscreensaver");  // cannot be read as a settings file
  ScriptedAsker registration({true});
  EXPECT_EQ(screensaver::RunInstaller(setup_, registration), 1);
  ASSERT_EQ(registration.errors.size(), 1u);
  EXPECT_NE(registration.errors[0].find("could not be registered"), std::string::npos) << registration.errors[0];
}

}  // namespace
