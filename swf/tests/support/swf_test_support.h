#pragma once
// Byte-table helpers for the SWF tests: hex texts to bytes and back, and writing one object or one
// action list into bytes.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "swf/swf_object.h"
#include "swf/swf_stream.h"

namespace swf_test {

using Bytes = std::vector<std::uint8_t>;

// "BF E0 34 12" (blanks, line breaks and "|" between bytes are ignored) to bytes.
Bytes Hex(std::string_view text);
// Bytes to "BF E0 34 12".
std::string ToHex(std::span<const std::uint8_t> bytes);

// Appends bytes to a vector.
void Append(Bytes& to, std::span<const std::uint8_t> bytes);

// The whole tag (header and body) as WriteToStream writes it.
Bytes WriteTag(swf::TSWFObject& tag);
// Reads one whole tag (header and body) through the factory as the movie reader does; a tag that
// fails to read throws SwfError.
std::unique_ptr<swf::TSWFObject> ReadTag(std::span<const std::uint8_t> bytes,
                                         swf::TSWFReadOptions options = {6, true});

// Expects reading each whole tag (a hex table) to throw SwfError naming a tag: tagCode when given,
// any tag otherwise.
void ExpectReadRaises(std::span<const char* const> hexes, std::optional<std::uint16_t> tagCode,
                      swf::TSWFReadOptions options = {6, true});
inline void ExpectReadRaises(std::initializer_list<const char*> hexes, std::uint16_t tagCode) {
  ExpectReadRaises(std::span(hexes.begin(), hexes.size()), tagCode);
}

// Checks the usual properties of one tag case: it writes exactly `hex`, answers minVersion, reads
// back as the same class and writes the same bytes again, and so does its copy (Clone).
void ExpectTagCase(const std::string& name, swf::TSWFObject& tag, std::string_view hex, int minVersion,
                   swf::TSWFReadOptions options = {6, true});

// A movie for tests: tag objects and raw tags (for tags whose classes another area provides),
// written in order; BuildBody counts the frames and appends an End tag when the last item is none.
class TestMovie final : public swf::TBasedSWFStream {
 public:
  // A movie of width x height pixels at 12 frames per second.
  TestMovie(std::uint8_t version, int width, int height, bool compressed = false);

  // Appends a tag object; returns it.
  template <class T>
  T& Add(std::unique_ptr<T> tag) {
    T& ref = *tag;
    items_.emplace_back(std::unique_ptr<swf::TSWFObject>(std::move(tag)));
    return ref;
  }
  template <class T>
  T& Add() {
    return Add(std::make_unique<T>());
  }
  // Appends a tag given as its code and body bytes.
  void AddRaw(std::uint16_t tagCode, const Bytes& body);
  void ShowFrame();
  void BuildBody() override;
  // BuildBody, then the file bytes.
  Bytes Save();

 private:
  struct RawTag {
    std::uint16_t code;
    Bytes body;
  };
  std::vector<std::variant<std::unique_ptr<swf::TSWFObject>, RawTag>> items_;
};

// The body of a DefineShape (code 2) with one solid rectangle of width x height twips at the
// origin, for tests that place a character.
Bytes RectangleShapeBody(std::uint16_t id, std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g,
                         std::uint8_t b);
// The body of a DefineSprite (code 39) with one empty frame.
Bytes EmptySpriteBody(std::uint16_t id);

}  // namespace swf_test
