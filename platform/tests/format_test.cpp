/*
 * Checks Format16, printf-style formatting into UTF-16, whose first argument is a buffer size that
 * includes the terminator, so 512 leaves room for 511 units.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

namespace {

TEST(Format16, ConversionsAndUtf16Arguments) {
  EXPECT_EQ(platform::Format16(512, u"%s: %d files, %5.2f%%", u"Photos", 42, 3.14159), u"Photos: 42 files,  3.14%");
  EXPECT_EQ(platform::Format16(512, u"[%-4s][%4s][%.2s]", u"ab", u"ab", u"abcdef"), u"[ab  ][  ab][ab]");
  // %hs reads UTF-8 bytes, so the pair c3 97 becomes the single unit U+00D7.
  EXPECT_EQ(platform::Format16(512, u"%hs %c %x %lld", "utf8 \xc3\x97", u'\u00e9', 255u, -5LL), u"utf8 \u00d7 \u00e9 ff -5");
  EXPECT_EQ(platform::Format16(512, u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  // The star takes the width from the arguments: 5 is the width and 7 the value, giving four
  // spaces and the digit.
  EXPECT_EQ(platform::Format16(512, u"%*d|", 5, 7), u"    7|");
}

TEST(Format16, NeverExceedsItsBuffer) {
  const std::u16string longText(2000, u'a');
  EXPECT_EQ(platform::Format16(512, u"x%s", longText.c_str()).size(), 511u);
  EXPECT_EQ(platform::Format16(512, u"%9999d", 1).size(), 511u);
  EXPECT_EQ(platform::Format16(1, u"abc"), u"");
  // A format that ends inside a conversion stops there.
  EXPECT_EQ(platform::Format16(512, u"ab%-"), u"ab");
}

}  // namespace
