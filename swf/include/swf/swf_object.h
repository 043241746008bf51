#pragma once
// The tag base: TBasedSWFObject (root of tags and builder objects), TSWFObject (one tag, written
// with its header and read from its body), TSWFErrorTag, the tag header rules and the factory.
//
// Adding a tag class (the pattern every tag of the library follows):
//  1. Derive from TSWFObject in a header of swf/include/swf/; the constructor sets TagCode from
//     tag_codes.h.
//  2. WriteTagBody writes the body only. TSWFObject::WriteToStream writes it in place behind its
//     header and fills the header in with the measured length, so a body writer that patches a
//     placeholder uses differences of engine positions, never absolute ones.
//  3. ReadFromStream reads the body. The engine is limited to BodySize bytes from the body's
//     start, so reading past the body throws SwfError; raise SwfError for any other bad value
//     (a count beyond its slots, a size that goes negative). The reader keeps a tag that raises as
//     a TSWFErrorTag holding the original body, which is written back unchanged.
//  4. Assign copies the state: `*this = SourceAs(*this, source);` where copy assignment copies
//     everything (fields held by value or in std::optional), a hand-written copy only where it
//     does more (deep copies of owned lists, appended entries); GetMinVersion answers the lowest
//     SWF version the tag needs.
//  5. VisitCharacterIds hands every character id the tag defines to visitor.Defines and every id it
//     refers to to visitor.RefersTo (by reference: renumbering rewrites them).
//  6. SetReadOptions takes the file version and ParseActions when reading depends on them; a tag
//     that holds tags (DefineSprite) answers them in NestedTags.
//  7. Register the code in the table of tag_factory.cpp.
//  8. Tests: the byte-table write/read/round-trip cases of tests/format/tags_test.cpp, and every
//     file the tests write checked by swf_test::ExpectSwfparserAccepts (tests/support).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "swf/bits_engine.h"
#include "swf/source_as.h"
#include "swf/tag_codes.h"

namespace swf {

// Whether a tag of that code and body length gets the long header.
constexpr bool NeedsLongHeader(std::uint16_t tagCode, std::uint64_t bodyLength) noexcept {
  return bodyLength >= 63 || ForcesLongHeader(tagCode);
}

// Receives the character ids of a tag. Ids are passed by reference to the tag's own fields, so a
// visitor can rewrite them, also later: the references stay valid while the tag lives unchanged.
class TSWFCharacterIdVisitor {
 public:
  virtual void Defines(std::uint16_t& id) = 0;
  virtual void RefersTo(std::uint16_t& id) = 0;

 protected:
  ~TSWFCharacterIdVisitor() = default;
};

// What the reader tells a tag before it reads it.
struct TSWFReadOptions {
  std::uint8_t Version = 0;
  bool ParseActions = false;
};

// Root of every tag and builder object.
class TBasedSWFObject {
 public:
  TBasedSWFObject() = default;
  TBasedSWFObject(const TBasedSWFObject&) = delete;
  virtual ~TBasedSWFObject() = default;

  // Copies the state of another object of the same class (std::invalid_argument for another).
  virtual void Assign(const TBasedSWFObject& source) = 0;
  // 0 for tag objects, 1 for builder objects.
  virtual int LibraryLevel() const = 0;
  // The lowest SWF version the object needs.
  virtual int GetMinVersion() const { return 1; }
  // Writes the object's whole tag or tags. Throws SwfError for a value that does not fit.
  virtual void WriteToStream(TBitsEngine& engine) = 0;

 protected:
  // Objects are copied through Assign, which subclasses build on their copy assignment.
  TBasedSWFObject& operator=(const TBasedSWFObject&) = default;
};

// One tag.
class TSWFObject : public TBasedSWFObject {
 public:
  // Body length in bytes: set when written and before a body is read.
  std::uint32_t BodySize = 0;
  std::uint16_t TagCode = kTagError;
  // The tag was read with the long header form; it is written in that form again, so a tag read
  // and written back keeps its bytes even where a writer used the long form for a short body.
  bool LongHeader = false;

  // Copies BodySize, TagCode and LongHeader.
  void Assign(const TBasedSWFObject& source) override;
  int LibraryLevel() const override { return 0; }
  // Writes header and body at the end of the engine's output: the short header for bodies under
  // 63 bytes, the long one from 63, always for the codes that force it and with LongHeader. On
  // failure the output is left as it was and the SwfError names the tag.
  void WriteToStream(TBitsEngine& engine) override;
  // Reads the body from the engine's position (see the pattern above). Does nothing here.
  virtual void ReadFromStream(TBitsEngine& /*engine*/) {}
  // Writes the body only. Does nothing here.
  virtual void WriteTagBody(TBitsEngine& /*engine*/) {}

  virtual void SetReadOptions(const TSWFReadOptions& /*options*/) {}
  virtual void VisitCharacterIds(TSWFCharacterIdVisitor& /*visitor*/) {}
  // Tags nested in this one (a sprite's); they stay owned by this tag.
  virtual std::vector<TSWFObject*> NestedTags() const { return {}; }
  // A new object of the same class with the same state.
  virtual std::unique_ptr<TSWFObject> Clone() const;

  // The size of the tag as written: BodySize + 2, plus 4 for the long header.
  std::uint64_t GetFullSize() const noexcept {
    return BodySize + 2ull + (LongHeader || NeedsLongHeader(TagCode, BodySize) ? 4 : 0);
  }

 protected:
  TSWFObject() = default;
  explicit TSWFObject(std::uint16_t tagCode) noexcept : TagCode(tagCode) {}
};

// A tag the reader could not read: it keeps the failure and the original body, and writes the tag
// back exactly as it was read (a defining tag's leading id renumbered with the others).
class TSWFErrorTag final : public TSWFObject {
 public:
  TSWFErrorTag() noexcept : TSWFObject(kTagError) {}

  std::uint16_t SourceTagCode = kTagError;
  std::string ErrorText;
  std::vector<std::uint8_t> RawBody;
  void Assign(const TBasedSWFObject& source) override;
  void WriteToStream(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;
  std::unique_ptr<TSWFObject> Clone() const override;

 private:
  // The leading id of a defining tag, as visitors see and change it; written into the body.
  std::uint16_t definedId_ = 0;
  bool hasDefinedId_ = false;
};

// A tag header as read.
struct TSWFTagHeader {
  std::uint16_t TagCode = 0;
  std::uint32_t BodyLength = 0;
  bool LongHeader = false;
  std::size_t HeaderSize() const noexcept { return LongHeader ? 6 : 2; }
};

// Reads a tag header; a header cut short throws SwfError. The body length is as announced.
TSWFTagHeader ReadTagHeader(ByteCursor& cursor);
// Writes a tag header; throws SwfError for a code beyond 1023.
void WriteTagHeader(ByteBuffer& out, std::uint16_t tagCode, std::uint32_t bodyLength, bool longHeader);

// Writes a tag of tagCode whose body is given as bytes, with the header rules above.
void WriteTagFromStream(TBitsEngine& dest, std::uint16_t tagCode, std::span<const std::uint8_t> body);
// The same with Length bytes from the body stream's position; a Length of 0 means the rest of it.
void WriteTagFromStream(TBitsEngine& dest, std::uint16_t tagCode, const ByteBuffer& body, std::uint32_t length);

// A new object of the class registered for the code, or null for a code without one.
std::unique_ptr<TSWFObject> CreateTagObject(std::uint16_t tagCode);

// Reads one tag whose body (header.BodyLength bytes) starts at the engine's position: makes the
// object (null when the code has no class: the body is skipped), gives it the options and reads
// it within its body. The engine ends at the body's end. Throws SwfError naming the tag when the
// body is cut short or the tag fails to read. Tags that hold tags read them through this function
// too: a DefineSprite met inside another tag is refused, so nesting cannot recurse.
std::unique_ptr<TSWFObject> ReadTagObject(TBitsEngine& engine, const TSWFTagHeader& header,
                                          const TSWFReadOptions& options);

// An error tag for a tag that failed: the code, the body bytes and the failure.
std::unique_ptr<TSWFErrorTag> MakeErrorTag(const TSWFTagHeader& header, std::span<const std::uint8_t> body,
                                           const std::string& errorText);

}  // namespace swf
