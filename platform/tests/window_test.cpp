/*
 * Exercises message windows through their two delivery paths: SendMessage runs the procedure at
 * once and returns its result, while PostMessage queues for the thread that created the window,
 * whose loop calls the procedure later. Destroyed windows, ended threads and unknown handles must
 * refuse or drop messages.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
using namespace platform;

TEST(Window, SendMessageCallsTheProcedureAtOnce) {
  std::vector<UINT> seen;
  HWND window = CreateMessageWindow([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    seen.push_back(message);
    return static_cast<LRESULT>(wParam) + lParam;
  });
  EXPECT_EQ(SendMessage(window, WM_USER + 1, 2, 3), 5);
  // Creating the window sent nothing to the procedure, so this is the sole message seen.
  EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 1});
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(window));
}

TEST(Window, PostedMessagesArriveInOrderOnTheOwnersLoop) {
  std::vector<WPARAM> received;
  std::thread::id dispatchThread;
  HWND window = CreateMessageWindow([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    dispatchThread = std::this_thread::get_id();
    received.push_back(wParam);
    // 999 is the last value posted, so the loop ends after the full series and returns 7.
    if (wParam == 999) PostQuitMessage(7);
    (void)message;
    return 0;
  });
  std::thread poster([window] {
    for (WPARAM i = 0; i < 1000; ++i) ASSERT_TRUE(PostMessage(window, WM_USER, i, 0));
  });
  EXPECT_EQ(RunMessageLoop(), 7);
  poster.join();
  ASSERT_EQ(received.size(), 1000u);
  for (WPARAM i = 0; i < 1000; ++i) EXPECT_EQ(received[i], i);
  EXPECT_EQ(dispatchThread, std::this_thread::get_id());
  DestroyWindow(window);
}

TEST(Window, MessagesForADestroyedWindowAreDropped) {
  int delivered = 0;
  HWND window = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++delivered; });
  // The join makes sure the message is already queued when the window is destroyed.
  std::thread([window] { PostMessage(window, WM_USER, 0, 0); }).join();
  DestroyWindow(window);
  EXPECT_TRUE(ProcessPendingMessages());
  EXPECT_EQ(delivered, 0);
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
  EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x12345678), WM_USER, 0, 0));
  EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
}

TEST(Window, PostsToAWindowWhoseThreadEndedFail) {
  HWND window = nullptr;
  std::thread([&] { window = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }); }).join();
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
  DestroyWindow(window);
}

TEST(Window, WakeHandlerHearsEveryPost) {
  int wakes = 0;
  SetQueueWakeHandler([&] { ++wakes; });
  HWND window = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  PostMessage(window, WM_USER, 0, 0);
  PostMessage(window, WM_USER, 0, 0);
  // The handler refers to the local wakes, so it must be removed before this test returns.
  SetQueueWakeHandler({});
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(ProcessPendingMessages());
  // With the queue drained and no time to wait, false means that nothing is pending.
  EXPECT_FALSE(WaitMessage(std::chrono::milliseconds(0)));
  DestroyWindow(window);
}

}  // namespace
