/*
 * Checks conversion between UTF-16 and UTF-8 in both directions, copying into fixed buffers, and
 * the rules for XML names and characters. Malformed input is expected to yield replacement
 * characters rather than an error.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

struct Utf16Case {
  std::u16string utf16;
  std::string utf8;
};

TEST(Text, ConvertsBothWays) {
  const Utf16Case cases[] = {
      {u"", ""},
      {u"C:/Photos", "C:/Photos"},
      {u"\u00d7 \u20ac", "\xc3\x97 \xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},  // surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(platform::ToUtf16(c.utf8), c.utf16);
  }
}

TEST(Text, BrokenInputBecomesReplacementCharacters) {
  // The literal is split before "a" because a hex escape takes every hex digit that follows, and a
  // is one.
  EXPECT_EQ(platform::ToUtf8(std::u16string(1, u'\xD800') + u"a"), "\xef\xbf\xbd" "a");   // lone high surrogate
  EXPECT_EQ(platform::ToUtf8(std::u16string(1, u'\xDC00')), "\xef\xbf\xbd");              // lone low surrogate
  EXPECT_EQ(platform::ToUtf16("\xc3"), u"\uFFFD");                                       // truncated sequence
  // Two bytes give one replacement character, as do the three of the encoded surrogate below: one
  // for each broken sequence, not for each byte.
  EXPECT_EQ(platform::ToUtf16("\xc0\xaf"), u"\uFFFD");                                   // overlong
  EXPECT_EQ(platform::ToUtf16("\xed\xa0\x80"), u"\uFFFD");                               // encoded surrogate
  EXPECT_EQ(platform::ToUtf16("\xff" "b"), u"\uFFFD" u"b");
}

TEST(Text, CopyToBufferNeedsRoomForTheNul) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  // The size counts the NUL, so "abcd" needs 5 units. On refusal the buffer stays as it was.
  EXPECT_FALSE(platform::CopyToBuffer(u"abcd", buffer, 4));
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_TRUE(platform::CopyToBuffer(u"abc", buffer, 4));
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(platform::Length16(nullptr), 0u);
}

TEST(Text, XmlNamesAndCharacters) {
  for (const std::u16string name : {u"PhotoPath", u"_a", u"a-b.c1", u"\u00e9t\u00e9"}) EXPECT_TRUE(platform::IsXmlName(name));
  for (const std::u16string name : {u"", u"1a", u"a b", u"a<", u"-x", u".x"}) EXPECT_FALSE(platform::IsXmlName(name));
  // The control character, the lone surrogate and U+FFFE must go, while tab, line ends and the
  // surrogate pair stay.
  const std::u16string dirty = std::u16string(u"a\tb\x01" u"c\r\n") + char16_t(0xD800) + u"d\uFFFEe\U0001F600";
  EXPECT_EQ(platform::StripXmlForbidden(dirty), u"a\tbc\r\nde\U0001F600");
}

}  // namespace
