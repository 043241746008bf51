/*
 * Turns tag objects into tag bytes and back. ReadTagObject makes an object for a header's code and
 * lets it read inside the bounds of its body; WriteToStream lets an object write its body and then
 * fills in the header in front of it. A tag that could not be read is carried as an error tag,
 * which keeps the raw body and goes out under its source code. Bits pending in the engine are
 * flushed before bytes are written directly.
 */
#include "swf/swf_object.h"

#include <cstring>
#include <string>

#include "swf/swf_error.h"

namespace swf {

void TSWFObject::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFObject::WriteToStream(TBitsEngine& engine) {
  ByteBuffer& out = engine.Output();
  engine.FlushBits(true);
  // The body length is taken as everything behind the header position, so bytes already lying
  // there would be counted as part of the tag.
  if (out.Position() != out.Size()) throw std::logic_error("a tag is written at the end of its stream");
  if (TagCode > kMaxTagCode) throw SwfError("tag code " + std::to_string(TagCode) + " does not fit a tag header");
  // The body goes in place behind room for a long header; a short header then moves it down by
  // four bytes (bodies under 63 bytes only), so large bodies are never copied.
  const std::size_t headerPosition = out.Position();
  try {
    out.WriteZeros(6);
    WriteTagBody(engine);
    engine.FlushBits(false);
  } catch (const SwfError& error) {
    out.Resize(headerPosition);
    throw error.InTag(TagCode, 0);
  } catch (...) {
    out.Resize(headerPosition);
    throw;
  }
  const std::size_t bodyStart = headerPosition + 6;
  const std::size_t length = out.Size() - bodyStart;
  if (length > UINT32_MAX) {
    out.Resize(headerPosition);
    throw SwfError("body of " + std::to_string(length) + " bytes is too long for a tag", TagCode, 0);
  }
  BodySize = static_cast<std::uint32_t>(length);
  std::uint8_t* header = out.Data() + headerPosition;
  if (LongHeader || NeedsLongHeader(TagCode, length)) {
    platform::StoreU16LE(header, static_cast<std::uint16_t>((TagCode << 6) | 63));
    platform::StoreU32LE(header + 2, BodySize);
  } else {
    // Code 9 with a 3-byte body gives 9 * 64 + 3 = 579, stored as 43 02; the body then moves from
    // offset 6 to offset 2 and the tag ends after 5 bytes.
    platform::StoreU16LE(header, static_cast<std::uint16_t>((TagCode << 6) | length));
    std::memmove(header + 2, header + 6, length);
    out.Resize(headerPosition + 2 + length);
  }
  // Restores position equal to size, which the next WriteToStream insists on.
  out.Seek(out.Size());
}

std::unique_ptr<TSWFObject> TSWFObject::Clone() const {
  auto copy = CreateTagObject(TagCode);
  if (!copy) throw std::logic_error("no class for tag " + std::to_string(TagCode));
  copy->Assign(*this);
  return copy;
}

void TSWFErrorTag::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFErrorTag::WriteToStream(TBitsEngine& engine) {
  engine.FlushBits(true);
  ByteBuffer& out = engine.Output();
  // A visitor changes definedId_, not the raw bytes, so the id is put back into the first two
  // bytes here. Without an earlier visit the body goes out untouched.
  if (hasDefinedId_ && RawBody.size() >= 2) platform::StoreU16LE(RawBody.data(), definedId_);
  BodySize = static_cast<std::uint32_t>(RawBody.size());
  WriteTagHeader(out, SourceTagCode, BodySize, LongHeader || NeedsLongHeader(SourceTagCode, BodySize));
  out.Write(RawBody);
}

void TSWFErrorTag::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  if (!IsDefiningTagCode(SourceTagCode) || RawBody.size() < 2) return;
  // Loaded from the body once: a second load would undo an id that a visitor has changed but that
  // is not yet written back.
  if (!hasDefinedId_) {
    definedId_ = platform::LoadU16LE(RawBody.data());
    hasDefinedId_ = true;
  }
  visitor.Defines(definedId_);
}

std::unique_ptr<TSWFObject> TSWFErrorTag::Clone() const {
  auto copy = std::make_unique<TSWFErrorTag>();
  copy->Assign(*this);
  return copy;
}

TSWFTagHeader ReadTagHeader(ByteCursor& cursor) {
  TSWFTagHeader header;
  const std::uint16_t value = cursor.U16LE();
  header.TagCode = static_cast<std::uint16_t>(value >> 6);
  header.BodyLength = value & 63;
  // The bytes BF 00 give 191 = 2 * 64 + 63: code 2, and a long header whose length is in the next
  // four bytes.
  if (header.BodyLength == 63) {
    header.LongHeader = true;
    header.BodyLength = cursor.U32LE();
  }
  return header;
}

void WriteTagHeader(ByteBuffer& out, std::uint16_t tagCode, std::uint32_t bodyLength, bool longHeader) {
  if (tagCode > kMaxTagCode) throw SwfError("tag code " + std::to_string(tagCode) + " does not fit a tag header");
  if (!longHeader && bodyLength >= 63) throw std::logic_error("a short tag header holds at most 62 bytes");
  std::uint8_t header[6];
  if (longHeader) {
    platform::StoreU16LE(header, static_cast<std::uint16_t>((tagCode << 6) | 63));
    platform::StoreU32LE(header + 2, bodyLength);
    out.Write(header, 6);
  } else {
    platform::StoreU16LE(header, static_cast<std::uint16_t>((tagCode << 6) | bodyLength));
    out.Write(header, 2);
  }
}

void WriteTagFromStream(TBitsEngine& dest, std::uint16_t tagCode, std::span<const std::uint8_t> body) {
  dest.FlushBits(true);
  if (body.size() > UINT32_MAX) throw SwfError("body too long for a tag", tagCode, 0);
  WriteTagHeader(dest.Output(), tagCode, static_cast<std::uint32_t>(body.size()),
                 NeedsLongHeader(tagCode, body.size()));
  dest.Output().Write(body);
}

void WriteTagFromStream(TBitsEngine& dest, std::uint16_t tagCode, const ByteBuffer& body, std::uint32_t length) {
  const std::size_t available = body.Size() - body.Position();
  // A length of 0 asks for everything from the position to the end. The position itself does not
  // move.
  const std::size_t count = length == 0 ? available : length;
  if (count > available) {
    throw SwfError("tag body of " + std::to_string(count) + " bytes beyond its stream", tagCode, 0);
  }
  WriteTagFromStream(dest, tagCode, std::span<const std::uint8_t>(body.Data() + body.Position(), count));
}

std::unique_ptr<TSWFObject> ReadTagObject(TBitsEngine& engine, const TSWFTagHeader& header,
                                          const TSWFReadOptions& options) {
  ByteCursor& in = engine.Input();
  const std::size_t bodyStart = in.Position();
  // Checked before anything is read, since the seeks to bodyEnd below rely on it lying inside the
  // data.
  if (header.BodyLength > in.Remaining()) {
    throw SwfError("body of " + std::to_string(header.BodyLength) + " bytes runs past the data", header.TagCode,
                   bodyStart);
  }
  const std::size_t bodyEnd = bodyStart + header.BodyLength;
  TSWFReadContext& context = engine.Context();
  if (header.TagCode == kTagDefineSprite && context.TagDepth > 0) {
    throw SwfError("a DefineSprite inside another tag", header.TagCode, bodyStart);
  }
  auto object = CreateTagObject(header.TagCode);
  if (object) {
    // Counts the tags being read around a nested one; restored however reading ends.
    struct Depth {
      int& depth;
      explicit Depth(int& d) : depth(++d) {}
      ~Depth() { --depth; }
    } depth(context.TagDepth);
    object->SetReadOptions(options);
    object->BodySize = header.BodyLength;
    object->LongHeader = header.LongHeader;
    try {
      platform::ReaderLimit limit(in, header.BodyLength);
      engine.FlushBits(false);
      object->ReadFromStream(engine);
      engine.FlushBits(false);
    } catch (const SwfError& error) {
      // The limit went out of scope with the try block. Moving to the end of the body lets a
      // caller go on with the next tag after the error.
      in.Seek(bodyEnd);
      engine.FlushBits(false);
      throw error.InTag(header.TagCode, bodyStart);
    }
  }
  // Bytes the object left unread are skipped, and a code without a class skips its whole body and
  // returns null.
  in.Seek(bodyEnd);
  return object;
}

std::unique_ptr<TSWFErrorTag> MakeErrorTag(const TSWFTagHeader& header, std::span<const std::uint8_t> body,
                                           const std::string& errorText) {
  auto tag = std::make_unique<TSWFErrorTag>();
  tag->SourceTagCode = header.TagCode;
  tag->BodySize = static_cast<std::uint32_t>(body.size());
  tag->ErrorText = errorText;
  tag->RawBody.assign(body.begin(), body.end());
  tag->LongHeader = header.LongHeader;
  return tag;
}

}  // namespace swf
