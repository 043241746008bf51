/*
 * Checks how a second start of the program passes its document to the copy already running. One
 * copy holds the claim on a folder and a socket; a later one fails to take it and sends its joined
 * arguments through HandOver, which the holder's server gives to a handler. Open requests are
 * checked and then wait in a queue until the window is ready, while close requests become a window
 * message. HandOver needs somebody serving at the same time, so the tests run the server in a
 * thread and join it before they look at the results.
 */
#include "single_instance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "test_support.h"

namespace tvr {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

TEST(SingleInstanceTest, JoinsArgumentsAndMakesPathsAbsolute) {
  // A path with spaces that was split into several arguments is put together again with single
  // spaces.
  EXPECT_EQ(JoinArguments({"/photos/my", "trip.tvp"}, "/home/u"), "/photos/my trip.tvp");
  // A relative path is placed under the given folder, and the space at its end is dropped.
  EXPECT_EQ(JoinArguments({"my", "trip.tvp "}, "/home/u"), "/home/u/my trip.tvp");
  EXPECT_EQ(JoinArguments({"../a.tvp"}, "/home/u/x"), "/home/u/a.tvp");
  EXPECT_EQ(JoinArguments({}, "/home/u"), "");
  // Nothing but blanks counts as no document; it must not turn into the folder itself.
  EXPECT_EQ(JoinArguments({" ", ""}, "/home/u"), "");
}

struct InstanceFixture : ::testing::Test {
  testing_support::TempDir dir;
  // Built from dir, so it has to be declared after it.
  std::filesystem::path socket = dir.Path() / "i.sock";
};

TEST_F(InstanceFixture, SecondClaimLosesAndHandsOver) {
  // The claim lasts as long as this object, so it must stay alive while the second one is tried.
  auto first = InstanceClaim::Take(dir.Path(), socket);
  ASSERT_TRUE(first);
  EXPECT_FALSE(InstanceClaim::Take(dir.Path(), socket));

  std::string received;
  std::thread server([&] {
    first->Server().ServeOne(5s, [&](const platform::InstanceRequest& request) {
      received = request.text;
      return true;
    });
  });
  EXPECT_TRUE(HandOver("/p/my trip.tvp", socket, 5s));
  // The join comes before the read of received, which the server thread writes.
  server.join();
  EXPECT_EQ(received, "/p/my trip.tvp");
}

TEST_F(InstanceFixture, StaleSocketIsReplacedAndNobodyListeningFailsInTime) {
  {
    // A socket file left by a copy that ended.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket file and closing the descriptor does not remove it, so a file
    // without a listener stays behind.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  EXPECT_FALSE(HandOver("x", socket, 100ms));
  auto claim = InstanceClaim::Take(dir.Path(), socket);
  ASSERT_TRUE(claim);
  std::thread server([&] { claim->Server().ServeOne(5s, [](const platform::InstanceRequest&) { return true; }); });
  // An empty text is a valid hand-over: a start without a document.
  EXPECT_TRUE(HandOver("", socket, 5s));
  server.join();
}

TEST_F(InstanceFixture, OfTwoStartingAtOnceExactlyOneWins) {
  std::atomic<int> winners = 0;
  // Sized before the threads start, so each writes its own element and none moves. The winner's
  // claim is also kept until the count is read; dropped early, it could let the other one win as
  // well.
  std::vector<std::optional<InstanceClaim>> claims(2);
  std::vector<std::thread> starts;
  for (auto& claim : claims)
    starts.emplace_back([&] {
      claim = InstanceClaim::Take(dir.Path(), socket);
      if (claim) ++winners;
    });
  for (auto& start : starts) start.join();
  EXPECT_EQ(winners, 1);
}

TEST(OpenRequestQueueTest, HeldUntilReadyThenInOrder) {
  OpenRequestQueue queue;
  std::vector<std::string> opened;
  const OpenRequestQueue::Opener opener = [&](const std::string& text) { opened.push_back(text); };
  queue.Push("/a.tvp");  // before the window exists
  // Having an opener is not enough; the text waits until the queue is ready.
  queue.Push("", opener);
  EXPECT_TRUE(opened.empty());
  queue.SetReady(true, opener);
  EXPECT_THAT(opened, ElementsAre("/a.tvp", ""));
  queue.SetReady(false, opener);  // a modal dialog or an export job
  queue.Push("/b.tvp", opener);
  EXPECT_EQ(queue.Waiting(), 1u);
  queue.SetReady(true, opener);
  EXPECT_THAT(opened, ElementsAre("/a.tvp", "", "/b.tvp"));
  queue.Push("/c.tvp", opener);
  EXPECT_THAT(opened, ElementsAre("/a.tvp", "", "/b.tvp", "/c.tvp"));
}

TEST(OpenRequestQueueTest, OpenerThatTurnsBusyStopsTheRest) {
  OpenRequestQueue queue;
  std::vector<std::string> opened;
  OpenRequestQueue::Opener opener;
  opener = [&](const std::string& text) {
    opened.push_back(text);
    // Called from inside the SetReady that is emptying the queue, which therefore has to look at
    // its state again after each opened text.
    queue.SetReady(false, opener);  // the open shows a modal box
  };
  queue.Push("/a.tvp");
  queue.Push("/b.tvp");
  queue.SetReady(true, opener);
  EXPECT_THAT(opened, ElementsAre("/a.tvp"));
  EXPECT_EQ(queue.Waiting(), 1u);
}

}  // namespace
}  // namespace tvr

namespace tvr {
namespace {

TEST(InstanceRequestTest, OpenRequestsMustNameAnAbsolutePath) {
  // Empty is accepted because it names no document at all.
  EXPECT_EQ(AcceptedOpenText(""), u"");
  EXPECT_EQ(AcceptedOpenText("/p/my trip.tvp"), u"/p/my trip.tvp");
  EXPECT_EQ(AcceptedOpenText("/p/\xc3\xa9t\xc3\xa9.tvp"), u"/p/\u00e9t\u00e9.tvp");
  // Refused are a relative path, a UTF-8 sequence cut short, a line break and a zero byte. The
  // length 6 is needed for the last one, as the string would otherwise end at the zero.
  for (const std::string& bad : {std::string("relative.tvp"), std::string("/p/\xc3"), std::string("/p/a\nb"),
                                std::string("/p/a\0b", 6)})
    EXPECT_FALSE(AcceptedOpenText(bad)) << bad;
}

TEST(InstanceRequestTest, ServedIntoTheQueueOrAsClose) {
  std::vector<UINT> messages;
  HWND window = platform::CreateMessageWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    messages.push_back(message);
    return 0;
  });
  OpenRequestQueue queue;
  std::vector<std::string> opened;
  std::vector<std::u16string> logged;
  const OpenRequestQueue::Opener opener = [&](const std::string& text) { opened.push_back(text); };
  const auto log = [&](const std::u16string& line) { logged.push_back(line); };
  using Kind = platform::InstanceRequest::Kind;

  // True means accepted, not opened: the text is still waiting in the queue.
  EXPECT_TRUE(ServeInstanceRequest({Kind::Open, "/a.tvp"}, queue, opener, window, log));
  EXPECT_FALSE(ServeInstanceRequest({Kind::Open, "a.tvp"}, queue, opener, window, log));
  EXPECT_EQ(queue.Waiting(), 1u);  // the window is not ready yet
  queue.SetReady(true, opener);
  EXPECT_THAT(opened, ElementsAre("/a.tvp"));

  // A close request names its window by the handle written in decimal, and a number that does not
  // match is refused.
  EXPECT_FALSE(ServeInstanceRequest({Kind::Close, "12345"}, queue, opener, window, log));
  EXPECT_TRUE(ServeInstanceRequest({Kind::Close, std::to_string(reinterpret_cast<std::uintptr_t>(window))}, queue,
                                   opener, window, log));
  platform::ProcessPendingMessages();
  EXPECT_THAT(messages, ElementsAre(platform::WM_CLOSE));
  // Two lines for four requests, matching the two that were refused.
  EXPECT_EQ(logged.size(), 2u);
  platform::DestroyWindow(window);
}

}  // namespace
}  // namespace tvr
