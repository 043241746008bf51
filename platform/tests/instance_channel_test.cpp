// The single-instance channel (close requests and their receiver), settings files and program
// starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <thread>

#include "platform/instance_channel.h"
#include "platform/process.h"
#include "platform/settings_file.h"
#include "test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

TEST(InstanceChannelTest, CloseRequestsReachTheReceiver) {
  TempDir folder;
  // A short path under /tmp fits into a socket address, and the process number keeps test programs
  // running at the same time apart.
  const auto socket = std::filesystem::path("/tmp") / ("tvr-test-" + std::to_string(::getpid()) + ".socket");
  InstanceServer server(socket);
  std::optional<InstanceRequest> received;
  std::thread receiver([&] {
    server.ServeOne(std::chrono::seconds(10), [&](const InstanceRequest& request) {
      received = request;
      return request.kind == InstanceRequest::Kind::Close && request.text == "77";
    });
  });
  EXPECT_TRUE(SendCloseRequest(77, std::chrono::seconds(10), socket));
  // The receiver thread writes received, so it must have ended before the value is read here.
  receiver.join();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->text, "77");
  // Nobody listening: no answer, no failure.
  EXPECT_FALSE(SendCloseRequest(77, std::chrono::milliseconds(200), folder / "none.socket"));
}

TEST(InstanceChannelTest, ASocketDeeperThanAnAddressHoldsStillWorks) {
  TempDir folder;
  // On Linux a socket address holds 108 bytes of path, so this folder name of 120 letters is too
  // long already without its parents.
  const auto deep = folder / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  const auto socket = deep / "instance.socket";
  ASSERT_GT(socket.string().size(), sizeof(sockaddr_un::sun_path));
  {
    InstanceServer server(socket);
    EXPECT_TRUE(std::filesystem::exists(socket));
    std::thread receiver([&] { server.ServeOne(std::chrono::seconds(10), [](const InstanceRequest&) { return true; }); });
    EXPECT_TRUE(SendCloseRequest(5, std::chrono::seconds(10), socket));
    receiver.join();
  }
  // The server has gone out of scope, and its socket file must have gone with it.
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(InstanceChannelTest, MalformedRequestsAreRefusedWithAReason) {
  const auto socket = std::filesystem::path("/tmp") / ("tvr-test-bad-" + std::to_string(::getpid()) + ".socket");
  InstanceServer server(socket);
  bool handled = false;
  std::string reason;
  std::thread receiver([&] {
    server.ServeOne(
        std::chrono::seconds(10), [&](const InstanceRequest&) { return handled = true; },
        [&](std::string_view why) { reason = why; });
  });
  // "abc" is no process number, so the request fails to decode on the receiving side: the handler
  // is skipped, the second callback gets the reason and the sender gets "refused".
  const auto reply = SendInstanceRequest({InstanceRequest::Kind::Close, "abc"}, std::chrono::seconds(10), socket);
  receiver.join();
  EXPECT_EQ(reply, std::optional<std::string>("refused"));
  EXPECT_FALSE(handled);
  EXPECT_EQ(reason, "malformed request");
}

TEST(InstanceChannelTest, DecodesOnlyWellFormedRequests) {
  const std::string encoded = EncodeInstanceRequest({InstanceRequest::Kind::Close, "12"});
  // The text "close\n12" is 8 bytes long, sent after a four-byte length with the lowest byte
  // first. The explicit 12 is needed because a plain C string would end at the first zero byte.
  EXPECT_EQ(encoded, std::string("\x08\x00\x00\x00" "close\n12", 12));
  // Decoding takes the text without the length in front, and a space in the path is kept.
  EXPECT_EQ(DecodeInstanceRequest("open\n/home/u/a b.tvp")->text, "/home/u/a b.tvp");
  for (const char* bad : {"close\n", "close\n-1", "close\nabc", "close\n0", "shutdown\n", ""}) {
    EXPECT_FALSE(DecodeInstanceRequest(bad)) << bad;
  }
}

TEST(SettingsFileTest, KeepsValuesInAPrivateFile) {
  TempDir folder;
  // Neither the file nor its folder exists yet. Loading still gives usable, empty settings, and
  // Save has to create both.
  auto settings = SettingsFile::Load(folder / "sub" / "13");
  EXPECT_EQ(settings.Get("LinkStyle"), "");
  settings.Set("LinkStyle", "2");
  settings.Set("SavePath", "/tmp/a=b/");
  // A line break inside a value could pass for a second setting when the file is read again. The
  // call throws, and LinkStyle must still be 2 after reloading.
  EXPECT_THROW(settings.Set("ProxyAddr", "x\nLinkStyle=0"), std::invalid_argument);
  ASSERT_TRUE(settings.Save());
  struct stat info {};
  ASSERT_EQ(::stat((folder / "sub" / "13").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto again = SettingsFile::Load(folder / "sub" / "13");
  EXPECT_EQ(again.Get("LinkStyle"), "2");
  EXPECT_EQ(again.Get("SavePath"), "/tmp/a=b/");
}

TEST(ProcessTest, StartsWithAnArgumentVectorAndWaits) {
  TempDir folder;
  // The shell takes the first argument after the script as $0, here the output file, and the rest
  // as "$@". printf repeats its format for each, so "a b" staying whole and $HOME staying
  // unexpanded show that the arguments arrive untouched.
  const pid_t child = StartProgram("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", (folder / "out").string(), "a b", "$HOME;x"});
  EXPECT_EQ(WaitForChild(child), 0);
  EXPECT_EQ(testing_support::ReadString(folder / "out"), "a b|$HOME;x|");
  EXPECT_THROW(StartProgram(folder / "missing", {}), std::system_error);
  const pid_t sleeper = StartProgram("/bin/sleep", {"5"});
  // The program sleeps for five seconds, so a wait of 100 ms runs out first.
  EXPECT_FALSE(WaitForProcessEnd(sleeper, std::chrono::milliseconds(100)));
  ::kill(sleeper, SIGTERM);
  // A killed child stays in the process table until its parent waits for it, so it is reaped
  // before the next check.
  WaitForChild(sleeper);
  EXPECT_TRUE(WaitForProcessEnd(sleeper, std::chrono::milliseconds(100)));
}

}  // namespace
}  // namespace platform
