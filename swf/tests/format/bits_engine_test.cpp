// The bit engine, the value records and classes, and the numeric helpers.
#include "swf/bits_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "swf/swf_error.h"
#include "swf/swf_records.h"
#include "swf/swf_tools.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::Hex;
using swf_test::ToHex;

// Runs one writer on a fresh buffer and returns the bytes as spaced hex. It doesn't flush, so a
// case that ends inside a byte must call FlushBits itself, as the signed field case does. An
// exception from the writer passes through, which the tests with EXPECT_THROW rely on.
std::string Written(const std::function<void(TBitsEngine&)>& write) {
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  write(engine);
  return ToHex(buffer.Bytes());
}

TEST(BitsEngineWrite, PacksBitsMostSignificantFirstAndPadsWhereTheRulesSay) {
  struct Case {
    const char* name;
    std::function<void(TBitsEngine&)> write;
    const char* bytes;
  };
  const Case cases[] = {
      // The byte lands across the boundary without pad bits; the word pads first.
      {"bits, byte, word",
       [](TBitsEngine& e) {
         // The three bits 101 and eight ones give 1011 1111 (BF) with 111 left over. WriteWord
         // fills those up with five zeros to E0, then writes 0x1234 low byte first.
         e.WriteBits(0b101, 3);
         e.WriteByte(0xFF);
         e.WriteWord(0x1234);
       },
       "BF E0 34 12"},
      {"zero-width field", [](TBitsEngine& e) { e.WriteBits(0, 0); }, ""},
      {"flush with nothing pending", [](TBitsEngine& e) { e.FlushBits(true); }, ""},
      {"flush without pad drops bits",
       [](TBitsEngine& e) {
         // These two ones are discarded, so 42 is the first byte; a padding flush would have left
         // C0 before it.
         e.WriteBits(0b11, 2);
         e.FlushBits(false);
         e.WriteByte(0x42);
       },
       "42"},
      {"dword pads", [](TBitsEngine& e) {
         e.WriteBit(true);
         e.WriteDWord(0x01020304);
       },
       "80 04 03 02 01"},
      {"32-bit field", [](TBitsEngine& e) {
         // A bit field goes out most significant bit first even when it is 32 bits wide.
         // WriteDWord would give the same value as EF BE AD DE.
         e.WriteBits(0xDEADBEEF, 32);
       },
       "DE AD BE EF"},
      {"signed field", [](TBitsEngine& e) {
         // -16 in six bits of two's complement is 110000, and the padding flush adds two zeros to
         // make C0.
         e.WriteSignedBits(-16, 6);
         e.FlushBits(true);
       },
       "C0"},
      // RGB goes straight to the stream; callers use it at byte boundaries.
      {"rgb and rgba", [](TBitsEngine& e) {
         e.WriteRGB({1, 2, 3});
         e.WriteRGBA({4, 5, 6, 7});
       },
       "01 02 03 04 05 06 07"},
      {"string with and without NUL", [](TBitsEngine& e) {
         e.WriteString("ab");
         e.WriteString("c", false);
       },
       "61 62 00 63"},
      {"chars packed after pending bits", [](TBitsEngine& e) {
         // The pending 0001 shifts what follows by half a byte: 0001 1010, 1011 0000, 0000. The
         // terminating NUL is packed in the same way, so a flush is needed to complete the last
         // byte.
         e.WriteBits(1, 4);
         const std::uint8_t bytes[] = {0xAB};
         e.WriteChars(bytes, true);
         e.FlushBits(true);
       },
       "1A B0 00"},
      {"empty chars", [](TBitsEngine& e) { e.WriteChars({}, false); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.name;
}

TEST(BitsEngineWrite, RecordsUseTheNarrowestSignedWidths) {
  struct Case {
    const char* name;
    std::function<void(TBitsEngine&)> write;
    const char* bytes;
  };
  const Case cases[] = {
      // 550 x 400 pixels: count 15, 5 + 4 x 15 = 65 bits, 9 bytes.
      {"rect 0 11000 0 8000", [](TBitsEngine& e) { e.WriteRect(TSWFRectRec{0, 11000, 0, 8000}); },
       "78 00 05 5F 00 00 0F A0 00"},
      {"empty rect", [](TBitsEngine& e) { e.WriteRect(TSWFRectRec{}); }, "00"},
      // A Windows rectangle (left, top, right, bottom) is sorted per axis.
      {"rect from TRect", [](TBitsEngine& e) { e.WriteRect(TRect{11000, 8000, 0, 0}); },
       "78 00 05 5F 00 00 0F A0 00"},
      {"identity matrix", [](TBitsEngine& e) { e.WriteMatrix(TSWFMatrixRec{}); }, "00"},
      // Translate count 6 for (20, -20).
      {"translate 20 -20", [](TBitsEngine& e) { e.WriteMatrix(SWFMatrix(false, false, 0, 0, 0, 0, 20, -20)); },
       "0C A5 80"},
      // Scale 0.5 in 17 bits; skew: RotateSkew0 (SkewY) first, 18 bits; translate count 0.
      {"scale and skew", [](TBitsEngine& e) {
         // The last value pair is written in reverse of the argument order. After the skew flag
         // and the count 18 (10010) come the top bits 11 of -65536, which together make CB; 65536
         // follows with its top bits 01, seen in the 40.
         e.WriteMatrix(SWFMatrix(true, true, 32768, 32768, 65536, -65536, 0, 0));
       },
       "C5 00 00 80 00 CB 00 00 40 00 00"},
      // Only multiply terms 256 without alpha: count 10, 2 + 4 + 30 bits, 5 bytes.
      {"cxform mult 256", [](TBitsEngine& e) {
         // 256 needs nine bits and a sign bit, hence count 10. The first byte is add flag 0,
         // multiply flag 1, count 1010 and the top bits 01 of the red term: 0110 1001, or 69.
         TSWFColorTransformRec t;
         t.hasMult = true;
         t.multR = t.multG = t.multB = 256;
         e.WriteColorTransform(t);
       },
       "69 00 40 10 00"},
      {"cxform without parts", [](TBitsEngine& e) { e.WriteColorTransform(TSWFColorTransformRec{}); }, "00"},
      // With alpha the alpha term counts: -16 needs 6 bits but 255 needs 9.
      {"cxform add with alpha", [](TBitsEngine& e) {
         // The first byte is add flag 1, multiply flag 0, count 1001 and the top bits 11 of -16:
         // 1010 0111, or A7. No bit tells that alpha terms are present, so a reader has to be
         // told.
         TSWFColorTransformRec t;
         t.hasAdd = t.hasAlpha = true;
         t.addR = -16;
         t.addB = 255;
         t.addA = 10;
         e.WriteColorTransform(t);
       },
       "A7 E0 00 7F 82 80"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.name;
}

TEST(BitsEngineWrite, ValuesWiderThanTheirFieldRaiseInsteadOfBeingCut) {
  // An unsigned 3-bit field ends at 7 and a signed 5-bit field runs from -16 to 15, so the first
  // three cases miss by one. A width of 33 is refused even for the value 0.
  const std::function<void(TBitsEngine&)> cases[] = {
      [](TBitsEngine& e) { e.WriteBits(8, 3); },
      [](TBitsEngine& e) { e.WriteSignedBits(16, 5); },
      [](TBitsEngine& e) { e.WriteSignedBits(-17, 5); },
      [](TBitsEngine& e) { e.WriteBits(0, 33); },
      // |v| = 2^30 needs a count of 32, which does not fit the 5-bit count field.
      [](TBitsEngine& e) { e.WriteRect(TSWFRectRec{0, 1 << 30, 0, 0}); },
      [](TBitsEngine& e) { e.WriteRect(TSWFRectRec{INT32_MIN, 0, 0, 0}); },
      [](TBitsEngine& e) { e.WriteMatrix(SWFMatrix(false, false, 0, 0, 0, 0, 0, -(1 << 30) - 1)); },
      // A colour-transform term of 2^14 needs 16 bits, beyond the 4-bit count.
      [](TBitsEngine& e) {
        TSWFColorTransformRec t;
        t.hasAdd = true;
        t.addG = 1 << 14;
        e.WriteColorTransform(t);
      },
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_THROW(Written(cases[i]), SwfError) << "case " << i;
  // The widest values that fit still write.
  EXPECT_NO_THROW(Written([](TBitsEngine& e) { e.WriteRect(TSWFRectRec{-(1 << 30) + 1, (1 << 30) - 1, 0, 0}); }));
}

TEST(BitsEngineWrite, EveryValueAReaderReadsCanBeWrittenBack) {
  // -2^k fits k + 1 bits in two's complement, one less than the width rule gives: at the widest
  // count the narrower width is used instead of failing.
  EXPECT_EQ(SignedFieldWidth({-16}, 15), 6);
  // 16384 takes 15 bits and a sign bit, so the rule asks for 16. The limit is 15, and 15 bits hold
  // -16384 to 16383, so 15 is returned. The positive 16384 below has no such way out and throws.
  EXPECT_EQ(SignedFieldWidth({-16384, 5}, 15), 15);
  EXPECT_EQ(SignedFieldWidth({-(1 << 30)}, 31), 31);
  EXPECT_THROW(SignedFieldWidth({16384}, 15), SwfError);
  TSWFColorTransformRec t;
  t.hasAdd = true;
  t.addR = -16384;
  const TSWFRectRec rect{-(1 << 30), 0, 0, 0};
  ByteBuffer buffer;
  TBitsEngine writer(buffer);
  // The transform takes 2 + 4 + 3 x 15 = 51 bits and is padded to 7 bytes. The rectangle is found
  // again only if the reader skips those five pad bits.
  writer.WriteColorTransform(t);
  writer.WriteRect(rect);
  ByteCursor cursor(buffer.Bytes());
  TBitsEngine reader(cursor);
  EXPECT_EQ(reader.ReadColorTransform(false), t);
  EXPECT_EQ(reader.ReadRect().Left, rect.Xmin);
}

TEST(BitsEngineRead, ReadsBitFieldsAndStopsAtTheEndOfTheData) {
  const Bytes bytes = Hex("80 FF");
  ByteCursor cursor(bytes);
  TBitsEngine engine(cursor);
  // A zero-width read must not fetch a byte, so the cursor stays at 0.
  EXPECT_EQ(engine.ReadBits(0), 0u);
  EXPECT_EQ(cursor.Position(), 0u);
  EXPECT_EQ(engine.ReadSignedBits(5), -16);  // 0b10000
  EXPECT_EQ(engine.ReadBits(3), 0u);
  EXPECT_EQ(engine.ReadSignedBits(8), -1);
  // The reads of 5, 3 and 8 bits used up both bytes exactly. The failed read must leave no pending
  // bits behind.
  EXPECT_THROW(engine.ReadBits(1), SwfError);
  EXPECT_EQ(engine.PendingBitCount(), 0);
}

TEST(BitsEngineRead, ByteReadsIgnorePendingBits) {
  const Bytes bytes = Hex("F0 34 12 78 56 34 12");
  ByteCursor cursor(bytes);
  TBitsEngine engine(cursor);
  EXPECT_EQ(engine.ReadBits(4), 0xFu);
  // Taking four bits already moved the cursor past F0, so the word starts at 34 and is read low
  // byte first.
  EXPECT_EQ(engine.ReadWord(), 0x1234);
  EXPECT_EQ(engine.ReadDWord(), 0x12345678u);
  EXPECT_EQ(engine.PendingBitCount(), 4);  // neither used nor cleared
}

TEST(BitsEngineRead, StringsEndAtNulOrAtTheEndOfTheData) {
  const Bytes bytes = Hex("61 62 63 00 78 79 | 61 62 63 00 | 7A 7A");
  ByteCursor cursor(bytes);
  TBitsEngine engine(cursor);
  // All six bytes are consumed although the text stops at the NUL; x and y are skipped, and the
  // next string starts in the right place.
  EXPECT_EQ(engine.ReadFixedString(6), "abc");
  EXPECT_EQ(cursor.Position(), 6u);
  EXPECT_EQ(engine.ReadString(), "abc");
  EXPECT_EQ(engine.ReadString(), "zz");
  EXPECT_EQ(cursor.Remaining(), 0u);
  // The end of the data may end a string that has begun, as with zz, but a read with nothing left
  // throws instead of returning an empty text.
  EXPECT_THROW(engine.ReadString(), SwfError);
  EXPECT_THROW(engine.ReadFixedString(1), SwfError);
}

TEST(BitsEngineRoundTrip, RecordsReadBackAsWritten) {
  const TSWFRectRec rects[] = {{0, 0, 0, 0}, {-1, 1, -20, 20}, {-(1 << 30) + 1, 5, 7, (1 << 30) - 1}};
  // Scale and skew values stay zero where their flag is off: they are not in the bytes, so other
  // values could not compare equal after reading.
  const TSWFMatrixRec matrices[] = {
      {}, {true, false, 65536, -65536, 0, 0, 0, 0}, {false, true, 0, 0, -1, 1, 1, -1}, {true, true, 1, 2, 3, 4, 5, 6}};
  TSWFColorTransformRec withAlpha;
  withAlpha.hasAdd = withAlpha.hasMult = withAlpha.hasAlpha = true;
  withAlpha.addR = -255;
  // 16383 needs 14 bits and a sign bit, so this alpha term alone forces the widest count, 15, on
  // all eight terms.
  withAlpha.multA = 16383;
  TSWFColorTransformRec multOnly;
  multOnly.hasMult = true;
  multOnly.multG = -3;

  ByteBuffer buffer;
  TBitsEngine writer(buffer);
  // The records follow one another with no separators. A reader that took a wrong number of bits
  // or pad bits from one would misread the next, and the check for zero remaining bytes catches an
  // error in the last.
  for (const auto& r : rects) writer.WriteRect(r);
  for (const auto& m : matrices) writer.WriteMatrix(m);
  writer.WriteColorTransform(withAlpha);
  writer.WriteColorTransform(multOnly);

  ByteCursor cursor(buffer.Bytes());
  TBitsEngine reader(cursor);
  for (const auto& r : rects) {
    const TRect read = reader.ReadRect();
    // TRect holds left, top, right, bottom while the record holds both X values first, so the
    // fields are reordered here.
    EXPECT_EQ((TSWFRectRec{read.Left, read.Right, read.Top, read.Bottom}), r);
  }
  for (const auto& m : matrices) EXPECT_EQ(reader.ReadMatrix(), m);
  EXPECT_EQ(reader.ReadColorTransform(true), withAlpha);
  EXPECT_EQ(reader.ReadColorTransform(false), multOnly);
  EXPECT_EQ(cursor.Remaining(), 0u);
}

// A header put in front of a body and taken off again: into the room in front without moving the
// body, else by moving it; the bytes stay whole as the buffer grows afterwards.
TEST(ByteBufferFront, PrependAndEraseFrontKeepTheBytes) {
  const std::vector<std::uint8_t> header = {1, 2, 3, 4};
  const std::vector<std::uint8_t> body = {10, 11, 12, 13, 14};
  auto joined = header;
  joined.insert(joined.end(), body.begin(), body.end());

  ByteBuffer roomy;
  // The second argument is the room kept in front of the body, here exactly the header's length.
  roomy.Reserve(64, header.size());
  roomy.Write(body);
  const std::uint8_t* start = roomy.Data();
  roomy.Prepend(header);
  EXPECT_EQ(roomy.ToVector(), joined);
  EXPECT_EQ(roomy.Data() + header.size(), start) << "the body did not move";
  // The position was 5, after the body, and moves by the four header bytes to 9.
  EXPECT_EQ(roomy.Position(), joined.size()) << "the position stays on its byte";

  // With no room reserved in front, the contents must still come out the same; the address of the
  // body is not checked here.
  ByteBuffer tight;
  tight.Write(body);
  tight.Prepend(header);
  EXPECT_EQ(tight.ToVector(), joined);

  tight.EraseFront(header.size());
  EXPECT_EQ(tight.ToVector(), body);
  // Puts the position at the end so that the large write appends to the body instead of
  // overwriting it.
  tight.Seek(tight.Size());
  const std::vector<std::uint8_t> more(100000, 7);
  tight.Write(more);  // grows past the block, the room in front kept
  ASSERT_EQ(tight.Size(), body.size() + more.size());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), tight.Data()));
  tight.Prepend(header);
  EXPECT_TRUE(std::equal(joined.begin(), joined.end(), tight.Data()));
  EXPECT_EQ(tight.Data()[tight.Size() - 1], 7);

  tight.Clear();
  // Reserving changes the capacity but not the size, so the buffer still counts as empty.
  tight.ReserveTouched(1000, 0);
  EXPECT_EQ(tight.Size(), 0u);
  tight.Write(body);
  EXPECT_EQ(tight.ToVector(), body);
}

TEST(SwfTools, BitCountsAndFixedPoint) {
  EXPECT_EQ(GetBitsCount(0), 0);
  EXPECT_EQ(GetBitsCount(1), 1);
  EXPECT_EQ(GetBitsCount(255), 8);
  EXPECT_EQ(GetBitsCount(256), 9);
  EXPECT_EQ(GetBitsCount(0x7FFFFFFF), 31);
  EXPECT_THROW(GetBitsCount(0x80000000u), SwfError);
  // The second argument is added to the bits of the magnitude, 1 + 1 = 2, except that zero needs
  // no bits at all. INT32_MIN throws because its magnitude 2^31 is beyond the 31 bits GetBitsCount
  // accepts.
  EXPECT_EQ(GetBitsCountSigned(-1, 1), 2);
  EXPECT_EQ(GetBitsCountSigned(0, 1), 0);
  EXPECT_THROW(GetBitsCountSigned(INT32_MIN, 1), SwfError);
  EXPECT_EQ(MaxAbs(-5, 3), 5u);
  // The result is unsigned, so the magnitude of INT32_MIN can be returned.
  EXPECT_EQ(MaxAbs(1, -2, 3, INT32_MIN), 0x80000000u);
  // Bits are numbered from 1, the lowest, so bit 16 is 0x8000.
  EXPECT_TRUE(CheckBit(0x0001, 1));
  EXPECT_TRUE(CheckBit(0x8000, 16));
  EXPECT_FALSE(CheckBit(0x0001, 2));

  // 8.8 fixed point multiplies by 256: 30 x 256 = 0x1E00. The value 256 would need 65536, one more
  // than 16 bits hold, and negative values are refused.
  EXPECT_EQ(SingleToFixed88(30.0f), 0x1E00);
  EXPECT_EQ(SingleToFixed88(12.5f), 0x0C80);
  EXPECT_EQ(Fixed88ToSingle(0x1E00), 30.0f);
  EXPECT_EQ(Fixed88ToSingle(0x0C80), 12.5f);
  EXPECT_THROW(SingleToFixed88(256.0f), SwfError);
  EXPECT_THROW(SingleToFixed88(-1.0f), SwfError);
  EXPECT_EQ(SingleToFixed1616(0.5f), 32768);
  // -0.3 x 65536 is about -19660.8; the fraction is cut towards zero, not rounded to -19661.
  EXPECT_EQ(SingleToFixed1616(-0.3f), -19660);
  EXPECT_THROW(SingleToFixed1616(40000.0f), SwfError);

  // Pixels to twips, checked against the 32-bit range of the fields.
  EXPECT_EQ(ToTwips(-7), -140);
  EXPECT_EQ(ToTwips(INT32_MAX / kTwipsPerPixel), INT32_MAX / kTwipsPerPixel * kTwipsPerPixel);
  // The second argument replaces the factor of 20; with 1, the whole 32-bit range is allowed.
  EXPECT_EQ(ToTwips(INT32_MIN, 1), INT32_MIN);
  EXPECT_THROW(ToTwips(INT32_MAX / kTwipsPerPixel + 1), SwfError);
  EXPECT_THROW(ToTwips(INT32_MIN), SwfError);
  EXPECT_THROW(ToTwips(std::int64_t{INT32_MAX} + 1, 1), SwfError);
  EXPECT_THROW(ToTwips(INT64_MAX), SwfError);  // the product itself overflows
}

TEST(SwfTools, Colours) {
  EXPECT_EQ(SWFRGBA(1, 2, 3, 4).ToUInt32(), 0x04030201u);
  // A TColor holds red in its lowest byte, so 0x00332211 has red 0x11 and blue 0x33.
  EXPECT_EQ(ColorToSWFRGB(0x00332211), (TSWFRGBRec{0x11, 0x22, 0x33}));
  EXPECT_EQ(ColorToSWFRGBA(0x00332211, 0x80), (TSWFRGBARec{0x11, 0x22, 0x33, 0x80}));
  // A system colour: COLOR_WINDOW (5) is white.
  EXPECT_EQ(ColorToSWFRGBA(static_cast<TColor>(0xFF000005u), 255), (TSWFRGBARec{255, 255, 255, 255}));
  // Both axes arrive reversed. They are sorted and multiplied by 20: X 0 to 10 becomes 0 to 200, Y
  // 5 to 20 becomes 100 to 400.
  EXPECT_EQ(RectToSWFRect(TRect{10, 20, 0, 5}, true), (TSWFRectRec{0, 200, 100, 400}));
  EXPECT_THROW(RectToSWFRect(TRect{0, 0, INT32_MAX / 10, 0}, true), SwfError);
}

TEST(ValueClasses, RectKeepsItsAxesOrdered) {
  TSWFRect rect;
  rect.SetRec({10, 20, 0, 0});
  // -5 lies below the current Xmin of 10, so the two trade places and the old minimum becomes the
  // maximum.
  rect.SetXmax(-5);
  EXPECT_EQ(rect.Xmin(), -5);
  EXPECT_EQ(rect.Xmax(), 10);
  rect.SetTRect(TRect{0, 30, 20, 10});
  EXPECT_EQ(rect.GetRec(), (TSWFRectRec{0, 20, 10, 30}));
  EXPECT_EQ(rect.GetTRect(), (TRect{0, 10, 20, 30}));
}

TEST(ValueClasses, AlphaRules) {
  TSWFRGBA color(true);
  EXPECT_TRUE(color.HasAlpha());
  color.SetA(255);
  EXPECT_TRUE(color.HasAlpha());  // SetA never clears it
  TSWFRGBA opaque(false);
  EXPECT_EQ(opaque.A(), 255);
  opaque.SetA(10);
  EXPECT_TRUE(opaque.HasAlpha());
  // Switching alpha off also resets the value from 10 to 255, so no stale transparency remains.
  opaque.SetHasAlpha(false);
  EXPECT_EQ(opaque.A(), 255);

  TSWFRGB plain;
  plain.SetRGB({1, 2, 3});
  TSWFRGBA target(true);
  target.SetRGBA({9, 9, 9, 9});
  // A source without alpha makes the target opaque; its old alpha of 9 is not kept.
  target.Assign(plain);
  EXPECT_EQ(target.GetRGBA(), (TSWFRGBARec{1, 2, 3, 255}));
  TSWFRGBA source;
  source.SetRGBA({4, 5, 6, 7});
  TSWFRGB& base = target;
  base.Assign(source);  // through the virtual SetRGBA path
  EXPECT_EQ(target.GetRGBA(), (TSWFRGBARec{4, 5, 6, 7}));
}

TEST(ValueClasses, ColourTransformGroups) {
  TSWFColorTransform t;
  // Setting one alpha term switches on both its group and the alpha flag.
  t.SetMultA(128);
  EXPECT_TRUE(t.hasMult());
  EXPECT_TRUE(t.hasAlpha());
  EXPECT_FALSE(t.hasAdd());
  TSWFColorTransformRec rec;
  rec.hasAdd = true;
  rec.addR = 7;
  t.SetRec(rec);
  EXPECT_FALSE(t.hasAlpha());
  EXPECT_FALSE(t.hasMult());
  EXPECT_EQ(t.multA(), 128);  // terms of an absent group stay
  EXPECT_EQ(t.GetRec().addR, 7);
  // The setter takes 40000 without complaint; the refusal comes when a record is made from the
  // terms.
  t.SetAddG(40000);
  EXPECT_THROW(t.GetRec(), SwfError);
}

TEST(ValueClasses, MatrixScale) {
  TSWFMatrix m;
  m.SetTranslate(3, 4);
  EXPECT_FALSE(m.HasScale);
  // Scaling sets its own flag and leaves the translation alone. In 16.16 fixed point 0.5 is 32768
  // and 2.0 is 131072.
  m.SetScale(0.5f, 2.0f);
  EXPECT_TRUE(m.HasScale);
  EXPECT_EQ(m.GetRec(), SWFMatrix(true, false, 32768, 131072, 0, 0, 3, 4));
}

}  // namespace
}  // namespace swf
