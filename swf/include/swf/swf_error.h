#pragma once
// The one exception type of the SWF library. It says what failed and, once it has passed through
// a tag reader or writer, in which tag and at which byte offset of the body being read.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace swf {

class SwfError : public std::runtime_error {
 public:
  explicit SwfError(const std::string& message);
  SwfError(const std::string& message, std::uint16_t tagCode, std::uint64_t offset);

  // The failure without the tag and offset prefix.
  const std::string& Message() const noexcept { return message_; }
  std::optional<std::uint16_t> TagCode() const noexcept { return tagCode_; }
  std::optional<std::uint64_t> Offset() const noexcept { return offset_; }

  // The same failure placed in a tag; an error that names its tag already is returned unchanged,
  // so the innermost tag (a tag nested in a sprite) stays the one reported.
  SwfError InTag(std::uint16_t tagCode, std::uint64_t offset) const;

 private:
  std::string message_;
  std::optional<std::uint16_t> tagCode_;
  std::optional<std::uint64_t> offset_;
};

}  // namespace swf
