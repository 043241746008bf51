// Opening a sound file: the file is opened once, checked to be a regular file, and handed to the
// reader of its kind, so what is checked is what is read.

#include "sonerra/sound_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/regular_file.h"
#include "readers.h"

namespace sonerra {

SoundError::SoundError(const std::filesystem::path& path, const std::string& what)
    : std::runtime_error(path.string() + ": " + what) {}

namespace {

// True for the RIFF family of WAV containers ("RIFF", "RIFX" or "RF64" and then "WAVE").
bool HasWavHeader(int fd) {
  std::array<char, 12> head{};
  if (::pread(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) return false;
  const std::string_view magic(head.data(), 4);
  return (magic == "RIFF" || magic == "RIFX" || magic == "RF64") && std::string_view(head.data() + 8, 4) == "WAVE";
}

}  // namespace

std::unique_ptr<SoundReader> SoundReader::Open(const std::filesystem::path& path) {
  platform::UniqueFd fd;
  try {
    fd = platform::OpenRegularFile(path);
  } catch (const std::system_error& error) {
    throw SoundError(path, "cannot open: " + error.code().message());
  }
  return HasWavHeader(fd.Get()) ? OpenWav(path, std::move(fd)) : OpenMpeg(path, std::move(fd));
}

void SanitizeSamples(std::span<float> samples) noexcept {
  constexpr float kLimit = 16.0f;
  for (float& sample : samples) {
    if (!std::isfinite(sample)) {
      sample = 0.0f;
    } else if (sample > kLimit) {
      sample = kLimit;
    } else if (sample < -kLimit) {
      sample = -kLimit;
    }
  }
}

void CheckFormatLimits(const std::filesystem::path& path, long rate, long channels) {
  if (rate < kMinSampleRate || rate > kMaxSampleRate) throw SoundError(path, "unsupported sample rate " + std::to_string(rate));
  if (channels < 1 || channels > kMaxChannels) throw SoundError(path, "unsupported channel count " + std::to_string(channels));
}

std::int32_t FramesToMilliseconds(std::int64_t frames, std::int64_t rate) {
  if (frames <= 0 || rate <= 0) return 0;
  const std::int64_t ms = frames / rate * 1000 + frames % rate * 1000 / rate;
  return ms > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(ms);
}

std::int64_t MillisecondsToFrames(std::int64_t milliseconds, std::int64_t rate) {
  if (milliseconds <= 0 || rate <= 0) return 0;
  return milliseconds / 1000 * rate + milliseconds % 1000 * rate / 1000;
}

}  // namespace sonerra
