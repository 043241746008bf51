/*
 * Extracts the format, length and data position of a WAV or MP3 sound. The path constructor picks
 * the kind by extension and delegates to the input constructor. For WAV, ReadWave locates the RIFF
 * region, then the "fmt " and "data" chunks inside it, and computes the sample count from the
 * format record. MP3 files, and WAV files whose format tag says MPEG, get their figures from
 * TMPEGaudio through ReadMpegInformation. Damaged content raises MediaError, while a WAV input
 * without a WAVE region leaves the fields at their initial values.
 */
#include "swf/wave_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "byte_cursor.h"
#include "platform/numbers.h"
#include "swf/media_error.h"
#include "swf/mpeg_audio.h"

namespace swf {

namespace {

constexpr std::size_t kChunkHeaderSize = 8;
// Only the start of a larger "fmt " chunk is read.
constexpr std::size_t kFormatRecordBytes = 256;

struct Chunk {
  std::uint64_t dataOffset = 0;
  std::uint64_t size = 0;  // cut to the bytes the enclosing region holds
};

struct ChunkHeader {
  std::array<char, 4> id{};
  std::uint32_t size = 0;
};

// Empty when fewer than 8 bytes remain, which ends the callers' walks.
std::optional<ChunkHeader> ReadChunkHeader(const MediaInput& input, std::uint64_t offset) {
  std::array<std::uint8_t, kChunkHeaderSize> bytes{};
  if (input.ReadAt(offset, bytes) != bytes.size()) return std::nullopt;
  ChunkHeader header;
  std::copy(bytes.begin(), bytes.begin() + 4, header.id.begin());
  header.size = media::ByteCursor(std::span(bytes).subspan(4), {offset + 4, "RIFF chunk size"}).U32LE();
  return header;
}

// Compares the four id characters only; the literal's terminating zero is the fifth element of
// text. Case and spaces count, so "fmt " needs its trailing space.
bool IdIs(const std::array<char, 4>& id, const char (&text)[5]) { return std::equal(id.begin(), id.end(), text); }

// Walks the chunks in [begin, end) and returns the first with the given id. Each step moves
// forward by at least one chunk header, so the walk ends.
std::optional<Chunk> FindChunk(const MediaInput& input, std::uint64_t begin, std::uint64_t end, const char (&id)[5]) {
  std::uint64_t position = begin;
  while (position + kChunkHeaderSize <= end) {
    const auto header = ReadChunkHeader(input, position);
    if (!header) return std::nullopt;
    const std::uint64_t dataOffset = position + kChunkHeaderSize;
    // The loop condition guarantees dataOffset <= end, so the subtraction cannot wrap. A chunk
    // claiming 1000 bytes with 600 left is returned with size 600.
    if (IdIs(header->id, id)) return Chunk{dataOffset, std::min<std::uint64_t>(header->size, end - dataOffset)};
    // A chunk of 5 bytes is followed by one pad byte, so the next header starts 6 bytes after
    // dataOffset. The sum is 64-bit, so a size near 4 GiB does not wrap back to an earlier
    // position.
    position = dataOffset + header->size + (header->size & 1);  // chunks are padded to even sizes
  }
  return std::nullopt;
}

// The RIFF chunk of form "WAVE" among the file's top-level chunks: its region after the form.
std::optional<Chunk> FindWaveRiff(const MediaInput& input) {
  std::uint64_t position = 0;
  while (position + kChunkHeaderSize + 4 <= input.Size()) {
    const auto header = ReadChunkHeader(input, position);
    if (!header) return std::nullopt;
    std::array<std::uint8_t, 4> form{};
    const std::uint64_t formOffset = position + kChunkHeaderSize;
    if (IdIs(header->id, "RIFF") && input.ReadAt(formOffset, form) == form.size() &&
        std::equal(form.begin(), form.end(), "WAVE")) {
      // The RIFF size includes the 4 bytes of the form. At position 0 with size 36 the chunk ends
      // at 44, and the region returned starts at 12 with 32 bytes. A size below 4 gives an empty
      // region.
      const std::uint64_t end = std::min<std::uint64_t>(formOffset + header->size, input.Size());
      return Chunk{formOffset + 4, end > formOffset + 4 ? end - formOffset - 4 : 0};
    }
    position = formOffset + header->size + (header->size & 1);
  }
  return std::nullopt;
}

// For counts, where the largest value is an acceptable answer to overflow. Offsets and sizes go
// through Checked32 instead, because a clamped one would point at the wrong bytes.
std::uint32_t Clamp32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t Checked32(std::uint64_t value, const char* what) {
  if (value > std::numeric_limits<std::uint32_t>::max()) throw MediaError(std::string(what) + " beyond 4 GiB");
  return static_cast<std::uint32_t>(value);
}

}  // namespace

SoundFileKind SoundFileKindOf(const std::filesystem::path& fileName) {
  std::string extension = fileName.extension().string();
  // std::toupper is undefined for negative values other than EOF, which a plain char above 127 can
  // be, so the character passes through unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (extension == ".MP3") return SoundFileKind::Mp3;
  if (extension == ".WAV") return SoundFileKind::Wav;
  return SoundFileKind::Other;
}

// An unknown extension leaves the object as default-constructed without opening the file.
// Input/output errors reach the caller only for MP3; format errors do so for both kinds, with the
// file name put in front.
TWaveReader::TWaveReader(const std::filesystem::path& fileName) {
  const SoundFileKind kind = SoundFileKindOf(fileName);
  if (kind == SoundFileKind::Other) return;
  try {
    *this = TWaveReader(MediaFileInput(fileName), kind);
  } catch (const std::system_error&) {
    if (kind == SoundFileKind::Mp3) throw;
    *this = TWaveReader();  // a WAV file that cannot be read leaves every field 0
  } catch (const MediaError& error) {
    throw error.WithContext(fileName.string());
  }
}

// An MP3 file counts as data from its first byte to its last, tags included. ReadMpegInformation
// runs first and throws if there is no frame.
TWaveReader::TWaveReader(const MediaInput& input, SoundFileKind kind) {
  if (kind == SoundFileKind::Mp3) {
    formatTag_ = kWaveFormatMp3File;
    ReadMpegInformation(input);
    dataOffset_ = 0;
    dataSize_ = Checked32(input.Size(), "MP3 file");
  } else if (kind == SoundFileKind::Wav) {
    ReadWave(input);
  }
  // Serves the uncompressed WAV case, where only a sample count is known. The rate is still 0 when
  // no WAVE region was found, so it must be checked before dividing.
  if (duration_ == 0 && samplesPerSec_ > 0) duration_ = static_cast<double>(sampleCount_) / samplesPerSec_;
}

void TWaveReader::ReadWave(const MediaInput& input) {
  const auto riff = FindWaveRiff(input);
  if (!riff) return;
  const std::uint64_t end = riff->dataOffset + riff->size;
  const auto format = FindChunk(input, riff->dataOffset, end, "fmt ");
  const auto data = FindChunk(input, riff->dataOffset, end, "data");
  if (format) {
    formatOffset_ = Checked32(format->dataOffset, "WAV format chunk");
    formatSize_ = Checked32(format->size, "WAV format chunk");
  }
  if (data) {
    dataOffset_ = Checked32(data->dataOffset, "WAV data chunk");
    dataSize_ = Checked32(data->size, "WAV data chunk");
  }

  // A missing "fmt " chunk reads as a record of zeros, which the checks below refuse.
  std::array<std::uint8_t, kFormatRecordBytes> record{};
  // Bytes that the chunk does not supply stay 0. A 14-byte chunk thus reads as 0 bits per sample
  // and is refused below, while the cursor can take its 16 bytes whatever the chunk's size.
  if (format) input.ReadAt(format->dataOffset, std::span(record).first(std::min<std::size_t>(format->size, record.size())));
  media::ByteCursor cursor(record, {formatOffset_, "WAV format record"});
  formatTag_ = cursor.U16LE();
  // For MPEG audio in a WAV file the frame header supplies channels, rate and duration. The return
  // skips the zero checks below, so such a record may hold 0 bits per sample.
  if (formatTag_ == kWaveFormatMpeg || formatTag_ == kWaveFormatMpegLayer3) {
    const std::uint32_t keepOffset = dataOffset_;
    const std::uint32_t keepSize = dataSize_;
    const std::uint16_t keepTag = formatTag_;
    ReadMpegInformation(input);
    formatTag_ = keepTag;
    dataOffset_ = keepOffset;
    dataSize_ = keepSize;
    return;
  }
  channels_ = cursor.U16LE();
  samplesPerSec_ = cursor.U32LE();
  cursor.Skip(6);  // average bytes per second, block align
  bitsPerSample_ = cursor.U16LE();
  // These checks protect the divisions by channels, bits and rate that follow.
  if (channels_ == 0) throw MediaError("WAV format record with 0 channels", formatOffset_);
  if (bitsPerSample_ == 0) throw MediaError("WAV format record with 0 bits per sample", formatOffset_);
  if (samplesPerSec_ == 0) throw MediaError("WAV format record with a sample rate of 0", formatOffset_);
  // Samples are counted per channel: 176400 bytes of 16-bit stereo are 1411200 / 32 = 44100. The
  // product is 64-bit because dataSize_ * 8 exceeds 32 bits from 512 MiB on.
  sampleCount_ = Clamp32(std::uint64_t{dataSize_} * 8 / (std::uint64_t{bitsPerSample_} * channels_));
}

// Both checks are needed, since ReadFrom returns true for readable input without a frame. Bits per
// sample are set to 16 because the frame header has no such field.
void TWaveReader::ReadMpegInformation(const MediaInput& input) {
  TMPEGaudio mpeg;
  if (!mpeg.ReadFrom(input) || !mpeg.Frame().found) throw MediaError("no MPEG audio frame found");
  channels_ = mpeg.Frame().modeId == kMpegChannelModeMono ? 1 : 2;
  samplesPerSec_ = static_cast<std::uint32_t>(mpeg.SampleRate());
  bitsPerSample_ = 16;
  duration_ = mpeg.Duration();
  const double samples = platform::RoundHalfEven(samplesPerSec_ * duration_);
  // Converting a double beyond the range of uint32 is undefined, so large values are cut off
  // before the cast.
  sampleCount_ = samples >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                      : static_cast<std::uint32_t>(samples);
  frameSize_ = static_cast<std::uint16_t>(mpeg.Frame().size);
  frameCount_ = mpeg.Frames();
  bitRate_ = static_cast<std::uint16_t>(std::clamp(mpeg.BitRate(), 0, 0xFFFF));
  samplesPerFrame_ = static_cast<std::uint16_t>(mpeg.SamplesPerFrame());
  // The count may come from a VBR header that claims more than the input can hold. With 417-byte
  // frames and 417000 bytes of input, a claim of 5000 frames becomes 1000.
  if (frameSize_ > 0 && std::uint64_t{frameSize_} * frameCount_ > input.Size()) {
    frameCount_ = Clamp32(input.Size() / frameSize_);
  }
}

}  // namespace swf
