#pragma once
// Where the MPEG audio frames of a sound's data lie, so a stream sound hands whole frames to each
// block: frame lengths vary (padding, variable bit rates), and a Xing, Info or VBRI frame at the
// start carries no sound and may have another length than the rest.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/media_input.h"

namespace swf::builder {

class Mp3Frames {
 public:
  std::size_t Count() const noexcept { return starts_.size(); }
  std::uint64_t Start(std::size_t index) const { return starts_.at(index); }
  std::uint64_t Size(std::size_t index) const { return before_.at(index + 1) - before_.at(index); }
  // Bytes of the frames [first, first + count).
  std::uint64_t Bytes(std::size_t first, std::size_t count) const { return before_.at(first + count) - before_.at(first); }
  // Whether frame index + 1 follows frame index directly in the file.
  bool Adjacent(std::size_t index) const { return Start(index) + Size(index) == Start(index + 1); }

  // The frames between begin and end: the first frame is a header followed one frame length on
  // by another of the same version, layer and sample rate; a Xing, Info or VBRI frame there is
  // left out; bytes between frames that are no frame (tags, junk) are skipped, and a frame cut
  // short by the end is left out. Throws std::system_error when the input cannot be read.
  static Mp3Frames Index(const MediaInput& input, std::uint64_t begin, std::uint64_t end);

 private:
  std::vector<std::uint64_t> starts_;
  // Bytes of the frames before frame i; one entry more than frames.
  std::vector<std::uint64_t> before_{0};
};

}  // namespace swf::builder
