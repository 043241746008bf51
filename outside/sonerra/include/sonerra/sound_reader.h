#pragma once
// Reading sound files for the sound jobs: WAV through libsndfile, MPEG audio (MP3) through
// libmpg123, both decoded to interleaved float samples, nominally in [-1, 1] (a float WAV may go
// beyond; samples are limited to +-16 and non-finite ones read as 0).
// The kind is told by the content: a RIFF/RIFX/RF64 "WAVE" header is a WAV, anything else is
// tried as MPEG audio.
//
// Every reader of this file is meant for outside files: damaged, truncated or unsupported input
// raises SoundError, never undefined behaviour. Readers are not thread-safe; use one per thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace sonerra {

// The failure of a sound file: names the file and says what is wrong with it.
class SoundError : public std::runtime_error {
 public:
  SoundError(const std::filesystem::path& path, const std::string& what);
};

enum class SoundKind : std::int32_t { kWav = 1, kMpeg = 2 };

// Limits of what is accepted; anything beyond is refused as unsupported.
inline constexpr int kMinSampleRate = 1000;
inline constexpr int kMaxSampleRate = 384000;
inline constexpr int kMaxChannels = 8;

struct SoundFormat {
  SoundKind kind = SoundKind::kWav;
  int sampleRate = 0;     // sample frames per second
  int channels = 0;       // samples per frame, 1 to kMaxChannels
  int bitsPerSample = 0;  // of the stored samples; 0 for compressed data
  int bitRate = 0;        // kbit/s of an MPEG stream's first frame; 0 for a WAV
};

// A sound file open for decoding.
class SoundReader {
 public:
  // Opens and checks a file. Throws SoundError when it is missing, of neither kind, damaged, of a
  // format beyond the limits above, or (a WAV) shorter than its header declares.
  static std::unique_ptr<SoundReader> Open(const std::filesystem::path& path);

  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;
  virtual ~SoundReader() = default;

  const SoundFormat& Format() const { return format_; }
  const std::filesystem::path& Path() const { return path_; }

  // The exact number of sample frames (an MP3 is scanned whole on the first call). Throws
  // SoundError when an MP3 holds less than its header frame declares (a truncated file).
  virtual std::int64_t CountFrames() = 0;
  // Moves to a sample frame; a position at or past the end makes Read return 0. Throws SoundError.
  virtual void Seek(std::int64_t frame) = 0;
  // Decodes up to samples.size() / channels frames into samples (interleaved); returns the number
  // of frames, 0 at the end. Throws SoundError on damaged data and when an MP3 ends before its
  // header frame declares.
  virtual std::size_t Read(std::span<float> samples) = 0;

 protected:
  SoundReader(std::filesystem::path path, SoundFormat format) : path_(std::move(path)), format_(format) {}
  [[noreturn]] void Fail(const std::string& what) const { throw SoundError(path_, what); }

 private:
  std::filesystem::path path_;
  SoundFormat format_;
};

// Sample frames at a rate, as whole milliseconds (the fraction dropped); saturates at INT32_MAX.
std::int32_t FramesToMilliseconds(std::int64_t frames, std::int64_t rate);
// Milliseconds as sample frames at a rate (the fraction dropped); negative counts give 0.
std::int64_t MillisecondsToFrames(std::int64_t milliseconds, std::int64_t rate);

}  // namespace sonerra
