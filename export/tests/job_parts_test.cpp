// The job's pure parts: frame counts and start frames, description lines, and the message gate
// under concurrent posts.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/export_messages.h"
#include "description_lines.h"
#include "job_timing.h"
#include "message_gate.h"

namespace {

using bildex::ElementTimes;
using bildex::PhotoTiming;
using bildex::TimingFault;

TEST(FrameCount, RoundsHalvesToEvenAndNeverGivesZero) {
  struct Case {
    int rate;
    double seconds;
    int frames;
  };
  const Case cases[] = {
      {15, 0.03, 1},  // Round(0.45) = 0 becomes 1
      {15, 2.5, 38},  // Round(37.5) = 38
      {15, 2.3, 34},  // Round(34.5) = 34
      {5, 0.1, 1},    // 0.5 rounds to 0, which becomes 1
      {15, 0.0, 1},   {30, 4.0, 120},
      {15, -1.0, -15},  // negative counts stay negative
  };
  for (const Case& c : cases) EXPECT_EQ(bildex::FrameCount(c.rate, c.seconds), c.frames) << c.rate << " fps, " << c.seconds << " s";
}

TEST(PhotoTimings, TransitionsOverlapThePreviousPhoto) {
  // Three photos: the second begins 1 s before the first ends, the third 0.5 s before the second.
  const ElementTimes times[] = {{0, 4}, {3, 8}, {7.5, 12}};
  const auto timings = bildex::PhotoTimings(times);
  ASSERT_EQ(timings.size(), 3u);
  EXPECT_DOUBLE_EQ(timings[0].transSeconds, 0);
  EXPECT_DOUBLE_EQ(timings[0].showSeconds, 3);  // until the next begins
  EXPECT_DOUBLE_EQ(timings[1].transSeconds, 1);
  EXPECT_DOUBLE_EQ(timings[1].showSeconds, 3.5);  // from 4 (the first's end) to 7.5
  EXPECT_DOUBLE_EQ(timings[2].transSeconds, 0.5);
  EXPECT_DOUBLE_EQ(timings[2].showSeconds, 4);  // from 8 to its own end
  // One photo stands its whole length.
  const ElementTimes one[] = {{2, 6.5}};
  EXPECT_DOUBLE_EQ(bildex::PhotoTimings(one)[0].showSeconds, 4.5);
}

TEST(PlanShowFrames, StartFramesAddTransitionAndStandingFrames) {
  // One photo of 4 s at 15 fps: 1, 1 + FrameCount(0) + FrameCount(4), then zeros.
  const PhotoTiming one[] = {{0, 4}};
  auto plan = bildex::PlanShowFrames(one, 15);
  ASSERT_EQ(plan.fault, TimingFault::None);
  EXPECT_EQ(plan.startFrames[0], 0);
  EXPECT_EQ(plan.startFrames[1], 1);
  EXPECT_EQ(plan.startFrames[2], 62);
  EXPECT_EQ(plan.startFrames[3], 0);
  EXPECT_EQ(plan.startFrames[201], 0);

  const PhotoTiming three[] = {{0, 3}, {1, 3.5}, {0.5, 4}};
  plan = bildex::PlanShowFrames(three, 15);
  ASSERT_EQ(plan.fault, TimingFault::None);
  EXPECT_EQ(plan.startFrames[2], 1 + 1 + 45);        // 47
  EXPECT_EQ(plan.startFrames[3], 47 + 15 + 52);      // Round(52.5) = 52
  EXPECT_EQ(plan.startFrames[4], 114 + 8 + 60);      // Round(7.5) = 8
  EXPECT_EQ(plan.startFrames[5], 0);

  // 200 photos fill the table.
  const std::vector<PhotoTiming> full(200, PhotoTiming{0.5, 1});
  plan = bildex::PlanShowFrames(full, 15);
  ASSERT_EQ(plan.fault, TimingFault::None);
  EXPECT_EQ(plan.startFrames[201], 1 + 200 * (8 + 15));
}

TEST(PlanShowFrames, RefusesWhatNoMovieHolds) {
  struct Case {
    const char* what;
    std::vector<PhotoTiming> photos;
    TimingFault fault;
  };
  const Case cases[] = {
      {"201 photos", std::vector<PhotoTiming>(201, PhotoTiming{0.5, 1}), TimingFault::TooManyPhotos},
      {"a gap before the second photo", {{0, 3}, {-0.5, 3}}, TimingFault::ShortTransition},
      {"a transition of 0.03 s", {{0, 3}, {0.03, 3}}, TimingFault::None},  // one frame
      {"a photo covered by its transitions", {{0, 3}, {1, -0.5}, {1, 3}}, TimingFault::NegativeShow},
      // 65535 frames hold the photos and the last frame, not one more.
      {"65534 frames of photos", {{0, 65533.0 / 15}}, TimingFault::None},
      {"65535 frames of photos", {{0, 65534.0 / 15}}, TimingFault::TooManyFrames},
      {"an hour and a quarter", {{0, 4500}}, TimingFault::TooManyFrames},
  };
  for (const Case& c : cases) EXPECT_EQ(bildex::PlanShowFrames(c.photos, 15).fault, c.fault) << c.what;
}

TEST(DescriptionLines, EveryLineEndCountsOnce) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"", {u""}},
      {u"one", {u"one"}},
      {u"one\r\ntwo\r\nthree", {u"one", u"two", u"three"}},
      {u"one\rtwo", {u"one", u"two"}},            // a lone CR keeps the next character
      {u"one\ntwo\nthree", {u"one", u"two", u"three"}},  // line feeds of Qt's text boxes
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},             // LF then CR are two ends
      {u"end\r\n", {u"end", u""}},
      {u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10 11 12"}},
  };
  for (const Case& c : cases) EXPECT_EQ(bildex::DescriptionLines(c.text), c.lines);
}

// Many posts from several threads while another thread claims the terminal message: the terminal
// message is posted once and is the last one delivered.
TEST(MessageGate, TheTerminalMessageComesLast) {
  constexpr UINT kMessage = WM_EXPORT_NOTIFY;
  for (int round = 0; round < 50; ++round) {
    std::vector<WPARAM> received;
    HWND window = platform::CreateMessageWindow([&](HWND, UINT message, WPARAM code, LPARAM) -> LRESULT {
      if (message == kMessage) received.push_back(code);
      return 0;
    });
    bildex::MessageGate gate(window);
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
      posters.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) gate.Post(kMessage, EXPORT_PROGRESS, i);
      });
    }
    std::thread stopper([&] {
      while (!go.load()) std::this_thread::yield();
      EXPECT_TRUE(gate.PostTerminal(kMessage, EXPORT_STOPPED, 0));
      EXPECT_FALSE(gate.PostTerminal(kMessage, EXPORT_ERROR, 0));
    });
    go.store(true);
    for (auto& poster : posters) poster.join();
    stopper.join();
    gate.Post(kMessage, EXPORT_PROGRESS, 0);  // after the end: dropped
    platform::ProcessPendingMessages();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), static_cast<WPARAM>(EXPORT_STOPPED));
    EXPECT_EQ(std::count(received.begin(), received.end(), static_cast<WPARAM>(EXPORT_STOPPED)), 1);
    EXPECT_EQ(std::count(received.begin(), received.end(), static_cast<WPARAM>(EXPORT_ERROR)), 0);
    platform::DestroyWindow(window);
  }
}

}  // namespace
