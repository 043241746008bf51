// The update program's logic: command lines, answers, file names, dates, the language file, the
// wizard's views and signed packages checked side by side with openssl.
#include <gtest/gtest.h>

#include <fstream>

#include "language_file.h"
#include "package_download.h"
#include "signed_package.h"
#include "startup.h"
#include "test_servers.h"
#include "test_support.h"
#include "update_answer.h"
#include "update_options.h"
#include "update_wizard.h"

namespace renovo {
namespace {

using testing_support::ReadString;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteString;

// A command line that parses as it stands. It leaves out -M, -R, -E, -D and -L, so tests can add
// them through With.
const std::vector<std::string> kValid = {"-V", "1.0.0.0", "-U", "/opt/tavrino/unins000", "-P", "13", "-H", "77", "-ID", "4242"};

// Takes base by value, so appending leaves kValid unchanged for the next case.
std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Checks the options against the fields they fill. -R and -E take no value: -R turns userType to
// 0, and -E sets restarted.
TEST(StartOptionsTest, ReadsTheCommandLine) {
  const auto options = ParseStartOptions(With(kValid, {"-M", "a@b.c", "-R", "-E", "-D", "7", "-L", "2"}));
  ASSERT_TRUE(options);
  EXPECT_EQ(options->version, "1.0.0.0");
  EXPECT_EQ(options->uninstaller, "/opt/tavrino/unins000");
  EXPECT_EQ(options->productId, "13");
  EXPECT_EQ(options->email, "a@b.c");
  EXPECT_EQ(options->userType, 0);
  EXPECT_EQ(options->mainWindow, 77u);
  EXPECT_EQ(options->mainProcess, 4242);
  EXPECT_TRUE(options->restarted);
  EXPECT_EQ(options->minimumDays, 7);
  EXPECT_EQ(options->language, 2);
  // Without -R the user type is 1.
  EXPECT_EQ(ParseStartOptions(kValid)->userType, 1);
  // A value with blanks is one argument and stays whole.
  EXPECT_EQ(ParseStartOptions({"-V", "1", "-U", "/a b/c d", "-P", "x", "-H", "1", "-ID", "2"})->uninstaller, "/a b/c d");

  // Each list breaks the rules in one way, apart from the empty one, so a refusal points at the
  // rule named beside it. An option added to kValid must therefore be sound except for the fault
  // under test.
  const std::vector<std::vector<std::string>> invalid = {
      With(kValid, {"-v", "1"}),          // options are case-sensitive
      With(kValid, {"stray"}),            // neither option nor value
      With(kValid, {"-D", "seven"}),      // a decimal value that is no number
      With(kValid, {"-L"}),               // a missing value reads as empty: no number
      {"-U", "u", "-P", "13", "-H", "1", "-ID", "2"},                 // no version
      {"-V", "1", "-U", "u", "-P", "../x", "-H", "1", "-ID", "2"},    // a product id that is no name
      {"-V", "1", "-U", "u", "-P", "13", "-H", "0", "-ID", "2"},      // no main window
      {"-V", "1", "-U", "u", "-P", "13", "-H", "1", "-ID", "0"},      // no main process
      {},
  };
  for (const auto& arguments : invalid) {
    std::string joined;
    // Joined so that a failure names the command line that was wrongly accepted.
    for (const auto& a : arguments) joined += a + " ";
    EXPECT_FALSE(ParseStartOptions(arguments)) << joined;
  }
}

// StartArguments and ParseStartOptions must stay in step, since the first writes what the second
// reads. The exact lists also pin the order of the options.
TEST(StartOptionsTest, WritesTheCommandLineItReads) {
  StartOptions options;
  options.version = "1.0.0.0";
  options.uninstaller = "/opt/a b/unins000.exe";
  options.productId = "13";
  options.mainWindow = 77;
  options.mainProcess = 4242;
  // With the defaults, -M is written with an empty value, while -R, -L and -D are left out.
  EXPECT_EQ(StartArguments(options), (std::vector<std::string>{"-V", "1.0.0.0", "-U", "/opt/a b/unins000.exe", "-P", "13",
                                                               "-M", "", "-H", "77", "-ID", "4242"}));
  options.email = "a@b.c";
  options.userType = 0;
  options.language = 2;
  options.minimumDays = 7;
  EXPECT_EQ(StartArguments(options), (std::vector<std::string>{"-V", "1.0.0.0", "-U", "/opt/a b/unins000.exe", "-P", "13",
                                                               "-M", "a@b.c", "-R", "-H", "77", "-ID", "4242", "-L", "2",
                                                               "-D", "7"}));
  // The round trip uses values other than the defaults for the optional fields, so a field lost on
  // the way shows up as a difference. std::tie compares the fields in pairs; a field added to
  // StartOptions must be added to both lists to be covered.
  const auto read = ParseStartOptions(StartArguments(options));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::tie(read->version, read->uninstaller, read->productId, read->email, read->userType, read->mainWindow,
                     read->mainProcess, read->language, read->minimumDays, read->restarted),
            std::tie(options.version, options.uninstaller, options.productId, options.email, options.userType,
                     options.mainWindow, options.mainProcess, options.language, options.minimumDays, options.restarted));
}

// The outcome depends on STATE and DOWNLOAD together: 1 with a download is a new version, 1
// without one is no offer, and so is -1 even with a download. A missing or non-numeric STATE makes
// the answer unreadable, and so does a FORCE of "yes", although the rest of that answer is sound.
// A missing VERSION is accepted.
TEST(UpdateAnswerTest, ReadsAnswersAndTheirOutcome) {
  const struct {
    const char* xml;
    std::optional<CheckOutcome> outcome;  // none: unreadable
    bool forced;
  } cases[] = {
      {"<a><STATE>1</STATE><VERSION>2.0</VERSION><DOWNLOAD>https://h/p.bin</DOWNLOAD></a>", CheckOutcome::NewVersion, false},
      {"<a><STATE>1</STATE><DOWNLOAD>https://h/p.bin</DOWNLOAD><FORCE>1</FORCE></a>", CheckOutcome::NewVersion, true},
      {"<a><STATE>1</STATE><DOWNLOAD>https://h/p.bin</DOWNLOAD><FORCE>0</FORCE></a>", CheckOutcome::NewVersion, false},
      {"<a><STATE>1</STATE><DOWNLOAD>x</DOWNLOAD><FORCE>yes</FORCE></a>", std::nullopt, false},
      {"<a><STATE>1</STATE></a>", CheckOutcome::NoOffer, false},
      {"<a><STATE>-1</STATE><DOWNLOAD>x</DOWNLOAD></a>", CheckOutcome::NoOffer, false},
      {"<a><STATE>0</STATE></a>", CheckOutcome::UpToDate, false},
      {"<a><VERSION>2.0</VERSION></a>", std::nullopt, false},
      {"<a><STATE>one</STATE></a>", std::nullopt, false},
      {"not xml", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    const auto answer = ReadUpdateAnswer(c.xml);
    ASSERT_EQ(answer.has_value(), c.outcome.has_value());
    // An unreadable answer has no outcome to compare, and dereferencing it would be undefined.
    if (!answer) continue;
    EXPECT_EQ(OutcomeOfAnswer(*answer), *c.outcome);
    EXPECT_EQ(answer->forced, c.forced);
  }
  // The message's parameters, both ways.
  for (auto outcome : {CheckOutcome::NewVersion, CheckOutcome::NoOffer, CheckOutcome::UpToDate, CheckOutcome::NoAdapter,
                       CheckOutcome::Failed}) {
    // The outcome travels as two message parameters. The round trip holds only if every listed
    // outcome gets a pair of its own.
    EXPECT_EQ(OutcomeOf(OutcomeWParam(outcome), OutcomeLParam(outcome)), outcome);
  }
  // The round trip would pass with any consistent numbers, so these two lines pin the values
  // themselves.
  EXPECT_EQ(WM_CHECK_RESULT, 4024u);
  EXPECT_EQ(OutcomeLParam(CheckOutcome::Failed), 2);
}

TEST(DownloadNameTest, KeepsOnlyPlainNames) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://h/dl/a.exe", "a.exe"},          // five characters: kept
      {"https://h/dl/x.ex", "installer"},       // four: no name
      {"https://h/dl/.bashrc", "installer"},    // would replace a hidden file of the user's
      {"https://h/dl/../../x.bin", "x.bin"},
      {"https://h/dl/setup.bin?x=1", "installer"},
      {"https://h/dl/", "installer"},
      {"no-slash-at-all", "installer"},
      {"https://h/dl/Tavrino-2.0_x86-64.run", "Tavrino-2.0_x86-64.run"},
  };
  for (const auto& c : cases) EXPECT_EQ(DownloadFileName(c.url), c.name) << c.url;
}

// Dates must have the exact form of four, two and two digits and must exist: 29 February is
// accepted for 2024, a leap year, and refused for 2023.
TEST(LastUpdateTest, ReadsIsoDatesAndCountsDays) {
  EXPECT_EQ(ParseIsoDate("2024-02-29"), (Date{2024, 2, 29}));
  for (const char* bad : {"2023-02-29", "2024-13-01", "24-01-01", "01/02/2024", "2024-1-01", "", "2024-01-01x"}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
  EXPECT_EQ(FormatIsoDate({2024, 5, 7}), "2024-05-07");
  const Date today = Today();
  const auto now = std::chrono::system_clock::now();
  // An unknown last update does not stop the program, however large the minimum is.
  EXPECT_FALSE(UpdatedTooRecently(std::nullopt, 30, now));
  EXPECT_FALSE(UpdatedTooRecently(today, 0, now));
  // Less than one full day has passed since today's date, so a minimum of 1 exceeds it while a
  // minimum of 0 does not.
  EXPECT_TRUE(UpdatedTooRecently(today, 1, now));
  // A date in the future ends the program whether or not -D is given.
  EXPECT_TRUE(UpdatedTooRecently(Date{today.year + 1, 1, 1}, 0, now));
  // The first of January last year is at least a year back, far beyond the 7 days asked for.
  EXPECT_FALSE(UpdatedTooRecently(Date{today.year - 1, 1, 1}, 7, now));
}

// HasText is used for the list because Text cannot show a gap: for a missing entry it returns the
// id itself, as the damaged files below demonstrate.
TEST(LanguageFileTest, ReadsTheProgramsFileAndSurvivesDamage) {
  const std::string text = ReadString(testing_support::SourceDir() / "online/renovo/Default.sil");
  const auto texts = LanguageTexts::Read(text);
  for (const char* id : {"MSG_CARDERROR", "MSG_INTERNETERROR", "MSG_PARSEXMLERROR", "MSG_CLOSERETRY", "MSG_UPDATING",
                         "MSG_DOWNLOADERROR", "MSG_UNINSTALLERROR", "MSG_INSTALLERROR", "MSG_SELDOWNSAVE", "MSG_DLGSAVE",
                         "MSG_QUERYCANCEL", "MSG_FINDNEWVISION", "MSG_HINT", "MSG_ISNEW", "CAP_CLOSE", "CAP_LATER", "CAP_RETRY"}) {
    EXPECT_TRUE(texts.HasText(id)) << id;
  }
  EXPECT_EQ(texts.Text("MSG_UPDATING"), "Uninstalling and installing the program, please wait! ");
  EXPECT_EQ(texts.Caption("TQV_MainForm.btnNext"), "&Next >>");
  EXPECT_EQ(texts.Caption("TfrmFindVision.btnOk"), "Upgrade Now");
  // The second argument picks one of the captions an entry holds, counted from 1. This entry has
  // one caption, so asking for the second gives none.
  EXPECT_FALSE(texts.Caption("TQV_MainForm.btnNext", 2));

  // The damage is a line outside any section, an entry without "=", and an entry without a name.
  // The delimiter is declared after the caption it splits, so captions cannot be split for good
  // before the whole text is read. "one|two|" then gives "two" for 2.
  const auto damaged = LanguageTexts::Read("garbage\n[Strings]\nTfrmLanguage.MSG_HINT\n=x\n[Captions]\nA.b=one|two|\n[OPTIONS]\nDelimiter=|\n");
  EXPECT_EQ(damaged.Text("MSG_HINT"), "MSG_HINT");
  EXPECT_EQ(damaged.Caption("A.b", 2), "two");
  // One byte over the limit still gives a usable object, and its texts fall back to their ids.
  EXPECT_EQ(LanguageTexts::Read(std::string(kMostLanguageFileBytes + 1, 'x')).Text("MSG_HINT"), "MSG_HINT");
}

TEST(FindVersionViewTest, ShowsEachOutcome) {
  const auto texts = LanguageTexts::Read(ReadString(testing_support::SourceDir() / "online/renovo/Default.sil"));
  CheckResult offer;
  offer.outcome = CheckOutcome::NewVersion;
  offer.answer.version = "2.1";
  offer.answer.updateMessage = "what is new";
  // A forced update takes away the choice to decline: the cancel button is disabled below.
  offer.answer.forced = true;
  auto view = MakeFindVersionView(offer, texts);
  EXPECT_EQ(view.label, "New version V2.1 found.");
  EXPECT_EQ(view.details, "what is new");
  EXPECT_TRUE(view.okVisible);
  EXPECT_FALSE(view.cancelEnabled);

  CheckResult upToDate;
  upToDate.outcome = CheckOutcome::UpToDate;
  view = MakeFindVersionView(upToDate, texts);
  EXPECT_EQ(view.label, "No new version found!");
  EXPECT_FALSE(view.detailsVisible);
  EXPECT_FALSE(view.okVisible);
  EXPECT_EQ(view.cancelCaption, "Close");

  // A failed check shows its own error detail under a general label.
  CheckResult failed;
  failed.outcome = CheckOutcome::Failed;
  failed.errorDetail = "detail";
  view = MakeFindVersionView(failed, texts);
  EXPECT_EQ(view.label, "Detailed Info");
  EXPECT_EQ(view.details, "detail");
  // errorDetail still holds "detail" here, so this also shows that a missing adapter gets the
  // fixed text from the language file instead.
  failed.outcome = CheckOutcome::NoAdapter;
  EXPECT_EQ(MakeFindVersionView(failed, texts).details, texts.Text("MSG_CARDERROR"));
}

// Drives one wizard through a failed download, a second attempt, a blocked update and a finished
// one. The steps build on each other, so their order matters.
TEST(UpdateWizardTest, WalksThroughDownloadAndUpdate) {
  const auto texts = LanguageTexts::Read(ReadString(testing_support::SourceDir() / "online/renovo/Default.sil"));
  UpdateWizard wizard(texts);
  // With true, Next asks for a folder and stays on the welcome page; with false it moves on and
  // starts the download.
  EXPECT_EQ(wizard.Next(true), UpdateWizard::NextAction::AskForFolder);
  EXPECT_EQ(wizard.State().page, WizardPage::Welcome);
  EXPECT_EQ(wizard.Next(false), UpdateWizard::NextAction::StartDownload);
  EXPECT_EQ(wizard.State().page, WizardPage::Download);
  EXPECT_FALSE(wizard.State().nextEnabled);
  // A zero total never divides; sizes beyond 4 GiB stay right.
  wizard.DownloadProgress(10, 0);
  EXPECT_EQ(wizard.State().progress, 0);
  // Progress counts in thousandths: 12 GiB of 24 GiB gives 500. Both sizes are multiples of 2^32,
  // so cutting them to 32 bits would leave 0 of 0.
  wizard.DownloadProgress(3ull << 32, 6ull << 32);
  EXPECT_EQ(wizard.State().progress, 500);
  // DownloadFinished returns true when the update can go ahead. On a failure it returns false and
  // shows the detail below the error text.
  EXPECT_FALSE(wizard.DownloadFinished(UpdateWizard::DownloadEnd::Failed, "refused"));
  EXPECT_EQ(wizard.State().page, WizardPage::Finish);
  EXPECT_EQ(wizard.State().finishText, "Downloading error.\r\nrefused");
  // Going back after a failure leads to the welcome page, from where the download can be started
  // again.
  wizard.Previous();
  EXPECT_EQ(wizard.State().page, WizardPage::Welcome);
  wizard.Next(false);
  EXPECT_TRUE(wizard.DownloadFinished(UpdateWizard::DownloadEnd::Done, ""));
  wizard.UpdateStarted();
  // The package is already there when the main program blocks the update, so the next click
  // returns RunUpdate and not StartDownload.
  EXPECT_FALSE(wizard.UpdateFinished(UpdateWizard::UpdateEnd::MainStillRunning, ""));
  EXPECT_EQ(wizard.State().doUpdateText, "Please shut down the program and then try again.");
  EXPECT_EQ(wizard.State().nextCaption, "&Retry");
  EXPECT_EQ(wizard.Next(false), UpdateWizard::NextAction::RunUpdate);
  wizard.Updating();
  EXPECT_FALSE(wizard.CloseNeedsQuestion());
  // No uninstaller: reported, and the update goes on to the installer.
  wizard.UninstallFailed();
  EXPECT_EQ(wizard.State().doUpdateText, "Error uninstalling the program, the update is failed.");
  EXPECT_FALSE(wizard.State().finishEnabled);
  // With a message to show, UpdateFinished returns false and displays it; with an empty one it
  // returns true.
  EXPECT_FALSE(wizard.UpdateFinished(UpdateWizard::UpdateEnd::Started, "Restart your computer."));
  EXPECT_EQ(wizard.State().doUpdateText, "Restart your computer.");
  EXPECT_TRUE(wizard.UpdateFinished(UpdateWizard::UpdateEnd::Started, ""));

  // A fresh wizard, as the first has already finished. A bad package ends the update with the
  // install error, and the window then closes without a question.
  UpdateWizard bad(texts);
  bad.Next(false);
  EXPECT_FALSE(bad.DownloadFinished(UpdateWizard::DownloadEnd::BadPackage, "unsigned"));
  EXPECT_EQ(bad.State().doUpdateText, "Error installing the program, the update is failed!");
  EXPECT_FALSE(bad.CloseNeedsQuestion());
}

// Gives each test its own folder with two key pairs and one good package. key_ is the release key,
// so a package signed with other_ is well formed but must be refused.
class SignedPackageTest : public ::testing::Test {
 protected:
  SignedPackageTest()
      : release_(online_testing::MakeKeyPair(folder_.Path(), "release")),
        other_(online_testing::MakeKeyPair(folder_.Path(), "other")),
        key_(PublicKey::FromPem(ReadString(release_.publicKey))) {
    std::string installer = "#!/bin/sh\necho installed > \"$(dirname \"$0\")/marker\"\n";
    // The padding takes the package past 65536 bytes, so the streaming test needs several pieces
    // of that size. It also makes the installer end in "#" bytes, which the test of the
    // unversioned form relies on.
    installer += std::string(100000, '#');
    WriteString(folder_ / "installer", installer);
    online_testing::MakeSignedPackage(folder_ / "installer", release_, folder_ / "good.pkg", "2.0.1");
  }

  // What openssl says of the package: its installer part against its signature.
  bool OpensslAgrees(const std::filesystem::path& package) {
    const std::string bytes = ReadString(package);
    if (bytes.size() < 8 || bytes.compare(bytes.size() - 4, 4, "TVS2") != 0) return false;
    // The last 8 bytes are the signature's size and the marker. For a 256-byte signature, the
    // signed part is the file without its last 264 bytes.
    const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 8);
    // The top byte is widened before the shift; as an int, a value of 128 or more would run into
    // the sign bit.
    const std::size_t size = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::size_t{tail[3]} << 24);
    // Without this check the subtractions below would wrap around for a size larger than the file.
    if (size + 8 > bytes.size()) return false;
    WriteString(folder_ / "part", bytes.substr(0, bytes.size() - 8 - size));
    WriteString(folder_ / "part.sig", bytes.substr(bytes.size() - 8 - size, size));
    return testing_support::RunCommand("openssl dgst -sha256 -verify " + ShellQuote(release_.publicKey.string()) +
                                       " -signature " + ShellQuote((folder_ / "part.sig").string()) + " " +
                                       ShellQuote((folder_ / "part").string()) + " >/dev/null 2>&1") == 0;
  }

  // Members are initialised in this order, whatever the constructor's list says: the folder must
  // exist before the keys are written to it, and release_ before key_ is read from its file.
  TempDir folder_;
  online_testing::KeyPair release_;
  online_testing::KeyPair other_;
  PublicKey key_;
};

// Each damaged package is put to the verifier and to openssl, and both must give the expected
// answer.
TEST_F(SignedPackageTest, AgreesWithOpensslOnGoodAndDamagedPackages) {
  const std::string good = ReadString(folder_ / "good.pkg");
  std::string flipped = good;
  // Byte 1000 lies in the installer's padding, so the trailers stay sound and the signature alone
  // can reveal the change.
  flipped[1000] ^= 1;
  WriteString(folder_ / "flipped.pkg", flipped);
  // The signed version raised from 2.0.1 to 9.0.1: the signature no longer holds.
  std::string raised = good;
  // Searching from the end finds the version behind the installer. Replacing one digit keeps its
  // length, so the size fields still fit.
  const auto version = raised.rfind("2.0.1");
  ASSERT_NE(version, std::string::npos);
  raised[version] = '9';
  WriteString(folder_ / "raised.pkg", raised);
  online_testing::MakeSignedPackage(folder_ / "installer", other_, folder_ / "other.pkg", "2.0.1");
  // Cuts into the four-byte marker, leaving one byte of it.
  WriteString(folder_ / "truncated.pkg", good.substr(0, good.size() - 3));
  WriteString(folder_ / "bare.pkg", ReadString(folder_ / "installer"));

  const struct {
    const char* name;
    bool good;
  } cases[] = {{"good.pkg", true},       {"flipped.pkg", false},   {"raised.pkg", false},
               {"other.pkg", false},     {"truncated.pkg", false}, {"bare.pkg", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VerifyPackageFile(folder_ / c.name, key_), c.good);
    EXPECT_EQ(OpensslAgrees(folder_ / c.name), c.good);
  }
}

// A package of the earlier form (installer, signature over it alone, "TVSG") carries no signed
// version: it is refused although its signature holds.
TEST_F(SignedPackageTest, RefusesPackagesWithoutASignedVersion) {
  const std::string installer = ReadString(folder_ / "installer");
  ASSERT_EQ(testing_support::RunCommand("openssl dgst -sha256 -sign " + ShellQuote(release_.privateKey.string()) + " -out " +
                                        ShellQuote((folder_ / "old.sig").string()) + " " +
                                        ShellQuote((folder_ / "installer").string())),
            0);
  const std::string signature = ReadString(folder_ / "old.sig");
  std::string old = installer + signature;
  // Appends the signature's size with its lowest byte first, as the trailer reader expects it.
  for (int shift = 0; shift < 32; shift += 8) old += static_cast<char>((signature.size() >> shift) & 0xFF);
  // "TVSG" already fails at the marker. With "TVS2" the signature is found and holds, but the
  // signed part ends in "####", which read as a version size is 0x23232323, far over the limit of
  // 64.
  for (const char* marker : {"TVSG", "TVS2"}) {
    SCOPED_TRACE(marker);
    WriteString(folder_ / "old.pkg", old + marker);
    EXPECT_FALSE(VerifyPackageFile(folder_ / "old.pkg", key_));
  }
}

// The readings mark the limits: nine digits pass, as 999999999 still fits into 32 bits, and ten
// are refused; nine numbers are one too many. Empty numbers, signs, blanks and markup are refused
// as well.
TEST(PackageVersionTest, ReadsAndComparesVersions) {
  const struct {
    const char* text;
    std::optional<std::vector<std::uint32_t>> numbers;
  } readings[] = {
      {"2.0.1.5", std::vector<std::uint32_t>{2, 0, 1, 5}},
      {"7", std::vector<std::uint32_t>{7}},
      {"999999999.0", std::vector<std::uint32_t>{999999999, 0}},
      {"1000000000", std::nullopt},  // ten digits
      {"2..0", std::nullopt},
      {"2.0.", std::nullopt},
      {".2", std::nullopt},
      {"2.0 beta", std::nullopt},
      {"-1", std::nullopt},
      {"1.2.3.4.5.6.7.8.9", std::nullopt},
      {"", std::nullopt},
      {"<font color=red>9</font>", std::nullopt},
  };
  for (const auto& r : readings) EXPECT_EQ(ParseVersion(r.text), r.numbers) << r.text;

  const struct {
    const char* a;
    const char* b;
    bool older;
  } comparisons[] = {
      {"1.9", "2.0", true},       {"2.0", "2", false},          {"2", "2.0.0.1", true},
      {"2.10", "2.9", false},     {"2.0.1", "2.0.0.9", false},  {"10.0", "9.99", false},
      {"junk", "1.0", true},      {"1.0", "junk", true},
  };
  for (const auto& c : comparisons) EXPECT_EQ(IsOlderVersion(c.a, c.b), c.older) << c.a << " " << c.b;
}

// The installer comes out only when its signed version is not older than the one offered.
TEST_F(SignedPackageTest, ExtractsOnlyPackagesAsNewAsOffered) {
  const struct {
    const char* offered;
    bool extracted;
  } cases[] = {{"2.0.1", true}, {"2", true}, {"2.0.1.0", true}, {"2.0.2", false}, {"3.0", false}, {"", false}, {"2.1 final", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    // Counting the entries before and after shows that a refused package leaves no partial file
    // behind. The accepted cases remove their installer to keep the count equal.
    const auto before = std::distance(std::filesystem::directory_iterator(folder_.Path()), {});
    if (c.extracted) {
      const auto installer = ExtractInstaller(folder_ / "good.pkg", key_, c.offered, folder_.Path());
      EXPECT_EQ(ReadString(installer), ReadString(folder_ / "installer"));
      std::filesystem::remove(installer);
    } else {
      EXPECT_THROW(ExtractInstaller(folder_ / "good.pkg", key_, c.offered, folder_.Path()), PackageError);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), before);
  }
}

TEST_F(SignedPackageTest, StreamsInPiecesOfAnySize) {
  const std::string bytes = ReadString(folder_ / "good.pkg");
  // The sizes move the trailers across piece borders in different ways. With 1 and 7 they arrive
  // over many calls; 4104 equals the largest signature plus its 8-byte trailer; 1 << 20 passes the
  // whole package at once.
  for (std::size_t piece : {1u, 7u, 4104u, 65536u, 1u << 20}) {
    PackageVerifier verifier(key_);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      // substr shortens the last piece to what is left.
      const auto part = std::string_view(bytes).substr(at, piece);
      verifier.Update({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    }
    ASSERT_TRUE(verifier.Finish()) << piece;
    // The size covers the installer alone, without the version, the signature and their size
    // fields.
    EXPECT_EQ(verifier.InstallerSize(), ReadString(folder_ / "installer").size());
    EXPECT_EQ(verifier.Version(), "2.0.1");
  }
}

TEST_F(SignedPackageTest, ExtractsOnlyVerifiedInstallersAsPrivateFiles) {
  const auto installer = ExtractInstaller(folder_ / "good.pkg", key_, "2.0.1", folder_.Path());
  EXPECT_EQ(ReadString(installer), ReadString(folder_ / "installer"));
  // Masking with perms::all drops the file type bits. What remains must be exactly 0700: the owner
  // can run the file and others have no access.
  EXPECT_EQ(std::filesystem::status(installer).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  // The version matches and the package is well formed, so the refusal can come from the key
  // alone.
  online_testing::MakeSignedPackage(folder_ / "installer", other_, folder_ / "other.pkg", "2.0.1");
  // Counted after other.pkg is written, since that file stays in the folder.
  const auto before = std::distance(std::filesystem::directory_iterator(folder_.Path()), {});
  EXPECT_THROW(ExtractInstaller(folder_ / "other.pkg", key_, "2.0.1", folder_.Path()), PackageError);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), before);
}

TEST(SignatureTrailerTest, ChecksSizesBeforeTrustingThem) {
  // Builds the 8 trailer bytes: the size with its lowest byte first, then the marker.
  const auto trailer = [](std::uint32_t size, const char* marker) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                    static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
    bytes.insert(bytes.end(), marker, marker + 4);
    return bytes;
  };
  EXPECT_EQ(ReadSignatureTrailer(trailer(72, "TVS2"), 100), 72u);
  // 100 bytes less the 8-byte trailer and 86 of signature leave 6: one installer byte, one version
  // byte and the 4-byte version size. With 87, 5 are left, which is one too few.
  EXPECT_EQ(ReadSignatureTrailer(trailer(86, "TVS2"), 100), 86u);  // one installer byte, a one-byte version
  EXPECT_FALSE(ReadSignatureTrailer(trailer(87, "TVS2"), 100));     // no room for both
  EXPECT_FALSE(ReadSignatureTrailer(trailer(72, "TVSG"), 100));     // the earlier form, unversioned
  EXPECT_FALSE(ReadSignatureTrailer(trailer(0, "TVS2"), 100));
  // The package size is set to 2^40 so that there is room for the signature and the upper limit
  // has to refuse it.
  EXPECT_FALSE(ReadSignatureTrailer(trailer(0xFFFFFFFF, "TVS2"), 1ull << 40));
  // Four bytes are fewer than the trailer itself.
  EXPECT_FALSE(ReadSignatureTrailer(std::vector<std::uint8_t>(4, 0), 4));

  // Builds the end of a signed part. The size is passed separately from the text so that it can be
  // made to lie.
  const auto versioned = [](const std::string& text, std::uint32_t size) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(size >> shift));
    return bytes;
  };
  // The size 3 picks "2.1" from the end, and the "x" before it stands for the installer.
  EXPECT_EQ(ReadVersionTrailer(versioned("x2.1", 3), 100), "2.1");
  // 3 version bytes and the 4-byte size use up all 7 bytes.
  EXPECT_FALSE(ReadVersionTrailer(versioned("2.1", 3), 7));   // no installer byte before it
  // A signed part of 100 bytes would have room for 5, but the span holds 4 bytes before the size
  // field; reading 5 would start before it.
  EXPECT_FALSE(ReadVersionTrailer(versioned("x2.1", 5), 100));  // longer than the bytes held
  EXPECT_FALSE(ReadVersionTrailer(versioned("x", 0), 100));
  // One byte over the limit of 64.
  EXPECT_FALSE(ReadVersionTrailer(versioned(std::string(65, '1'), 65), 1000));
  EXPECT_FALSE(ReadVersionTrailer(versioned("x2.a", 3), 100));  // no version
  // Adding the 4 bytes of the size field to this value in 32 bits would wrap around to 3 and seem
  // to fit.
  EXPECT_FALSE(ReadVersionTrailer(versioned("x", 0xFFFFFFFF), 1ull << 40));
}

}  // namespace
}  // namespace renovo
