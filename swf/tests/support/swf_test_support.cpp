#include "swf_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <typeinfo>

#include "swf/swf_error.h"

namespace swf_test {

Bytes Hex(std::string_view text) {
  Bytes bytes;
  int high = -1;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '|') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("bad hex text");
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd hex digit count");
  return bytes;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

void Append(Bytes& to, std::span<const std::uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes WriteTag(swf::TSWFObject& tag) {
  swf::ByteBuffer buffer;
  swf::TBitsEngine engine(buffer);
  tag.WriteToStream(engine);
  return buffer.ToVector();
}

std::unique_ptr<swf::TSWFObject> ReadTag(std::span<const std::uint8_t> bytes, swf::TSWFReadOptions options) {
  swf::ByteCursor cursor(bytes);
  const swf::TSWFTagHeader header = swf::ReadTagHeader(cursor);
  swf::TBitsEngine engine(cursor);
  return swf::ReadTagObject(engine, header, options);
}

void ExpectTagCase(const std::string& name, swf::TSWFObject& tag, std::string_view hex, int minVersion,
                   swf::TSWFReadOptions options) {
  SCOPED_TRACE(name);
  const Bytes written = WriteTag(tag);
  EXPECT_EQ(ToHex(written), ToHex(Hex(hex)));
  EXPECT_EQ(tag.GetMinVersion(), minVersion);
  std::unique_ptr<swf::TSWFObject> read;
  try {
    read = ReadTag(written, options);
  } catch (const swf::SwfError& error) {
    ADD_FAILURE() << "reading back failed: " << error.what();
    return;
  }
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(typeid(*read), typeid(tag));
  EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(written));
  const auto copy = tag.Clone();
  EXPECT_EQ(ToHex(WriteTag(*copy)), ToHex(written));
}

}  // namespace swf_test
