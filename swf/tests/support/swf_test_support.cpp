#include "swf_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <typeinfo>

#include "swf/control_tags.h"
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

TestMovie::TestMovie(std::uint8_t version, int width, int height, bool compressed)
    : TBasedSWFStream(0, 0, width, height, 12.0f, true) {
  SetCompressed(compressed);
  SetVersion(version);
}

void TestMovie::AddRaw(std::uint16_t tagCode, const Bytes& body) { items_.emplace_back(RawTag{tagCode, body}); }

void TestMovie::ShowFrame() { Add<swf::TSWFShowFrame>(); }

void TestMovie::BuildBody() {
  Body.Clear();
  swf::TBitsEngine engine(Body);
  FrameCount = 0;
  bool endsWithEnd = false;
  for (auto& item : items_) {
    std::uint16_t code = 0;
    if (auto* tag = std::get_if<std::unique_ptr<swf::TSWFObject>>(&item)) {
      (*tag)->WriteToStream(engine);
      code = (*tag)->TagCode;
    } else {
      const RawTag& raw = std::get<RawTag>(item);
      swf::WriteTagFromStream(engine, raw.code, raw.body);
      code = raw.code;
    }
    if (code == swf::kTagShowFrame) ++FrameCount;
    endsWithEnd = code == swf::kTagEnd;
  }
  if (!endsWithEnd) swf::WriteTagHeader(Body, swf::kTagEnd, 0, false);
}

Bytes TestMovie::Save() {
  BuildBody();
  return SaveToBytes();
}

Bytes RectangleShapeBody(std::uint16_t id, std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g,
                         std::uint8_t b) {
  swf::ByteBuffer body;
  swf::TBitsEngine e(body);
  e.WriteWord(id);
  e.WriteRect(swf::TSWFRectRec{0, width, 0, height});
  e.WriteByte(1);  // one fill style
  e.WriteByte(0x00);  // solid
  e.WriteRGB({r, g, b});
  e.WriteByte(0);  // no line styles
  e.WriteBits(1, 4);  // fill index bits
  e.WriteBits(0, 4);  // line index bits
  // Style change: fill style 0 = 1, move to (0, 0) with a 1-bit count so every reader agrees.
  e.WriteBits(0, 1);
  e.WriteBits(0b00011, 5);
  e.WriteBits(1, 5);
  e.WriteSignedBits(0, 1);
  e.WriteSignedBits(0, 1);
  e.WriteBits(1, 1);
  // Four straight edges: right, down, left, up (general lines with one delta 0 would need the
  // vertical flag; these are written as axis-aligned lines).
  const auto edge = [&](bool vertical, std::int32_t delta) {
    e.WriteBits(0b11, 2);
    e.WriteBits(16 - 2, 4);
    e.WriteBits(0, 1);
    e.WriteBits(vertical ? 1 : 0, 1);
    e.WriteSignedBits(delta, 16);
  };
  edge(false, width);
  edge(true, height);
  edge(false, -width);
  edge(true, -height);
  e.WriteBits(0, 6);  // end record
  e.FlushBits(true);
  return body.ToVector();
}

Bytes EmptySpriteBody(std::uint16_t id) {
  // Sprite id, one frame, ShowFrame, End.
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 0x01, 0x00, 0x40, 0x00, 0x00, 0x00};
}

}  // namespace swf_test
