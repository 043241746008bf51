// The JPEG size probe over hand-made marker sequences.
#include <gtest/gtest.h>

#include <system_error>

#include "media_test_files.h"
#include "swf/jpeg_size.h"
#include "test_support.h"

namespace {

using media_test::Bytes;

// The length field counts its own two bytes but not the marker, hence the + 2: the 14-byte body of
// kApp0 gives 16. Only the low 16 bits are written, so a body must stay at or below 65533 bytes.
Bytes Segment(std::uint8_t marker, const Bytes& body) {
  Bytes bytes = {0xFF, marker};
  media_test::Put16BE(bytes, static_cast<std::uint32_t>(body.size() + 2));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// A start-of-frame body: precision 8, height, width, one component.
Bytes FrameBody(std::uint16_t height, std::uint16_t width) {
  Bytes body = {8};
  media_test::Put16BE(body, height);
  media_test::Put16BE(body, width);
  // Component count 1, then its id, sampling factors and table number. They bring the body to 9
  // bytes and the length field to 11, the value the cut-short case writes by hand.
  body.insert(body.end(), {1, 1, 0x11, 0});
  return body;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kApp0 = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});

TEST(JpegSize, FindsTheSizeOrLeavesTheOutputsAlone) {
  struct Case { const char* what; Bytes file; bool found; std::uint16_t width, height; };
  // FrameBody takes the height first while the expected columns list the width first, so
  // FrameBody(480, 640) pairs with 640, 480. A 0xC2 frame is expected to be refused even though
  // its body is well formed.
  const Case cases[] = {
      {"baseline", Join({kSoi, kApp0, Segment(0xDB, Bytes(65, 0)), Segment(0xC0, FrameBody(480, 640))}), true, 640, 480},
      {"extended sequential", Join({kSoi, Segment(0xC1, FrameBody(0xFFFF, 0x1234))}), true, 0x1234, 0xFFFF},
      {"fill bytes before the marker", Join({kSoi, {0xFF, 0xFF, 0xFF}, Segment(0xC0, FrameBody(2, 3))}), true, 3, 2},
      {"TEM and RST carry no length", Join({kSoi, {0xFF, 0x01, 0xFF, 0xD3}, Segment(0xC0, FrameBody(7, 9))}), true, 9, 7},
      {"progressive", Join({kSoi, kApp0, Segment(0xC2, FrameBody(480, 640)), Segment(0xDA, Bytes(10, 0)), Bytes(100, 0x12)}), false, 0, 0},
      {"not a JPEG", Join({{0x89, 'P', 'N', 'G'}, Segment(0xC0, FrameBody(1, 1))}), false, 0, 0},
      {"empty", Bytes{}, false, 0, 0},
      {"only the start marker", kSoi, false, 0, 0},
      {"a byte that is not a marker", Join({kSoi, {0x00}, Segment(0xC0, FrameBody(2, 2))}), false, 0, 0},
      {"frame marker cut short", Join({kSoi, Bytes{0xFF, 0xC0, 0, 11, 8, 1}}), false, 0, 0},
      {"segment longer than the file", Join({kSoi, {0xFF, 0xE1, 0xFF, 0xFF, 1, 2, 3}}), false, 0, 0},
      // A length below 2 would step back onto the same marker for ever.
      {"length 0", Join({kSoi, {0xFF, 0xE0, 0, 0}, Segment(0xC0, FrameBody(2, 2))}), false, 0, 0},
      {"length 1", Join({kSoi, {0xFF, 0xE0, 0, 1}, Segment(0xC0, FrameBody(2, 2))}), false, 0, 0},
      {"length 2 is an empty segment", Join({kSoi, {0xFF, 0xFE, 0, 2}, Segment(0xC0, FrameBody(5, 6))}), true, 6, 5},
  };
  for (const auto& c : cases) {
    // The starting values differ from zero and from every size in the table, so a probe that
    // clears or half fills its outputs before returning false is caught.
    std::uint16_t width = 111, height = 222;
    EXPECT_EQ(swf::GetJPEGSize(swf::MediaMemoryInput(c.file), width, height), c.found) << c.what;
    EXPECT_EQ(width, c.found ? c.width : 111) << c.what;
    EXPECT_EQ(height, c.found ? c.height : 222) << c.what;
  }
}

TEST(JpegSize, LongSegmentsAreSkippedWithoutReadingThem) {
  Bytes exif = Segment(0xE1, Bytes(60000, 0xFF));  // a body of FF bytes must not be taken for markers
  // The frame marker lands at offset 2 + 60004 + 9004 = 69010, beyond what 16 bits can hold, and
  // the second filler repeats the frame marker's own code.
  const Bytes file = Join({kSoi, exif, Segment(0xE2, Bytes(9000, 0xC0)), Segment(0xC0, FrameBody(1080, 1920))});
  testing_support::TempDir dir;
  testing_support::WriteBytes(dir / "photo.jpg", file);
  std::uint16_t width = 0, height = 0;
  EXPECT_TRUE(swf::GetJPEGSize(dir / "photo.jpg", width, height));
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  // A file that can't be opened throws, unlike a file with unusable content, which only makes the
  // probe return false.
  EXPECT_THROW(swf::GetJPEGSize(dir / "missing.jpg", width, height), std::system_error);
}

}  // namespace
