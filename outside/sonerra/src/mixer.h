#pragma once
// The mixer behind MixAudioToMp3File and AsynWaveToMp3File: sound parts placed one after the
// other, each with silence before and after, decoded, converted to one rate and channel count,
// scaled by its volume and encoded to MP3 block by block (no sound is held whole in memory).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

#include "mp3_writer.h"

namespace sonerra {

struct MixPart {
  std::filesystem::path path;  // empty: the part is only its gaps (length is ignored)
  std::int64_t startMs = 0;    // where playing starts inside the file
  std::int64_t lengthMs = -1;  // how much plays; negative: the rest of the file from startMs
  int volume = 100;            // percent; negative counts as 0
  std::int64_t leadMs = 0;     // silence before the sound
  std::int64_t trailMs = 0;    // silence after it
};

// Longest mix accepted (a day), so a damaged record cannot start an endless encode.
inline constexpr std::int64_t kMaxMixMilliseconds = 24LL * 60 * 60 * 1000;

// Told the percent done (0 at the start, 100 after the last block) after every block; returning
// false stops the mix.
using MixProgress = std::function<bool(int percent)>;

class MixStopped : public std::runtime_error {
 public:
  MixStopped() : std::runtime_error("stopped by the caller") {}
};

// Mixes the parts into an MP3 file at target, which appears only when complete (a failure or a
// stop leaves a previous file there unchanged). Negative gaps and starts count as 0. A sound that
// ends before its length is followed by silence for the rest, so the parts keep their places.
// Output settings: ChooseMp3Settings for the highest rate and channel count among the sounds
// (11025 Hz mono when there are none). Returns them. Throws SoundError for a sound that cannot be
// read, MixStopped, std::invalid_argument beyond kMaxMixMilliseconds, std::system_error when
// the output cannot be written and std::runtime_error from the encoder or resampler.
Mp3Settings MixToMp3(std::span<const MixPart> parts, const std::filesystem::path& target, const MixProgress& progress);

}  // namespace sonerra
