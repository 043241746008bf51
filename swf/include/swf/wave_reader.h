#pragma once
// TWaveReader: the format, size and position of the audio data of a WAV (RIFF WAVE) or MP3
// file, read once by the constructor.

#include <cstdint>
#include <filesystem>

#include "swf/media_input.h"

namespace swf {

// The WAV format tags the library knows, and the mark for a file read as MP3.
inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::uint16_t kWaveFormatAdpcm = 2;
inline constexpr std::uint16_t kWaveFormatMpeg = 80;
inline constexpr std::uint16_t kWaveFormatMpegLayer3 = 85;
inline constexpr std::uint16_t kWaveFormatMp3File = 336;

// How a file's bytes are to be read: chosen from the file name's extension.
enum class SoundFileKind { Other, Mp3, Wav };

// ".MP3" and ".WAV" in any case; Other for anything else.
SoundFileKind SoundFileKindOf(const std::filesystem::path& fileName);

class TWaveReader {
 public:
  // Reads the file as its extension says. Another extension, or a WAV file that cannot be
  // opened or holds no RIFF WAVE chunk, leaves every field 0. Throws MediaError when an MP3 file
  // (or the MPEG data of a WAV file) has no frame, when a WAV format record has 0 channels,
  // 0 bits per sample or a sample rate of 0, or when an MP3 file is 4 GiB or larger;
  // std::system_error when an MP3 file cannot be opened.
  explicit TWaveReader(const std::filesystem::path& fileName);
  // The same for bytes already open.
  TWaveReader(const MediaInput& input, SoundFileKind kind);

  // 1 PCM, 2 ADPCM, 80 MPEG, 85 MPEG layer III, others as stored; 336 for an MP3 file.
  std::uint16_t FormatTag() const noexcept { return formatTag_; }
  std::uint16_t Channels() const noexcept { return channels_; }
  std::uint32_t SamplesPerSec() const noexcept { return samplesPerSec_; }
  std::uint16_t BitsPerSample() const noexcept { return bitsPerSample_; }
  // Samples per channel.
  std::uint32_t SampleCount() const noexcept { return sampleCount_; }
  // The "fmt " chunk's data (WAV only).
  std::uint32_t FormatOffset() const noexcept { return formatOffset_; }
  std::uint32_t FormatSize() const noexcept { return formatSize_; }
  // The audio data: the "data" chunk (cut to the bytes the file holds), or 0 and the file
  // length for an MP3 file.
  std::uint32_t DataOffset() const noexcept { return dataOffset_; }
  std::uint32_t DataSize() const noexcept { return dataSize_; }
  // MPEG data only.
  std::uint16_t SamplesPerFrame() const noexcept { return samplesPerFrame_; }
  std::uint16_t FrameSize() const noexcept { return frameSize_; }
  std::uint32_t FrameCount() const noexcept { return frameCount_; }
  std::uint16_t BitRate() const noexcept { return bitRate_; }  // kbit/s
  double Duration() const noexcept { return duration_; }       // seconds

 private:
  TWaveReader() = default;
  void ReadWave(const MediaInput& input);
  void ReadMpegInformation(const MediaInput& input);

  std::uint16_t formatTag_ = 0;
  std::uint16_t channels_ = 0;
  std::uint32_t samplesPerSec_ = 0;
  std::uint16_t bitsPerSample_ = 0;
  std::uint32_t sampleCount_ = 0;
  std::uint32_t formatOffset_ = 0;
  std::uint32_t formatSize_ = 0;
  std::uint32_t dataOffset_ = 0;
  std::uint32_t dataSize_ = 0;
  std::uint16_t samplesPerFrame_ = 0;
  std::uint16_t frameSize_ = 0;
  std::uint32_t frameCount_ = 0;
  std::uint16_t bitRate_ = 0;
  double duration_ = 0;
};

}  // namespace swf
