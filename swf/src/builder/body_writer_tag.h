#pragma once
// A tag whose body a function writes in place behind its header, so a builder object can write a
// tag over data it holds elsewhere (a sprite's control list, a video frame from its file) without
// a scratch copy of the body.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

#include "swf/swf_object.h"

namespace swf::builder {

class BodyWriterTag final : public TSWFObject {
 public:
  BodyWriterTag(std::uint16_t tagCode, std::function<void(TBitsEngine&)> body)
      : TSWFObject(tagCode), body_(std::move(body)) {}
  void Assign(const TBasedSWFObject&) override { throw std::logic_error("a body writer is not copied"); }
  void WriteTagBody(TBitsEngine& engine) override { body_(engine); }

 private:
  std::function<void(TBitsEngine&)> body_;
};

// Writes a tag of the code whose body the function writes (in the long header form when asked,
// else as the body's length needs); exceptions pass and leave the output unchanged.
inline void WriteTagBody(TBitsEngine& engine, std::uint16_t tagCode, std::function<void(TBitsEngine&)> body,
                         bool longHeader = false) {
  BodyWriterTag tag(tagCode, std::move(body));
  tag.LongHeader = longHeader;
  tag.WriteToStream(engine);
}

}  // namespace swf::builder
