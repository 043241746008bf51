// The version check against a loopback update service: a newer version starts the update
// program (a script that records its arguments) with the update program's command line; nothing
// new, a failed request and a broken answer are told to the user and start nothing; a second
// start while a check runs does nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "child_process.h"
#include "test_servers.h"
#include "test_support.h"
#include "version_checker.h"

namespace novasta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadString;
using testing_support::ShellQuote;
using testing_support::WaitFor;
using testing_support::WriteString;

struct Told {
  Notice notice;
  std::string detail;
};

class VersionCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!online_testing::HaveServerPrograms()) GTEST_SKIP() << "python3, openssl or pure-ftpd missing";
    certificate_ = online_testing::MakeCertificate(folder_.Path());
    service_ = std::make_unique<online_testing::ServiceServer>(folder_ / "service", &certificate_);
    // The update program: writes one argument a line, then a marker that it has finished.
    WriteString(folder_ / "renovo", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + ShellQuote(Recorded().string()) +
                                        ".part && mv " + ShellQuote(Recorded().string()) + ".part " +
                                        ShellQuote(Recorded().string()) + "\n");
    fs::permissions(folder_ / "renovo", fs::perms::owner_all);
    options_.version = "1.0.0.0";
    options_.uninstaller = "/opt/tavrino dir/unins000.exe";
    options_.productId = "13";
    options_.mainWindow = 77;
    options_.mainProcess = 4242;
  }

  fs::path Recorded() const { return folder_ / "arguments"; }

  std::unique_ptr<VersionChecker> MakeChecker(const std::string& serviceUrl) {
    online::TransferOptions transfer;
    transfer.caFile = certificate_.certificate.string();
    return std::make_unique<VersionChecker>(CheckerServices{
        serviceUrl, transfer, [] { return std::string("00-11-22-33-44-55"); }, folder_ / "renovo",
        [this](Notice notice, const std::string& detail) { told_.push_back({notice, detail}); }});
  }

  // Serves the thread's messages until the check has been handled.
  bool Handled(const VersionChecker& checker) {
    return WaitFor(
        [&] {
          platform::WaitMessage(50ms);
          platform::ProcessPendingMessages();
          return !checker.Running();
        },
        30s);
  }

  testing_support::TempDir folder_;
  online_testing::Certificate certificate_;
  std::unique_ptr<online_testing::ServiceServer> service_;
  renovo::StartOptions options_;
  std::vector<Told> told_;
};

TEST_F(VersionCheckerTest, ANewerVersionStartsTheUpdateProgramWithItsCommandLine) {
  service_->Answer("/updateonline/index.php", 200,
                   "<r><STATE>1</STATE><VERSION>2.0</VERSION><DOWNLOAD>https://x/p.pkg</DOWNLOAD></r>");
  const auto checker = MakeChecker(service_->Url(""));
  options_.language = 3;
  ASSERT_TRUE(checker->Start(options_));
  // A second click while the check runs does nothing.
  EXPECT_FALSE(checker->Start(options_));
  ASSERT_TRUE(Handled(*checker));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Recorded()); }, 10s));
  EXPECT_EQ(ReadString(Recorded()),
            "-V\n1.0.0.0\n-U\n/opt/tavrino dir/unins000.exe\n-P\n13\n-M\n\n-H\n77\n-ID\n4242\n-L\n3\n");
  EXPECT_TRUE(told_.empty());

  // The service was asked in the update program's request form.
  const auto requests = service_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /updateonline/index.php HTTP/1.0");
  EXPECT_EQ(requests[0].body, "productId=13&versionId=1.0.0.0&macAddress=00-11-22-33-44-55&userType=1&email=&lang=3");

  // With the update program gone, the offer is told as a failure.
  fs::remove(folder_ / "renovo");
  ASSERT_TRUE(checker->Start(options_));
  ASSERT_TRUE(Handled(*checker));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].notice, Notice::StartFailed);
}

TEST_F(VersionCheckerTest, NothingNewAndFailuresAreToldAndStartNothing) {
  struct Case {
    const char* name;
    int status;
    std::string answer;
    bool reachable;
    Notice notice;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"up to date", 200, "<r><STATE>0</STATE></r>", true, Notice::NothingNew, ""},
      {"nothing offered", 200, "<r><STATE>-1</STATE><INFO>See you soon</INFO></r>", true, Notice::NothingNew,
       "See you soon"},
      {"an offer without a download", 200, "<r><STATE>1</STATE><VERSION>2.0</VERSION></r>", true, Notice::NothingNew, ""},
      {"a server error", 500, "oops", true, Notice::CheckFailed, ""},
      {"no server", 200, "", false, Notice::CheckFailed, ""},
      {"broken XML", 200, "<r><STATE>1</STA", true, Notice::CheckFailed, ""},
      {"STATE no number", 200, "<r><STATE>x</STATE></r>", true, Notice::CheckFailed, ""},
      {"no XML at all", 200, "an answer that is no XML", true, Notice::CheckFailed, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    told_.clear();
    service_->Answer("/updateonline/index.php", test.status, test.answer);
    const auto checker = MakeChecker(test.reachable ? service_->Url("") : "https://127.0.0.1:1");
    ASSERT_TRUE(checker->Start(options_));
    ASSERT_TRUE(Handled(*checker));
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0].notice, test.notice);
    EXPECT_EQ(told_[0].detail, test.detail);
  }
  // With minimum days, nothing new is not told; a failure still is.
  told_.clear();
  options_.minimumDays = 5;
  service_->Answer("/updateonline/index.php", 200, "<r><STATE>0</STATE></r>");
  const auto checker = MakeChecker(service_->Url(""));
  ASSERT_TRUE(checker->Start(options_));
  ASSERT_TRUE(Handled(*checker));
  EXPECT_TRUE(told_.empty());
  EXPECT_FALSE(fs::exists(Recorded()));
}

TEST_F(VersionCheckerTest, ACheckStillRunningIsCancelledWhenTheCheckerGoes) {
  // A service that takes the connection and never answers.
  const fs::path portFile = folder_ / "port";
  testing_support::ChildProcess::Options options;
  options.standardOutput = portFile;
  testing_support::ChildProcess silent({"python3", "-c",
                                        "import socket,time\n"
                                        "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen()\n"
                                        "print(s.getsockname()[1], flush=True)\n"
                                        "c=s.accept(); print('accepted', flush=True); time.sleep(120)\n"},
                                       options);
  std::string port;
  ASSERT_TRUE(WaitFor([&] { return fs::exists(portFile) && (port = ReadString(portFile)).find('\n') != std::string::npos; }, 30s));
  port.pop_back();
  auto checker = MakeChecker("https://127.0.0.1:" + port);
  ASSERT_TRUE(checker->Start(options_));
  ASSERT_TRUE(WaitFor([&] { return ReadString(portFile).find("accepted") != std::string::npos; }, 30s));
  const auto start = std::chrono::steady_clock::now();
  checker.reset();
  // Without the cancel it would wait for the check's whole time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, renovo::kCheckTotalTimeout / 3);
  EXPECT_TRUE(told_.empty());
}

}  // namespace
}  // namespace novasta
