#pragma once
// The error the media readers raise for a sound, picture or video file they cannot use.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace swf {

// Says what was wrong and, where known, at which byte of the file it was found. Reading a
// file that cannot be opened raises std::system_error instead.
class MediaError : public std::runtime_error {
 public:
  explicit MediaError(const std::string& message);
  MediaError(const std::string& message, std::uint64_t offset);

  // The same error with a context (the file name, the reader) put before the message.
  MediaError WithContext(const std::string& context) const;

  // The byte position in the file, when the fault has one.
  std::optional<std::uint64_t> Offset() const noexcept { return offset_; }
  // The message without the position.
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
  std::optional<std::uint64_t> offset_;
};

}  // namespace swf
