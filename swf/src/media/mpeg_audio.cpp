/*
 * Finds the first credible MPEG audio frame in an input and derives bit rate, duration and frame
 * count from it. ReadFrom loads the ID3 tags, reads a block after the ID3v2 tag and hands it to
 * Search, which stores the frame and any Xing, Info or VBRI header following it. The const getters
 * then compute their results from that stored state, so they mean something only after a
 * successful read that found a frame. The free functions turn header fields into table values and
 * yield 0 for combinations the tables do not cover.
 */
#include "swf/mpeg_audio.h"
#include "platform/bounded_reader.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "byte_cursor.h"
#include "platform/numbers.h"

namespace swf {

namespace {

// kbit/s by [MPEG-1 or not][layer I, II, III][index].
constexpr int kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

// Hz by version id and index.
constexpr int kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

bool ValidVersion(int versionId) noexcept { return versionId >= 0 && versionId <= 3 && versionId != kMpegVersionReserved; }
bool ValidLayer(int layerId) noexcept { return layerId >= 1 && layerId <= 3; }
// Index into the layer dimension of kBitRates: layer I first.
int LayerIndex(int layerId) noexcept { return 3 - layerId; }

// Where a Xing (or Info) or VBRI header sits after the frame header: after the side information.
int VbrHeaderOffset(const MpegFrameData& frame) noexcept {
  // The offsets are the 4 header bytes plus the side information: 4 + 17 and 4 + 32 for MPEG-1, 4
  // + 9 and 4 + 17 for the lower versions.
  const bool mono = frame.modeId == kMpegChannelModeMono;
  if (frame.versionId == kMpegVersion1) return mono ? 21 : 36;
  return mono ? 13 : 21;
}

// Does no bounds check: the caller must have made sure that at + 4 bytes exist.
std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
  return platform::LoadU32BE(bytes.data() + at);
}

bool HasText(std::span<const std::uint8_t> bytes, std::size_t at, const char (&text)[5]) noexcept {
  return at + 4 <= bytes.size() && std::equal(text, text + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}


}  // namespace

// The size checks cover the last byte each branch reads, so a header cut off by the end of the
// block counts as absent. Xing and Info hold the frame count before the byte count; VBRI holds
// them the other way round, hence the swapped offsets 14 and 10.
MpegVbrData FindVbrHeader(std::span<const std::uint8_t> block, std::size_t framePosition, const MpegFrameData& frame) {
  const std::size_t at = framePosition + static_cast<std::size_t>(VbrHeaderOffset(frame));
  MpegVbrData vbr;
  if ((HasText(block, at, "Xing") || HasText(block, at, "Info")) && at + 16 <= block.size()) {
    vbr = {true, std::string(block.begin() + static_cast<std::ptrdiff_t>(at), block.begin() + static_cast<std::ptrdiff_t>(at) + 4),
           Be32(block, at + 8), Be32(block, at + 12)};
  } else if (HasText(block, at, "VBRI") && at + 18 <= block.size()) {
    vbr = {true, "VBRI", Be32(block, at + 14), Be32(block, at + 10)};
  }
  return vbr;
}

// All versions but MPEG-1 share the second table. For example MPEG-1, layer id 1 (layer III) and
// index 9 give kBitRates[0][2][9], 128 kbit/s. Indexes 0 and 15 give 0.
int MpegBitRate(int versionId, int layerId, int bitRateId) noexcept {
  if (!ValidVersion(versionId) || !ValidLayer(layerId) || bitRateId < 0 || bitRateId > 15) return 0;
  return kBitRates[versionId == kMpegVersion1 ? 0 : 1][LayerIndex(layerId)][bitRateId];
}

// The reserved version needs no check of its own because its row holds zeros.
int MpegSampleRate(int versionId, int sampleRateId) noexcept {
  if (versionId < 0 || versionId > 3 || sampleRateId < 0 || sampleRateId > 3) return 0;
  return kSampleRates[versionId][sampleRateId];
}

int MpegSamplesPerFrame(int versionId, int layerId) noexcept {
  if (!ValidVersion(versionId) || !ValidLayer(layerId)) return 0;
  if (layerId == kMpegLayer1) return 384;
  if (layerId == kMpegLayer2) return 1152;
  return versionId == kMpegVersion1 ? 1152 : 576;
}

// Bytes per frame for a bit rate equal to the sample rate: samples divided by 8 bits, such as 1152
// / 8 = 144.
int MpegCoefficient(int versionId, int layerId) noexcept { return MpegSamplesPerFrame(versionId, layerId) / 8; }

// Needs the 11 sync bits and refuses reserved values. Bit rate index 0 is refused too, since no
// frame length can be computed from it. A header that passes therefore has a length above 0, which
// Search relies on to step to a different position.
bool IsFrameHeader(std::span<const std::uint8_t, 4> bytes) noexcept {
  const MpegFrameData frame = DecodeFrameHeader(bytes);
  return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && frame.versionId != kMpegVersionReserved &&
         frame.layerId != 0 && frame.bitRateId != 0 && frame.bitRateId != 15 && frame.sampleRateId != 3 &&
         frame.emphasisId != 2;
}

// Only splits the bits and accepts any input; IsFrameHeader judges them. FF FB 90 64 gives version
// id 3, layer id 1, bit rate index 9 (128 kbit/s), sample rate index 0 (44100 Hz) and mode 1.
MpegFrameData DecodeFrameHeader(std::span<const std::uint8_t, 4> bytes) noexcept {
  MpegFrameData frame;
  std::copy(bytes.begin(), bytes.end(), frame.data.begin());
  frame.versionId = bytes[1] >> 3 & 3;
  frame.layerId = bytes[1] >> 1 & 3;
  frame.protectionBit = (bytes[1] & 1) != 0;
  frame.bitRateId = bytes[2] >> 4;
  frame.sampleRateId = bytes[2] >> 2 & 3;
  frame.paddingBit = (bytes[2] >> 1 & 1) != 0;
  frame.privateBit = (bytes[2] & 1) != 0;
  frame.modeId = bytes[3] >> 6;
  frame.modeExtensionId = bytes[3] >> 4 & 3;
  frame.copyrightBit = (bytes[3] >> 3 & 1) != 0;
  frame.originalBit = (bytes[3] >> 2 & 1) != 0;
  frame.emphasisId = bytes[3] & 3;
  return frame;
}

// With 128 kbit/s, 44100 Hz and coefficient 144 this is 18432000 / 44100, cut to 417, or 418 with
// the padding byte.
int MpegFrameLength(const MpegFrameData& frame) noexcept {
  const std::int64_t bitRate = MpegBitRate(frame.versionId, frame.layerId, frame.bitRateId);
  const std::int64_t sampleRate = MpegSampleRate(frame.versionId, frame.sampleRateId);
  if (bitRate == 0 || sampleRate == 0) return 0;
  const std::int64_t coefficient = MpegCoefficient(frame.versionId, frame.layerId);
  const int padding = frame.paddingBit ? (frame.layerId == kMpegLayer1 ? 4 : 1) : 0;
  return static_cast<int>(coefficient * bitRate * 1000 / sampleRate) + padding;
}

void TMPEGaudio::ResetData() noexcept {
  fileLength_ = 0;
  frame_ = MpegFrameData{};
  vbr_ = MpegVbrData{};
  id3v1_.ResetData();
  id3v2_.ResetData();
}

// The try block is for opening the file, which can throw; ReadFrom catches its own exceptions.
bool TMPEGaudio::ReadFromFile(const std::filesystem::path& fileName) noexcept {
  ResetData();
  try {
    return ReadFrom(MediaFileInput(fileName));
  } catch (const std::exception&) {
    return false;
  }
}

// True means the input could be read, not that it holds MPEG audio: without a frame the state is
// cleared and the result is still true, so callers must check Frame().found as well.
bool TMPEGaudio::ReadFrom(const MediaInput& input) noexcept {
  ResetData();
  try {
    if (!id3v1_.ReadFrom(input) || !id3v2_.ReadFrom(input)) {
      ResetData();
      return false;
    }
    fileLength_ = input.Size();
    std::vector<std::uint8_t> block(kMpegSearchBlock);
    const std::size_t read = input.ReadAt(id3v2_.Size(), block);
    bool found = Search(std::span(block).first(read));
    // A short first read means the rest of the input has already been searched. A full one also
    // shows that the input extends past the tag, so the subtraction below cannot wrap.
    if (!found && read == block.size()) {
      const std::size_t again = input.ReadAt((fileLength_ - id3v2_.Size()) / 2, block);
      found = Search(std::span(block).first(again));
    }
    if (!found) ResetData();
    return true;
  } catch (const std::exception&) {
    ResetData();
    return false;
  }
}

// Looks for a frame header followed, one frame length further on, by another. Only the bytes
// that were actually read are looked at: the second header and the VBR header must lie inside
// them.
bool TMPEGaudio::Search(std::span<const std::uint8_t> block) {
  for (std::size_t offset = 0; offset <= kMpegMaxFrameLength && offset + 4 <= block.size(); ++offset) {
    const auto header = block.subspan(offset).first<4>();
    if (!IsFrameHeader(header)) continue;
    MpegFrameData frame = DecodeFrameHeader(header);
    const std::size_t length = static_cast<std::size_t>(MpegFrameLength(frame));
    const std::size_t next = offset + length;
    // Sync bits also turn up by chance in other data, so one match proves little. A header at
    // offset 100 with length 417 counts only if another starts at 517; otherwise the scan goes on
    // at 101.
    if (next + 4 > block.size() || !IsFrameHeader(block.subspan(next).first<4>())) continue;
    frame.found = true;
    frame.position = static_cast<int>(offset);
    frame.size = static_cast<int>(length);
    frame_ = frame;
    vbr_ = FindVbrHeader(block, offset, frame_);
    return true;
  }
  return false;
}

int TMPEGaudio::Padding() const noexcept {
  if (!frame_.paddingBit) return 0;
  return frame_.layerId == kMpegLayer1 ? 4 : 1;
}

std::uint64_t TMPEGaudio::AudioBytes() const noexcept {
  const std::uint64_t before = std::uint64_t{id3v2_.Size()} + static_cast<std::uint64_t>(frame_.position);
  return fileLength_ > before ? fileLength_ - before : 0;
}

// With a VBR header this is the average rate: 1044900 bytes in 2500 frames are 417.96 bytes per
// frame, and 417.96 x 44100 / 144 / 1000 rounds to 128. A frame count of 0 falls back to the rate
// in the frame header, avoiding a division by zero.
int TMPEGaudio::BitRate() const noexcept {
  const int coefficient = MpegCoefficient(frame_.versionId, frame_.layerId);
  if (vbr_.found && vbr_.frames > 0 && coefficient > 0) {
    const double bytesPerFrame = static_cast<double>(vbr_.bytes) / vbr_.frames - Padding();
    return platform::RoundToInt(bytesPerFrame * SampleRate() / coefficient / 1000);
  }
  return MpegBitRate(frame_.versionId, frame_.layerId, frame_.bitRateId);
}

int TMPEGaudio::SampleRate() const noexcept { return MpegSampleRate(frame_.versionId, frame_.sampleRateId); }

int TMPEGaudio::SamplesPerFrame() const noexcept { return MpegSamplesPerFrame(frame_.versionId, frame_.layerId); }

// A VBR header's count is returned as it stands, even 0. Otherwise the count is an estimate that
// takes the first frame's size for all frames.
std::uint32_t TMPEGaudio::Frames() const noexcept {
  if (vbr_.found) return vbr_.frames;
  if (!frame_.found || frame_.size <= 0) return 0;
  const std::uint64_t frames = AudioBytes() / static_cast<std::uint64_t>(frame_.size);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, std::numeric_limits<std::uint32_t>::max()));
}

// 2500 frames of 1152 samples at 44100 Hz last 65.3 seconds. Without a usable VBR count, the time
// is the audio bits divided by the bit rate.
double TMPEGaudio::Duration() const noexcept {
  if (!frame_.found || SampleRate() == 0) return 0;
  if (vbr_.found && vbr_.frames > 0) {
    return static_cast<double>(vbr_.frames) * MpegCoefficient(frame_.versionId, frame_.layerId) * 8 / SampleRate();
  }
  const int bitRate = BitRate();
  if (bitRate <= 0) return 0;
  return static_cast<double>(AudioBytes()) * 8 / bitRate / 1000;
}

}  // namespace swf
