// The update program against real peers on loopback: the check thread posting its outcome to a
// window, and a whole update: offer, download through a proxy demanding Basic authentication, a
// fake main program asked to close, the uninstaller and the verified installer run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <thread>

#include "child_process.h"
#include "online/adapter_address.h"
#include "package_download.h"
#include "platform/instance_channel.h"
#include "platform/process.h"
#include "platform/window.h"
#include "test_servers.h"
#include "test_support.h"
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
    online_testing::MakeSignedPackage(folder_ / "installer", release_, folder_ / "good.pkg");
    online_testing::MakeSignedPackage(folder_ / "installer", other_, folder_ / "other.pkg");
    std::string flipped = ReadString(folder_ / "good.pkg");
    flipped[20] ^= 1;
    WriteString(folder_ / "flipped.pkg", flipped);
    for (const char* name : {"good.pkg", "other.pkg", "flipped.pkg"}) service_->AnswerFile(std::string("/") + name, folder_ / name);
    fs::create_directory(folder_ / "downloads");
    options_.uninstaller = (folder_ / "uninstaller").string();
  }

  // What openssl dgst -verify says of a package's installer and signature.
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
  const fs::path package = DownloadPackage(url, folder_ / "downloads", key, DownloadOptions(settings, url, transfer_), {}, nullptr);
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

  ASSERT_TRUE(RunUninstaller(options_.uninstaller));
  EXPECT_EQ(ReadString(folder_ / "uninstalled"), "/SILENT /VERYSILENT\n");
  ASSERT_TRUE(StartInstaller(package, key));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_ / "installed") && ReadString(folder_ / "installed") == "0\n"; }, std::chrono::seconds(30)));
}

TEST_F(UpdateEndToEndTest, BadPackagesRunNothing) {
  const PublicKey key = PublicKey::FromPem(ReadString(release_.publicKey));
  WriteString(folder_ / "downloads/flipped.pkg", "the file that was there");
  for (const char* name : {"flipped.pkg", "other.pkg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpensslVerifies(folder_ / name));
    EXPECT_THROW(DownloadPackage(service_->Url(std::string("/") + name), folder_ / "downloads", key, transfer_, {}, nullptr),
                 PackageError);
    EXPECT_FALSE(StartInstaller(folder_ / name, key));
  }
  EXPECT_EQ(ReadString(folder_ / "downloads/flipped.pkg"), "the file that was there");
  EXPECT_FALSE(fs::exists(folder_ / "downloads/other.pkg"));
  // Give a wrongly started installer time to leave its marker; none may appear.
  EXPECT_FALSE(WaitFor([&] { return fs::exists(folder_ / "installed"); }, std::chrono::seconds(1)));
  EXPECT_FALSE(fs::exists(folder_ / "uninstalled"));
}

}  // namespace
}  // namespace renovo
