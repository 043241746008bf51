// The update program against real peers on loopback: the check thread posting its outcome to a
// window; a whole run of the program leaving no copy of itself; and a whole update: offer,
// download through a proxy demanding Basic authentication, a fake main program asked to close,
// the uninstaller (or none) and the verified installer run; plain http, floods and older packages
// refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "child_process.h"
#include "online/adapter_address.h"
#include "package_download.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/instance_channel.h"
#include "platform/process.h"
#include "platform/window.h"
#include "test_servers.h"
#include "test_support.h"
#include "startup.h"
#include "update_settings.h"
#include "update_steps.h"
#include "version_check.h"

namespace renovo {
namespace {

using testing_support::ReadString;
using testing_support::ShellQuote;
using testing_support::WaitFor;
using testing_support::TempDir;
using testing_support::WriteString;
namespace fs = std::filesystem;

class OnlineServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!online_testing::HaveServerPrograms()) GTEST_SKIP() << "python3, openssl or pure-ftpd missing";
    // The private temporary folder (and with it the single-instance socket) of this test alone.
    fs::create_directory(folder_ / "run");
    ::chmod((folder_ / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    certificate_ = online_testing::MakeCertificate(folder_.Path());
    service_ = std::make_unique<online_testing::ServiceServer>(folder_ / "service", &certificate_);
    transfer_.caFile = certificate_.certificate.string();
    options_.version = "1.0.0.0";
    options_.productId = "13";
    options_.mainWindow = 77;
  }

  TempDir folder_;
  online_testing::Certificate certificate_;
  std::unique_ptr<online_testing::ServiceServer> service_;
  online::TransferOptions transfer_;
  StartOptions options_;
  LanguageTexts texts_ = LanguageTexts::Read("[Strings]\nTfrmLanguage.MSG_INTERNETERROR=offline\n");
};

TEST_F(OnlineServicesTest, TheCheckThreadPostsEachOutcomeToTheWindow) {
  std::vector<std::pair<WPARAM, LPARAM>> received;
  const HWND window = platform::CreateMessageWindow([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CHECK_RESULT) received.emplace_back(wParam, lParam);
    return 0;
  });
  const auto check = [&](const std::string& serviceUrl) {
    received.clear();
    VersionCheckThread thread(window, options_, serviceUrl, transfer_, texts_);
    const bool posted = WaitFor([&] {
      platform::WaitMessage(std::chrono::milliseconds(50));
      platform::ProcessPendingMessages();
      return !received.empty();
    }, std::chrono::seconds(30));
    EXPECT_TRUE(posted);
    return std::make_pair(posted ? received.front() : std::pair<WPARAM, LPARAM>{9, 9}, thread.Result());
  };

  service_->Answer("/updateonline/index.php", 200,
                   "<r><STATE>1</STATE><VERSION>2.0</VERSION><DOWNLOAD>https://x/p.pkg</DOWNLOAD></r>");
  auto [message, result] = check(service_->Url(""));
  EXPECT_EQ(message, (std::pair<WPARAM, LPARAM>{0, 0}));
  EXPECT_EQ(result.answer.version, "2.0");
  service_->Answer("/updateonline/index.php", 200, "<r><STATE>0</STATE></r>");
  EXPECT_EQ(check(service_->Url("")).first, (std::pair<WPARAM, LPARAM>{1, 1}));
  service_->Answer("/updateonline/index.php", 200, "<r><STATE>-1</STATE></r>");
  EXPECT_EQ(check(service_->Url("")).first, (std::pair<WPARAM, LPARAM>{1, 0}));
  std::tie(message, result) = check("https://127.0.0.1:1");
  EXPECT_EQ(message, (std::pair<WPARAM, LPARAM>{0, 2}));
  EXPECT_EQ(result.errorDetail, "offline");
  platform::DestroyWindow(window);
}

// Processes running a program file from folder (the update program's copies).
std::vector<pid_t> ProgramsRunningFrom(const fs::path& folder) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (!error && exe.parent_path() == folder) found.push_back(std::stoi(name));
  }
  return found;
}

// The first run copies the program into the private folder and ends; the copy finds nothing new
// and, with -D, ends quietly. Neither that copy nor one an earlier run left stays behind.
TEST_F(OnlineServicesTest, ARunLeavesNoCopyBehind) {
  service_->Answer("/updateonline/index.php", 200, "<r><STATE>0</STATE></r>");
  fs::create_directories(folder_ / "config/tavrino");
  WriteString(folder_ / "config/tavrino/Online",
              "UpdateService=" + service_->Url("") + "\nCaFile=" + certificate_.certificate.string() + "\n");
  const fs::path privateFolder = platform::PrivateTempDir();
  WriteString(privateFolder / "QVUpdate-left0by0old", "a copy an earlier version left");
  const std::string command = "env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY QT_QPA_PLATFORM=offscreen " +
                              ShellQuote((platform::ProgramDir() / "renovo").string()) + " -V 1.0.0.0 -U /nowhere/unins000" +
                              " -P 13 -H 7 -ID " + std::to_string(::getpid()) + " -D 1";
  ASSERT_EQ(testing_support::RunCommand(command), 0);
  // The copy holds the instance lock while it runs.
  const auto copyEnded = [&] {
    platform::UniqueFd lock(::open((privateFolder / "QVUpdate.lock").c_str(), O_RDWR | O_CLOEXEC));
    return lock.Valid() && ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0 && ProgramsRunningFrom(privateFolder).empty();
  };
  const bool ended = WaitFor(copyEnded, std::chrono::seconds(30));
  for (const pid_t left : ProgramsRunningFrom(privateFolder)) ::kill(left, SIGKILL);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(UpdateSettings("13").LastUpdate());  // the copy did ask the service
  ASSERT_EQ(service_->Requests().size(), 1u);
  for (const auto& entry : fs::directory_iterator(privateFolder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(kCopyPrefix)) << entry.path();
  }
}

// A whole update as the wizard runs it, with scripts for the installer and the uninstaller that
// leave markers.
class UpdateEndToEndTest : public OnlineServicesTest {
 protected:
  void SetUp() override {
    OnlineServicesTest::SetUp();
    if (IsSkipped()) return;
    release_ = online_testing::MakeKeyPair(folder_.Path(), "release");
    other_ = online_testing::MakeKeyPair(folder_.Path(), "other");
    WriteString(folder_ / "installer", "#!/bin/sh\necho \"$#\" > " + ShellQuote((folder_ / "installed").string()) + "\n");
    WriteString(folder_ / "uninstaller", "#!/bin/sh\necho \"$@\" > " + ShellQuote((folder_ / "uninstalled").string()) + "\n");
    fs::permissions(folder_ / "uninstaller", fs::perms::owner_all);
    online_testing::MakeSignedPackage(folder_ / "installer", release_, folder_ / "good.pkg", "2.0");
    online_testing::MakeSignedPackage(folder_ / "installer", other_, folder_ / "other.pkg", "2.0");
    online_testing::MakeSignedPackage(folder_ / "installer", release_, folder_ / "older.pkg", "1.9.9");
    std::string flipped = ReadString(folder_ / "good.pkg");
    flipped[20] ^= 1;
    WriteString(folder_ / "flipped.pkg", flipped);
    for (const char* name : {"good.pkg", "other.pkg", "flipped.pkg", "older.pkg"}) {
      service_->AnswerFile(std::string("/") + name, folder_ / name);
    }
    fs::create_directory(folder_ / "downloads");
    options_.uninstaller = (folder_ / "uninstaller").string();
  }

  // What openssl dgst -verify says of a package's signed part and signature.
  bool OpensslVerifies(const fs::path& package) {
    const std::string bytes = ReadString(package);
    const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 8);
    const std::size_t size = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::size_t{tail[3]} << 24);
    WriteString(folder_ / "part", bytes.substr(0, bytes.size() - 8 - size));
    WriteString(folder_ / "part.sig", bytes.substr(bytes.size() - 8 - size, size));
    return testing_support::RunCommand("openssl dgst -sha256 -verify " + ShellQuote(release_.publicKey.string()) +
                                       " -signature " + ShellQuote((folder_ / "part.sig").string()) + " " +
                                       ShellQuote((folder_ / "part").string()) + " >/dev/null 2>&1") == 0;
  }

  online_testing::KeyPair release_, other_;
};

TEST_F(UpdateEndToEndTest, DownloadsThroughTheProxyClosesTheMainProgramAndInstalls) {
  const PublicKey key = PublicKey::FromPem(ReadString(release_.publicKey));
  online_testing::ProxyServer proxy(folder_ / "proxy", "proxyuser", "proxy secret");
  ConnectionSettings settings;
  settings.linkStyle = LinkStyle::Custom;
  settings.proxyAddress = "127.0.0.1";
  settings.proxyPort = std::to_string(proxy.Port());
  settings.usePassword = true;
  settings.proxyUser = "proxyuser";
  settings.proxyPassword = "proxy secret";

  // The offer names the package; the download goes through the proxy and is verified as it comes.
  service_->Answer("/updateonline/index.php", 200,
                   "<r><STATE>1</STATE><VERSION>2.0</VERSION><DOWNLOAD>" + service_->Url("/good.pkg") + "</DOWNLOAD></r>");
  const CheckResult offer = RunVersionCheck(options_, service_->Url(""), transfer_, texts_, [] { return std::string("00-11-22-33-44-55"); });
  ASSERT_EQ(offer.outcome, CheckOutcome::NewVersion);
  const std::string url = offer.answer.download;
  const fs::path package =
      DownloadPackage(url, folder_ / "downloads", key, offer.answer.version, DownloadOptions(settings, url, transfer_), {}, nullptr);
  EXPECT_EQ(package, folder_ / "downloads/good.pkg");
  EXPECT_TRUE(OpensslVerifies(package));
  const auto log = proxy.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("\"authorised\": true"), std::string::npos);

  // A main program that ignores the close request gives the retry: nothing is run.
  const pid_t stays = platform::StartProgram("/bin/sleep", {"60"});
  EXPECT_FALSE(CloseMainProgram(StartOptions{options_.version, options_.uninstaller, "13", "", 1, 77, stays}));
  ::kill(stays, SIGKILL);
  platform::WaitForChild(stays);

  // One that listens on its single-instance channel and ends on the close request.
  const pid_t main = platform::StartProgram("/bin/sleep", {"60"});
  platform::InstanceServer channel;
  std::thread receiver([&] {
    channel.ServeOne(std::chrono::seconds(30), [&](const platform::InstanceRequest& request) {
      if (request.kind != platform::InstanceRequest::Kind::Close || request.text != "77") return false;
      ::kill(main, SIGTERM);
      return true;
    });
  });
  options_.mainProcess = main;
  EXPECT_TRUE(CloseMainProgram(options_));
  receiver.join();
  platform::WaitForChild(main);

  // The uninstaller runs with its two options and is waited for, then the verified installer.
  const auto installed = [&] {
    const bool found = WaitFor([&] { return ReadString(folder_ / "installed") == "0\n"; }, std::chrono::seconds(30));
    fs::remove(folder_ / "installed");
    return found;
  };
  int uninstallFailures = 0;
  ASSERT_TRUE(UninstallAndInstall(options_.uninstaller, package, key, "2.0", [&] { ++uninstallFailures; }));
  EXPECT_EQ(ReadString(folder_ / "uninstalled"), "/SILENT /VERYSILENT\n");
  EXPECT_EQ(uninstallFailures, 0);
  EXPECT_TRUE(installed());
  // The uninstaller named does not exist (as on this platform): reported, and the installer runs.
  ASSERT_TRUE(UninstallAndInstall(folder_ / "unins000.exe", package, key, "2.0", [&] { ++uninstallFailures; }));
  EXPECT_EQ(uninstallFailures, 1);
  EXPECT_TRUE(installed());
}

TEST_F(UpdateEndToEndTest, BadPackagesRunNothing) {
  const PublicKey key = PublicKey::FromPem(ReadString(release_.publicKey));
  WriteString(folder_ / "downloads/flipped.pkg", "the file that was there");
  for (const char* name : {"flipped.pkg", "other.pkg", "older.pkg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpensslVerifies(folder_ / name), name == std::string("older.pkg"));
    EXPECT_THROW(DownloadPackage(service_->Url(std::string("/") + name), folder_ / "downloads", key, "2.0", transfer_, {}, nullptr),
                 PackageError);
    EXPECT_FALSE(StartInstaller(folder_ / name, key, "2.0"));
  }
  EXPECT_EQ(ReadString(folder_ / "downloads/flipped.pkg"), "the file that was there");
  EXPECT_FALSE(fs::exists(folder_ / "downloads/other.pkg"));
  EXPECT_FALSE(fs::exists(folder_ / "downloads/older.pkg"));
  // Give a wrongly started installer time to leave its marker; none may appear.
  EXPECT_FALSE(WaitFor([&] { return fs::exists(folder_ / "installed"); }, std::chrono::seconds(1)));
  EXPECT_FALSE(fs::exists(folder_ / "uninstalled"));
}

// An offer of an http:// package, or a service that redirects the check to plain http: nothing
// reaches the plain server.
TEST_F(UpdateEndToEndTest, NothingGoesOverPlainHttp) {
  const PublicKey key = PublicKey::FromPem(ReadString(release_.publicKey));
  online_testing::ServiceServer plain(folder_ / "plain", nullptr);
  plain.AnswerFile("/good.pkg", folder_ / "good.pkg");
  plain.Answer("/updateonline/index.php", 200,
               "<r><STATE>1</STATE><VERSION>2.0</VERSION><DOWNLOAD>" + plain.Url("/good.pkg") + "</DOWNLOAD></r>");
  service_->Answer("/updateonline/index.php", 200,
                   "<r><STATE>1</STATE><VERSION>2.0</VERSION><DOWNLOAD>" + plain.Url("/good.pkg") + "</DOWNLOAD></r>");
  const auto adapter = [] { return std::string("00-11-22-33-44-55"); };
  const CheckResult offer = RunVersionCheck(options_, service_->Url(""), transfer_, texts_, adapter);
  ASSERT_EQ(offer.outcome, CheckOutcome::NewVersion);
  EXPECT_THROW(DownloadPackage(offer.answer.download, folder_ / "downloads", key, offer.answer.version, transfer_, {}, nullptr),
               online::TransferError);
  EXPECT_TRUE(fs::is_empty(folder_ / "downloads"));

  service_->Answer("/updateonline/index.php", 307, "", plain.Url("/updateonline/index.php"));
  const CheckResult redirected = RunVersionCheck(options_, service_->Url(""), transfer_, texts_, adapter);
  EXPECT_EQ(redirected.outcome, CheckOutcome::Failed);
  EXPECT_EQ(redirected.errorDetail, "offline");
  EXPECT_TRUE(plain.Requests().empty());
}

// A download of 10 GB is refused early, by the package limit or by the folder's free space, and
// leaves nothing in the folder.
class FloodTest : public UpdateEndToEndTest {
 protected:
  static constexpr long long kTenGigabytes = 10LL << 30;

  // Downloads path into folder; returns the error's kind and message, and the most bytes the
  // transfer reported received.
  std::tuple<std::optional<online::TransferError::Kind>, std::string, std::uint64_t> Download(const std::string& path,
                                                                                             const fs::path& folder,
                                                                                             std::uint64_t mostBytes) {
    online::TransferOptions options = transfer_;
    options.mostBodyBytes = mostBytes;
    options.stallTimeout = std::chrono::seconds(20);
    std::uint64_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    std::tuple<std::optional<online::TransferError::Kind>, std::string, std::uint64_t> result;
    try {
      DownloadPackage(service_->Url(path), folder, PublicKey::FromPem(ReadString(release_.publicKey)), "2.0", options,
                      [&](std::uint64_t done, std::uint64_t) { received = std::max(received, done); }, nullptr);
    } catch (const online::TransferError& error) {
      std::get<0>(result) = error.GetKind();
      std::get<1>(result) = error.what();
    }
    std::get<2>(result) = received;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << path;
    EXPECT_TRUE(fs::is_empty(folder)) << path;
    return result;
  }
};

TEST_F(FloodTest, APackageOverTheLimitIsRefused) {
  service_->AnswerStream("/announced.pkg", kTenGigabytes, kTenGigabytes);
  service_->AnswerStream("/unannounced.pkg", kTenGigabytes);
  // Announced: refused before the body, whatever limit below the package limit is in force.
  const auto [announcedKind, announcedMessage, announcedBytes] = Download("/announced.pkg", folder_ / "downloads", 0);
  EXPECT_EQ(announcedKind, online::TransferError::Kind::TooLarge) << announcedMessage;
  EXPECT_EQ(announcedBytes, 0u);
  // Unannounced: refused as it passes the limit (a small one here, so the test stays quick).
  const auto [floodKind, floodMessage, floodBytes] = Download("/unannounced.pkg", folder_ / "downloads", 4 << 20);
  EXPECT_EQ(floodKind, online::TransferError::Kind::TooLarge) << floodMessage;
  EXPECT_LE(floodBytes, (4u << 20) + (1u << 20));
}

TEST_F(FloodTest, AFullFolderSaysDiskFull) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root: the disk-full cases are skipped";
  const fs::path small = folder_ / "small";
  fs::create_directory(small);
  if (testing_support::RunCommand("mount -t tmpfs -o size=16m tmpfs " + ShellQuote(small.string()) + " 2>/dev/null") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted here: the disk-full cases are skipped";
  }
  struct Unmount {
    fs::path folder;
    ~Unmount() { testing_support::RunCommand("umount " + ShellQuote(folder.string())); }
  } unmount{small};
  service_->AnswerStream("/announced.pkg", 64 << 20, 64 << 20);
  service_->AnswerStream("/unannounced.pkg", kTenGigabytes);
  const auto [announcedKind, announcedMessage, announcedBytes] = Download("/announced.pkg", small, 0);
  EXPECT_EQ(announcedKind, online::TransferError::Kind::LocalFile);
  EXPECT_NE(announcedMessage.find("disk full"), std::string::npos) << announcedMessage;
  EXPECT_LE(announcedBytes, 2u << 20);  // refused at the first bytes, before they were kept
  const auto [floodKind, floodMessage, floodBytes] = Download("/unannounced.pkg", small, 0);
  EXPECT_EQ(floodKind, online::TransferError::Kind::LocalFile);
  EXPECT_NE(floodMessage.find("disk full"), std::string::npos) << floodMessage;
  EXPECT_LE(floodBytes, 20u << 20);
}

}  // namespace
}  // namespace renovo
