/*
 * Checks two separate things: how an argument list, with an optional environment string, becomes a
 * SaverCommand, and which input events end a running saver. The parsing tests run tables through
 * Parse, one comparing results and one expecting SaverUsageError, and print the arguments of a
 * failing row. The input test feeds events to a SaverInputRule in order, since its answer can
 * depend on the events before.
 */
#include "saver_command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "saver_input_rule.h"

namespace {
using screensaver::SaverCommand;
using screensaver::SaverMode;

// No environment value means the variable is unset, which differs from a set but useless one:
// without arguments the first gives Configure, while "0" is refused.
SaverCommand Parse(std::vector<std::string> arguments, std::optional<std::string> environment = std::nullopt) {
  return screensaver::ParseSaverCommandLine(arguments, environment);
}

TEST(SaverCommandLine, ReadsXScreenSaverAndScreenSaverForms) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> environment;
    SaverCommand expected;
  } cases[] = {
      {{"--root"}, "0x400007", {SaverMode::Embedded, 0x400007}},
      {{"-root"}, "12345", {SaverMode::Embedded, 12345}},
      {{}, "0x400007", {SaverMode::Embedded, 0x400007}},
      {{"--window-id", "0x1a"}, std::nullopt, {SaverMode::Embedded, 0x1a}},
      {{"-window-id", "26"}, "0x400007", {SaverMode::Embedded, 26}},  // named beats the variable
      {{"--window-id=0x1A"}, std::nullopt, {SaverMode::Embedded, 0x1a}},
      {{"/p", "4242"}, std::nullopt, {SaverMode::Embedded, 4242}},
      {{"-L", "4242"}, std::nullopt, {SaverMode::Embedded, 4242}},
      {{"/p:4242"}, std::nullopt, {SaverMode::Embedded, 4242}},
      {{"/s"}, std::nullopt, {SaverMode::FullScreen, 0}},
      {{"-S"}, std::nullopt, {SaverMode::FullScreen, 0}},
      {{"/c"}, std::nullopt, {SaverMode::Configure, 0}},
      {{"/c:1234"}, std::nullopt, {SaverMode::Configure, 0}},
      {{"-a"}, std::nullopt, {SaverMode::ChangePassword, 0}},
      {{}, std::nullopt, {SaverMode::Configure, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.arguments, c.environment), c.expected) << testing::PrintToString(c.arguments);
  }
}

// Numbers must be complete and in range: "0x" has no digits, "12abc" has a tail, and 0x100000000
// is the smallest number that needs 33 bits.
TEST(SaverCommandLine, RefusesWhatItCannotFollow) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> environment;
  } cases[] = {
      {{"--root"}, std::nullopt},           {{"--root"}, "not a window"}, {{}, "0"},
      {{"--window-id"}, std::nullopt},      {{"--window-id", "0x"}, std::nullopt},
      {{"/p"}, std::nullopt},               {{"/p", "12abc"}, std::nullopt},
      {{"/p", "0x100000000"}, std::nullopt}, {{"/x"}, std::nullopt},
      {{"--fullscreen"}, std::nullopt},     {{"s"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Parse(c.arguments, c.environment), screensaver::SaverUsageError) << testing::PrintToString(c.arguments);
  }
}

// The distance is the sum of both axes from the starting point, not from the last position: (96,
// 100) to (99, 97) is 6 pixels, yet only 1 + 3 from (100, 100).
TEST(SaverInputRule, EndsOnInputAndOnMovementsOfMoreThanFourPixels) {
  screensaver::SaverInputRule rule({{100, 100}});
  EXPECT_FALSE(rule.OnPointerAt(102, 102));  // 2 + 2
  EXPECT_FALSE(rule.OnPointerAt(96, 100));   // 4 + 0
  EXPECT_FALSE(rule.OnPointerAt(99, 97));    // 1 + 3
  EXPECT_TRUE(rule.OnPointerAt(103, 102));   // 3 + 2
  EXPECT_TRUE(rule.Ended());

  screensaver::SaverInputRule firstSeen;
  EXPECT_FALSE(firstSeen.OnPointerAt(500, 500));  // sets where it starts
  EXPECT_FALSE(firstSeen.OnPointerAt(500, 504));
  EXPECT_TRUE(firstSeen.OnPointerAt(505, 500));

  screensaver::SaverInputRule key, button;
  EXPECT_TRUE(key.OnKey());
  EXPECT_TRUE(button.OnButton());

  // Losing the focus ends it only after it had the focus.
  screensaver::SaverInputRule focus;
  EXPECT_FALSE(focus.OnDeactivated());
  EXPECT_FALSE(focus.OnActivated());
  EXPECT_TRUE(focus.OnDeactivated());
}

}  // namespace
