/*
 * Turns integers, colours, rectangles, matrices and strings into a packed stream and back, bits
 * leaving and arriving most significant first. Writers append to out_ and readers take from in_,
 * and both directions share pendingBits_ and pendingBitCount_, which hold the fewer than eight
 * bits of a byte not yet finished. Packed records go through WriteBits and ReadBits and end with
 * FlushBits, so the next item starts on a byte boundary. Colours, strings that are read and Seek
 * go straight to the buffer or cursor without looking at the pending bits, so they belong on such
 * a boundary.
 */
#include "swf/bits_engine.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "swf/swf_error.h"
#include "swf/swf_tools.h"

namespace swf {

namespace {
// Accepts 0 to 32, the range for which the shifts in the writers stay defined.
void CheckCount(int count) {
  if (count < 0 || count > 32) throw SwfError("bit field of " + std::to_string(count) + " bits");
}

// The largest counts of the packed records: RECT and MATRIX counts have 5 bits, CXFORM 4.
constexpr int kMaxRecordCount = 31;
constexpr int kMaxTransformCount = 15;
}  // namespace

// Moves the byte position only. Bits still pending stay pending and would join the byte at the new
// place, so flush first.
void TBitsEngine::Seek(std::size_t position) {
  if (out_) {
    out_->Seek(position);
  } else {
    in_->Seek(position);
  }
}

void TBitsEngine::WriteBits(std::uint32_t value, int count) {
  CheckCount(count);
  if (count == 0) return;
  // A 32-bit field takes every value, and shifting a 32-bit integer by 32 is undefined, so that
  // width skips the test.
  if (count < 32 && (value >> count) != 0) {
    throw SwfError("value " + std::to_string(value) + " does not fit a field of " + std::to_string(count) + " bits");
  }
  // The pending bits and the new ones as one word; whole bytes leave most significant first.
  std::uint64_t word = (static_cast<std::uint64_t>(pendingBits_) << count) | value;
  // With 101 pending and the value 5 in 7 bits, the word is 1010000101: the byte 10100001 goes out
  // and 01 stays pending. At most 7 + 32 = 39 bits meet here, hence the 64-bit word.
  int total = pendingBitCount_ + count;
  while (total >= 8) {
    total -= 8;
    out_->WriteByte(static_cast<std::uint8_t>(word >> total));
  }
  pendingBitCount_ = total;
  pendingBits_ = static_cast<std::uint8_t>(word & ((1u << total) - 1));
}

void TBitsEngine::WriteSignedBits(std::int32_t value, int count) {
  CheckCount(count);
  if (count == 0 && value == 0) return;
  // Two's complement range: 5 bits hold -16 to 15. A width of 0 gets the empty range 0 to -1, so
  // any nonzero value is refused.
  const std::int64_t low = count == 0 ? 0 : -(std::int64_t{1} << (count - 1));
  const std::int64_t high = count == 0 ? -1 : (std::int64_t{1} << (count - 1)) - 1;
  if (value < low || value > high) {
    throw SwfError("value " + std::to_string(value) + " does not fit a signed field of " + std::to_string(count) +
                   " bits");
  }
  // Cuts off the sign extension, which WriteBits would reject as too large: -3 in 5 bits becomes
  // 11101, or 29.
  const std::uint32_t mask = count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1);
  WriteBits(static_cast<std::uint32_t>(value) & mask, count);
}

// With pad, a writer's last byte is filled with zeros: 5 pending bits get 3 more and the byte goes
// out. Without it the pending bits are dropped, which is how the record readers skip that padding.
void TBitsEngine::FlushBits(bool pad) {
  if (pendingBitCount_ > 0 && pad) WriteBits(0, 8 - pendingBitCount_);
  pendingBits_ = 0;
  pendingBitCount_ = 0;
}

void TBitsEngine::WriteWord(std::uint16_t value) {
  FlushBits(true);
  out_->WriteByte(static_cast<std::uint8_t>(value));
  out_->WriteByte(static_cast<std::uint8_t>(value >> 8));
}

// Pads to a byte boundary first and leaves nothing pending, so the output position taken before
// and after it in TSWFDefineBitsJPEG3::WriteTagBody is exact.
void TBitsEngine::WriteDWord(std::uint32_t value) {
  FlushBits(true);
  std::uint8_t bytes[4];
  platform::StoreU32LE(bytes, value);
  out_->Write(bytes, 4);
}

void TBitsEngine::WriteRGB(const TSWFRGBRec& color) {
  const std::uint8_t bytes[3] = {color.R, color.G, color.B};
  out_->Write(bytes, 3);
}

void TBitsEngine::WriteRGBA(const TSWFRGBARec& color) {
  const std::uint8_t bytes[4] = {color.R, color.G, color.B, color.A};
  out_->Write(bytes, 4);
}

void TBitsEngine::WriteRect(const TSWFRectRec& rect) {
  // One width serves all four sides. With 15 bits the record takes 5 + 4 * 15 = 65 bits, padded to
  // 9 bytes.
  const int n = SignedFieldWidth({rect.Xmin, rect.Xmax, rect.Ymin, rect.Ymax}, kMaxRecordCount);
  WriteBits(static_cast<std::uint32_t>(n), 5);
  WriteSignedBits(rect.Xmin, n);
  WriteSignedBits(rect.Xmax, n);
  WriteSignedBits(rect.Ymin, n);
  WriteSignedBits(rect.Ymax, n);
  FlushBits(true);
}

void TBitsEngine::WriteRect(const TRect& rect) { WriteRect(RectToSWFRect(rect, false)); }

void TBitsEngine::WriteMatrix(const TSWFMatrixRec& m) {
  WriteBit(m.HasScale);
  if (m.HasScale) {
    const int n = SignedFieldWidth({m.ScaleX, m.ScaleY}, kMaxRecordCount);
    WriteBits(static_cast<std::uint32_t>(n), 5);
    WriteSignedBits(m.ScaleX, n);
    WriteSignedBits(m.ScaleY, n);
  }
  WriteBit(m.HasSkew);
  if (m.HasSkew) {
    const int n = SignedFieldWidth({m.SkewX, m.SkewY}, kMaxRecordCount);
    WriteBits(static_cast<std::uint32_t>(n), 5);
    // The skew pair is stored Y first, unlike scale and translation; ReadMatrix relies on the same
    // order.
    WriteSignedBits(m.SkewY, n);
    WriteSignedBits(m.SkewX, n);
  }
  const int n = SignedFieldWidth({m.TranslateX, m.TranslateY}, kMaxRecordCount);
  WriteBits(static_cast<std::uint32_t>(n), 5);
  if (n > 0) {
    WriteSignedBits(m.TranslateX, n);
    WriteSignedBits(m.TranslateY, n);
  }
  FlushBits(true);
}

void TBitsEngine::WriteColorTransform(const TSWFColorTransformRec& t) {
  // Without alpha the field counts as 0, so a leftover value in the record cannot widen the
  // others.
  const std::int16_t addA = t.hasAlpha ? t.addA : 0;
  const std::int16_t multA = t.hasAlpha ? t.multA : 0;
  const int addBits = t.hasAdd ? SignedFieldWidth({t.addR, t.addG, t.addB, addA}, kMaxTransformCount) : 0;
  const int multBits = t.hasMult ? SignedFieldWidth({t.multR, t.multG, t.multB, multA}, kMaxTransformCount) : 0;
  // Both groups share one width: if the add terms need 9 bits and the mult terms 5, all are
  // written with 9. The flags go add first, but the mult terms precede the add terms.
  const int n = std::max(addBits, multBits);
  WriteBit(t.hasAdd);
  WriteBit(t.hasMult);
  if (t.hasAdd || t.hasMult) {
    WriteBits(static_cast<std::uint32_t>(n), 4);
    if (t.hasMult) {
      WriteSignedBits(t.multR, n);
      WriteSignedBits(t.multG, n);
      WriteSignedBits(t.multB, n);
      if (t.hasAlpha) WriteSignedBits(t.multA, n);
    }
    if (t.hasAdd) {
      WriteSignedBits(t.addR, n);
      WriteSignedBits(t.addG, n);
      WriteSignedBits(t.addB, n);
      if (t.hasAlpha) WriteSignedBits(t.addA, n);
    }
  }
  FlushBits(true);
}

void TBitsEngine::WriteString(std::string_view text, bool nullTerminated, bool /*utf8*/) {
  WriteChars({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, nullTerminated);
}

void TBitsEngine::WriteChars(std::span<const std::uint8_t> bytes, bool nullTerminated) {
  WriteBytes(bytes);
  if (nullTerminated) WriteByte(0);
}

void TBitsEngine::WriteBytes(std::span<const std::uint8_t> bytes) {
  if (pendingBitCount_ == 0) {
    out_->Write(bytes);
    return;
  }
  // Off a byte boundary each byte straddles two output bytes, and the number of pending bits is
  // the same afterwards.
  for (const std::uint8_t b : bytes) WriteBits(b, 8);
}

std::uint32_t TBitsEngine::ReadBits(int count) {
  if (count <= 0) return 0;
  if (count > 32) throw SwfError("bit field of " + std::to_string(count) + " bits");
  // Works on copies and stores them back at the end, so pending bits are not lost if reading a
  // byte throws midway.
  std::uint8_t pending = pendingBits_;
  int pendingCount = pendingBitCount_;
  std::uint64_t result = 0;
  while (count > pendingCount) {
    // Takes all pending bits as the top of what is still wanted. For 7 bits with 01 pending, 01
    // moves up by 5, then the top 5 bits of the next byte follow and 3 stay pending.
    result |= static_cast<std::uint64_t>(pending) << (count - pendingCount);
    count -= pendingCount;
    pending = in_->U8();
    pendingCount = 8;
  }
  result |= static_cast<std::uint64_t>(pending >> (pendingCount - count));
  pendingCount -= count;
  // Clears the bits already used; the next call merges the whole pending byte and would otherwise
  // mix them in.
  pendingBits_ = static_cast<std::uint8_t>(pending & ((1u << pendingCount) - 1));
  pendingBitCount_ = pendingCount;
  return static_cast<std::uint32_t>(result);
}

std::int32_t TBitsEngine::ReadSignedBits(int count) {
  const std::uint32_t raw = ReadBits(count);
  // Widths of 0 and 32 need no sign extension, and the shifts below would be undefined for them.
  if (count <= 0 || count >= 32) return static_cast<std::int32_t>(raw);
  // The top bit of the field is the sign: 11101 in 5 bits is 29, and setting all higher bits gives
  // -3.
  if (raw & (1u << (count - 1))) return static_cast<std::int32_t>(raw | ~((1u << count) - 1));
  return static_cast<std::int32_t>(raw);
}

TSWFRGBRec TBitsEngine::ReadRGB() {
  const auto b = in_->Bytes(3);
  return {b[0], b[1], b[2]};
}

TSWFRGBARec TBitsEngine::ReadRGBA() {
  const auto b = in_->Bytes(4);
  return {b[0], b[1], b[2], b[3]};
}

TRect TBitsEngine::ReadRect() {
  const int n = static_cast<int>(ReadBits(5));
  TRect r;
  r.Left = ReadSignedBits(n);
  r.Right = ReadSignedBits(n);
  r.Top = ReadSignedBits(n);
  r.Bottom = ReadSignedBits(n);
  FlushBits(false);
  return r;
}

TSWFMatrixRec TBitsEngine::ReadMatrix() {
  TSWFMatrixRec m;
  m.HasScale = ReadBits(1) != 0;
  if (m.HasScale) {
    const int n = static_cast<int>(ReadBits(5));
    m.ScaleX = ReadSignedBits(n);
    m.ScaleY = ReadSignedBits(n);
  }
  m.HasSkew = ReadBits(1) != 0;
  if (m.HasSkew) {
    const int n = static_cast<int>(ReadBits(5));
    m.SkewY = ReadSignedBits(n);
    m.SkewX = ReadSignedBits(n);
  }
  const int n = static_cast<int>(ReadBits(5));
  m.TranslateX = ReadSignedBits(n);
  m.TranslateY = ReadSignedBits(n);
  FlushBits(false);
  return m;
}

// The stream does not say whether alpha terms are present, so withAlpha must match what was
// written; otherwise every later term is read from the wrong bits.
TSWFColorTransformRec TBitsEngine::ReadColorTransform(bool withAlpha) {
  TSWFColorTransformRec t;
  t.hasAlpha = withAlpha;
  t.hasAdd = ReadBits(1) != 0;
  t.hasMult = ReadBits(1) != 0;
  if (t.hasAdd || t.hasMult) {
    const int n = static_cast<int>(ReadBits(4));
    // With at most 15 bits every term fits 16 bits signed.
    const auto term = [&] { return static_cast<std::int16_t>(ReadSignedBits(n)); };
    if (t.hasMult) {
      t.multR = term();
      t.multG = term();
      t.multB = term();
      if (withAlpha) t.multA = term();
    }
    if (t.hasAdd) {
      t.addR = term();
      t.addG = term();
      t.addB = term();
      if (withAlpha) t.addA = term();
    }
  }
  FlushBits(false);
  return t;
}

std::string TBitsEngine::ReadString() {
  // A string needs at least one byte: reading one where none is left is reading past the end (so a
  // count of strings cannot conjure entries out of nothing).
  if (in_->Remaining() == 0) in_->U8();
  const auto rest = in_->Rest();
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
  // Without a terminator the text runs to the end of the input.
  const std::size_t length = nul ? static_cast<std::size_t>(nul - rest.data()) : rest.size();
  std::string text(reinterpret_cast<const char*>(rest.data()), length);
  // Steps over the terminator too: for the bytes 41 42 00 43 the text is AB and the cursor moves
  // by 3.
  in_->Skip(nul ? length + 1 : length);
  return text;
}

// Consumes exactly length bytes, whatever the text: a field of 8 bytes holding AB and zeros gives
// two characters and still advances by 8.
std::string TBitsEngine::ReadFixedString(std::size_t length) {
  const auto bytes = in_->Bytes(length);
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
  const std::size_t textLength = nul ? static_cast<std::size_t>(nul - bytes.data()) : bytes.size();
  return std::string(reinterpret_cast<const char*>(bytes.data()), textLength);
}

}  // namespace swf
