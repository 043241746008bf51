#pragma once
// TBitsEngine: writes and reads the bit-packed and byte fields of SWF records, most significant
// bit first, on a ByteBuffer (writing) or a bounded ByteCursor (reading). Every tag, record and
// action of the library goes through it.
//
// Writing rules that decide where pad bits stand (the output must match byte for byte):
// WriteByte with bits pending packs the byte across the boundary without padding; WriteWord and
// WriteDWord pad first; WriteRGB and WriteRGBA go straight to the stream; every RECT, MATRIX and
// CXFORM ends padded. Readers mirror this, and every RECT, MATRIX and CXFORM reader drops the rest
// of its last byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "swf/byte_buffer.h"
#include "swf/swf_records.h"

namespace swf {

// State that tag readers share while one file is read: it belongs to one reader, never to the
// process, so two readers never see each other's values.
struct TSWFReadContext {
  // Glyph count of the DefineFont read last; DefineFontInfo reads that many codes.
  std::uint32_t FontGlyphCount = 0;
  // How many tags are being read around the current one (1 inside a sprite's body).
  int TagDepth = 0;
  // Blocks of raw data (pictures, sounds) are left as views of the bytes read, which the reader
  // then keeps unchanged while the tags live, instead of being copied into each tag.
  bool DataViews = false;
};

class TBitsEngine {
 public:
  // An engine that writes at the buffer's position. The buffer is not owned.
  explicit TBitsEngine(ByteBuffer& stream) noexcept : out_(&stream) {}
  // An engine that reads from the cursor's position; the cursor and context are not owned. Without
  // a context the engine uses one of its own.
  explicit TBitsEngine(ByteCursor& stream, TSWFReadContext* context = nullptr) noexcept
      : in_(&stream), context_(context ? context : &ownContext_) {}
  TBitsEngine(const TBitsEngine&) = delete;
  TBitsEngine& operator=(const TBitsEngine&) = delete;

  bool IsWriting() const noexcept { return out_ != nullptr; }
  // The stream written (only for a writing engine) or read (only for a reading engine).
  ByteBuffer& Output() noexcept { return *out_; }
  ByteCursor& Input() noexcept { return *in_; }
  TSWFReadContext& Context() noexcept { return *context_; }

  std::uint8_t PendingBits() const noexcept { return pendingBits_; }
  int PendingBitCount() const noexcept { return pendingBitCount_; }

  // Position in the stream (written or read). Body writers use differences of positions only:
  // a tag body is written in place behind its header.
  std::size_t Position() const noexcept { return out_ ? out_->Position() : in_->Position(); }
  void Seek(std::size_t position);

  // --- Writing. Values wider than their field throw SwfError instead of being cut.
  // The low count bits (0-32) of value, most significant first; value must fit them unsigned.
  void WriteBits(std::uint32_t value, int count);
  // A signed value in count bits two's complement; it must fit them.
  void WriteSignedBits(std::int32_t value, int count);
  void WriteBit(bool value) { WriteBits(value ? 1u : 0u, 1); }
  // Ends the partial byte: with pad, zero bits complete it and it is written; without, the pending
  // bits are dropped.
  void FlushBits(bool pad);
  void WriteByte(std::uint8_t value) {
    if (pendingBitCount_ == 0) {
      out_->WriteByte(value);
    } else {
      WriteBits(value, 8);
    }
  }
  void WriteWord(std::uint16_t value);
  void WriteDWord(std::uint32_t value);
  void WriteRGB(const TSWFRGBRec& color);
  void WriteRGBA(const TSWFRGBARec& color);
  void WriteRect(const TSWFRectRec& rect);
  // A Windows rectangle with each axis sorted, no scaling.
  void WriteRect(const TRect& rect);
  void WriteMatrix(const TSWFMatrixRec& matrix);
  // CXFORMWITHALPHA when hasAlpha is set, else CXFORM.
  void WriteColorTransform(const TSWFColorTransformRec& transform);
  // The text's bytes through WriteByte, then a 0 byte when nullTerminated. In-memory text is UTF-8
  // on this platform, so the conversion that utf8 asks for leaves the bytes as they are; the flag
  // stays so that every caller states what the file wants.
  void WriteString(std::string_view text, bool nullTerminated = true, bool utf8 = false);
  // Bytes through WriteByte, then a 0 byte when nullTerminated.
  void WriteChars(std::span<const std::uint8_t> bytes, bool nullTerminated);
  // A block of bytes in one copy (bitmap, sound and action data); packed like WriteChars when
  // bits are pending.
  void WriteBytes(std::span<const std::uint8_t> bytes);

  // --- Reading. A read past the end of the cursor's data throws SwfError; the pending state is
  // then unchanged.
  std::uint32_t ReadBits(int count);
  std::int32_t ReadSignedBits(int count);
  // Straight from the stream: pending bits are neither used nor cleared.
  std::uint8_t ReadByte() { return in_->U8(); }
  std::uint16_t ReadWord() { return in_->U16LE(); }
  std::uint32_t ReadDWord() { return in_->U32LE(); }
  std::span<const std::uint8_t> ReadBytes(std::size_t count) { return in_->Bytes(count); }
  TSWFRGBRec ReadRGB();
  TSWFRGBARec ReadRGBA();
  // left = Xmin, top = Ymin, right = Xmax, bottom = Ymax.
  TRect ReadRect();
  TSWFMatrixRec ReadMatrix();
  TSWFColorTransformRec ReadColorTransform(bool withAlpha);
  // Bytes up to and including a 0 byte (or the end of the data); the text before it. With no byte
  // left at all it throws SwfError like any read past the end.
  std::string ReadString();
  // Exactly length bytes; the text before the first 0 byte among them, or all of them.
  std::string ReadFixedString(std::size_t length);

 private:
  ByteBuffer* out_ = nullptr;
  ByteCursor* in_ = nullptr;
  TSWFReadContext ownContext_;
  TSWFReadContext* context_ = &ownContext_;
  std::uint8_t pendingBits_ = 0;
  int pendingBitCount_ = 0;
};

}  // namespace swf
