#pragma once
// Tests of the movie view: their main on a virtual display of their own, the event loop run until
// a condition holds, and scripts run in the player's page with their answers awaited.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "movie_view/movie_view.h"
#include "virtual_display.h"

namespace movie_view_testing {

// Generous: on a busy machine the web engine takes long to start and to compile the player.
inline constexpr auto kLoadDeadline = std::chrono::seconds(150);
inline constexpr auto kDeadline = std::chrono::seconds(30);

// Runs the event loop until the condition holds or the deadline passes, looking every 25 ms;
// answers the condition.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > deadline.count()) return condition();
    QEventLoop loop;
    QTimer::singleShot(25, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Runs a script in the page and waits for its value, as text (empty when none came in time). The
// answer lands in memory of its own: the page may answer after the caller has gone.
inline QString Evaluate(QWebEnginePage& page, const QString& script) {
  auto answer = std::make_shared<std::optional<QString>>();
  page.runJavaScript(script, [answer](const QVariant& value) { *answer = value.toString(); });
  WaitFor([&] { return answer->has_value(); });
  return answer->value_or(QString());
}

// The body of main(): the tests on an Xvfb display of their own (displayStarted tells whether it
// started; without it Qt draws offscreen), with the movie engine prepared and the application made.
inline int RunTestsOnVirtualDisplay(int argc, char** argv, bool& displayStarted) {
  ::testing::InitGoogleTest(&argc, argv);
  testing_support::VirtualDisplay display(1024, 768);
  displayStarted = display.Valid();
  if (display.Valid()) {
    ::setenv("DISPLAY", display.Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  movie_view::PrepareMovieEngine();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace movie_view_testing
