/*
 * Checks number formatting, prefix parsing and double-to-int conversion against fixed tables of
 * expected results, including saturation at the int limits and NaN. The last test switches the
 * process-wide C locale and puts it back before it ends, because the tests share that one setting.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

TEST(Numbers, FormatsLikeTheCLocale) {
  EXPECT_EQ(platform::FormatFixed(2.5), "2.500000");
  EXPECT_EQ(platform::FormatFixed(-0.1234567), "-0.123457");
  // 1e20 is beyond the 64-bit integer range, so these digits cannot come from a detour through an
  // integer.
  EXPECT_EQ(platform::FormatFixed(1e20, 0), "100000000000000000000");
  EXPECT_EQ(platform::FormatInt(-2147483648LL), "-2147483648");
  EXPECT_EQ(platform::FormatShortest(0.1), "0.1");
}

TEST(Numbers, LeadingNumbers) {
  // One text feeds both parsers, which may stop at different places: "2.5e2" gives 2 up to the
  // point, but 250.0 with its fraction and exponent.
  const struct {
    std::u16string text;
    int integer;
    double real;
  } cases[] = {
      {u"12abc", 12, 12.0},
      {u"  -7", -7, -7.0},
      {u"\t+3.75x", 3, 3.75},
      {u"abc", 0, 0.0},
      {u"", 0, 0.0},
      {u"-", 0, 0.0},
      {u"99999999999", std::numeric_limits<int>::max(), 99999999999.0},
      {u"-99999999999", std::numeric_limits<int>::min(), -99999999999.0},
      {u"2.5e2", 2, 250.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::LeadingInt(c.text), c.integer);
    EXPECT_DOUBLE_EQ(platform::LeadingDouble(c.text), c.real);
  }
}

TEST(Numbers, RoundsHalvesToEvenAndTruncatesTowardZero) {
  const struct {
    double value;
    int rounded;
    int truncated;
  } cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1}, {-2.7, -3, -2}, {3.49, 3, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::RoundToInt(c.value), c.rounded) << c.value;
    EXPECT_EQ(platform::TruncToInt(c.value), c.truncated) << c.value;
  }
  EXPECT_EQ(platform::RoundToInt(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(platform::RoundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Numbers, IgnoreTheProcessLocale) {
  // A locale with a decimal comma must not change the texts (if the machine has one).
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the returned pointer.
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    EXPECT_EQ(platform::FormatFixed(2.5), "2.500000");
    EXPECT_DOUBLE_EQ(platform::LeadingDouble(u"2.5"), 2.5);
  }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
