/*
 * Builds error texts and keeps the bare message beside them, so that InTag can add a tag and
 * offset once; an error that already names a tag keeps its place.
 */
#include "swf/swf_error.h"

namespace swf {

SwfError::SwfError(const std::string& message) : std::runtime_error(message), message_(message) {}

SwfError::SwfError(const std::string& message, std::uint16_t tagCode, std::uint64_t offset)
    : std::runtime_error("tag " + std::to_string(tagCode) + " at offset " + std::to_string(offset) + ": " +
                         message),
      message_(message),
      tagCode_(tagCode),
      offset_(offset) {}

SwfError SwfError::InTag(std::uint16_t tagCode, std::uint64_t offset) const {
  if (tagCode_) return *this;
  return SwfError(message_, tagCode, offset);
}

}  // namespace swf
