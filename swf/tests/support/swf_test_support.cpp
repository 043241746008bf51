/*
 * Turns SWF tags into bytes and back for tests, with hex text as the readable form for comparison.
 * WriteTag and ReadTag are the two halves that ExpectTagCase joins into a round trip and
 * ExpectReadRaises feeds with broken input. TestMovie keeps tag objects and raw tags in one
 * ordered list and builds the movie body from it at each save. The last two functions produce tag
 * bodies without a header, the form AddRaw takes.
 */
#include "swf_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <typeinfo>

#include "swf/control_tags.h"
#include "swf/shape_tags.h"
#include "swf/swf_error.h"

namespace swf_test {

// Pairs digits by holding the first in high, where -1 means none is waiting. Spaces and bars are
// skipped even inside a pair, so "4 0|00" gives the bytes 40 and 00. Other characters throw, and
// so does a digit left over at the end.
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

// The header is read first, which moves the cursor to the body. The engine then reads on from that
// same cursor, so the order matters.
std::unique_ptr<swf::TSWFObject> ReadTag(std::span<const std::uint8_t> bytes, swf::TSWFReadOptions options) {
  swf::ByteCursor cursor(bytes);
  const swf::TSWFTagHeader header = swf::ReadTagHeader(cursor);
  swf::TBitsEngine engine(cursor);
  return swf::ReadTagObject(engine, header, options);
}

// Without a tag code, an error passes as long as it carries some code. Exceptions other than
// SwfError, such as one from a mistyped hex text, are not caught here.
void ExpectReadRaises(std::span<const char* const> hexes, std::optional<std::uint16_t> tagCode,
                      swf::TSWFReadOptions options) {
  for (const char* hex : hexes) {
    try {
      ReadTag(Hex(hex), options);
      ADD_FAILURE() << hex << " read without error";
    } catch (const swf::SwfError& error) {
      if (tagCode) {
        EXPECT_EQ(error.TagCode(), tagCode) << hex;
      } else {
        EXPECT_TRUE(error.TagCode().has_value()) << hex;
      }
    }
  }
}

void ExpectTagCase(const std::string& name, swf::TSWFObject& tag, std::string_view hex, int minVersion,
                   swf::TSWFReadOptions options) {
  SCOPED_TRACE(name);
  const Bytes written = WriteTag(tag);
  // The expected text is parsed and printed again, so its spacing, bars and letter case don't
  // affect the comparison.
  EXPECT_EQ(ToHex(written), ToHex(Hex(hex)));
  EXPECT_EQ(tag.GetMinVersion(), minVersion);
  std::unique_ptr<swf::TSWFObject> read;
  try {
    read = ReadTag(written, options);
  } catch (const swf::SwfError& error) {
    ADD_FAILURE() << "reading back failed: " << error.what();
    return;
  }
  // Leaves the function on null, since the next lines dereference the pointer.
  ASSERT_NE(read, nullptr);
  // Dereferencing gives the dynamic type, so a tag read back as a different class fails even if
  // its bytes match.
  EXPECT_EQ(typeid(*read), typeid(tag));
  EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(written));
  // The clone must write the same bytes, which exposes a field that Clone forgets to copy if that
  // field affects the output.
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
  // Body and frame count are rebuilt from nothing, so saving twice doesn't double the tags or the
  // count.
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
    // Overwritten for each item, so after the loop it tells about the last tag alone. An End in
    // the middle doesn't stop the closing End from being added, and an empty movie gets one too.
    endsWithEnd = code == swf::kTagEnd;
  }
  if (!endsWithEnd) swf::WriteTagHeader(Body, swf::kTagEnd, 0, false);
}

Bytes TestMovie::Save() {
  // SaveToBytes works from Body and FrameCount, so they must be brought up to date first.
  BuildBody();
  return SaveToBytes();
}

// Width and height are in twips, 20 to a pixel, so 2000 draws 100 pixels. They set both the bounds
// and the edges.
Bytes RectangleShapeBody(std::uint16_t id, std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g,
                         std::uint8_t b) {
  swf::TSWFDefineShape shape;
  shape.ShapeId = id;
  shape.ShapeBounds.SetRec({0, width, 0, height});
  auto fill = std::make_unique<swf::TSWFColorFill>();
  fill->Color.SetRGB({r, g, b});
  shape.FillStyles.push_back(std::move(fill));
  auto change = std::make_unique<swf::TSWFStyleChangeRecord>();
  // Fill indexes count from 1, and 0 means no fill, so this selects the one style added above.
  change->SetFillStyle0(1);
  change->SetMoveTo(0, 0);
  shape.Edges.push_back(std::move(change));
  // Right, down, left, up.
  shape.Edges.push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(width, 0));
  shape.Edges.push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(0, height));
  shape.Edges.push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(-width, 0));
  shape.Edges.push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(0, -height));
  const Bytes tag = WriteTag(shape);
  swf::ByteCursor cursor(tag);
  const swf::TSWFTagHeader header = swf::ReadTagHeader(cursor);
  // The header is 2 or 6 bytes depending on the body length, so its size is taken from the header
  // just read and not assumed.
  return Bytes(tag.begin() + static_cast<std::ptrdiff_t>(header.HeaderSize()), tag.end());
}

// Numbers are stored low byte first, so id 0x0102 gives 02 01. The bytes 40 00 are tag code 1
// shifted left by 6 with length 0.
Bytes EmptySpriteBody(std::uint16_t id) {
  // Sprite id, one frame, ShowFrame, End.
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 0x01, 0x00, 0x40, 0x00, 0x00, 0x00};
}

}  // namespace swf_test
