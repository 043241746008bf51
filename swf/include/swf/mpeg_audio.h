#pragma once
// MPEG audio (MPEG-1, MPEG-2 and MPEG-2.5, layers I to III): the frame header, the tables of
// the standard (ISO/IEC 11172-3 and 13818-3, MPEG-2.5 as MPEG-2), and TMPEGaudio, which finds
// the first frame of a file and its Xing, Info or VBRI header and derives bit rate, frames and length.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "swf/id3.h"
#include "swf/media_input.h"

namespace swf {

// Field ids of the frame header.
inline constexpr int kMpegVersion25 = 0;
inline constexpr int kMpegVersionReserved = 1;
inline constexpr int kMpegVersion2 = 2;
inline constexpr int kMpegVersion1 = 3;
inline constexpr int kMpegLayer3 = 1;
inline constexpr int kMpegLayer2 = 2;
inline constexpr int kMpegLayer1 = 3;
inline constexpr int kMpegChannelModeMono = 3;

// The largest frame the search expects, and the block it searches (twice that).
inline constexpr int kMpegMaxFrameLength = 1729;
inline constexpr int kMpegSearchBlock = 2 * kMpegMaxFrameLength;

// One frame header, decoded. The defaults are the reset values.
struct MpegFrameData {
  bool found = false;
  int position = 0;  // of the first frame, relative to the block it was found in
  int size = 0;      // the first frame's length in bytes
  std::array<std::uint8_t, 4> data{};
  int versionId = kMpegVersionReserved;
  int layerId = 0;
  bool protectionBit = false;
  int bitRateId = 0;
  int sampleRateId = 3;
  bool paddingBit = false;
  bool privateBit = false;
  int modeId = 4;
  int modeExtensionId = 4;
  bool copyrightBit = false;
  bool originalBit = false;
  int emphasisId = 2;
};

// The Xing or VBRI header of a variable-bit-rate file. Encoders write the Xing header as
// "Info" into constant-bit-rate files, often in a frame of another bit rate than the audio's
// (at low rates the header does not fit the audio's frame size), so it is read the same way:
// without it the length of such files would come out wrong.
struct MpegVbrData {
  bool found = false;
  std::string id;  // "Xing", "Info" or "VBRI"
  std::uint32_t frames = 0;
  std::uint32_t bytes = 0;
};

// Table values; 0 for reserved and out-of-range ids.
int MpegBitRate(int versionId, int layerId, int bitRateId) noexcept;      // kbit/s
int MpegSampleRate(int versionId, int sampleRateId) noexcept;             // Hz
int MpegSamplesPerFrame(int versionId, int layerId) noexcept;
// 48 for layer I, 144 for layer II and MPEG-1 layer III, 72 for MPEG-2/2.5 layer III.
int MpegCoefficient(int versionId, int layerId) noexcept;

// True when the four bytes form a usable frame header: sync bits set, version not reserved,
// layer not 0, bit-rate index neither free (0) nor bad (15), sample rate not 3, emphasis not 2.
bool IsFrameHeader(std::span<const std::uint8_t, 4> bytes) noexcept;
// Decodes every field of the header into a record (found stays false).
MpegFrameData DecodeFrameHeader(std::span<const std::uint8_t, 4> bytes) noexcept;
// The Xing, Info or VBRI header of the frame that starts at framePosition of the block (found is
// false when the frame carries none, or the block ends before its fields).
MpegVbrData FindVbrHeader(std::span<const std::uint8_t> block, std::size_t framePosition, const MpegFrameData& frame);
// trunc(coefficient x bit rate x 1000 / sample rate) + padding (4 for layer I, else 1); 0 when
// the header has no bit rate or sample rate.
int MpegFrameLength(const MpegFrameData& frame) noexcept;

class TMPEGaudio {
 public:
  TMPEGaudio() = default;

  // Reads the tags and looks for the first frame (in the block after the ID3v2 tag, then in the
  // block from the file's middle). False when a tag read or an input operation fails; true
  // otherwise, with every field reset when no frame was found. Never throws.
  bool ReadFromFile(const std::filesystem::path& fileName) noexcept;
  bool ReadFrom(const MediaInput& input) noexcept;
  void ResetData() noexcept;

  std::uint64_t FileLength() const noexcept { return fileLength_; }
  const MpegFrameData& Frame() const noexcept { return frame_; }
  const MpegVbrData& VBR() const noexcept { return vbr_; }
  const TID3v1& ID3v1() const noexcept { return id3v1_; }
  const TID3v2& ID3v2() const noexcept { return id3v2_; }

  // kbit/s: from the VBR header when it counts frames, else the first frame's table value.
  int BitRate() const noexcept;
  int SampleRate() const noexcept;
  int SamplesPerFrame() const noexcept;
  // The VBR header's frame count, else the audio bytes over the first frame's length.
  std::uint32_t Frames() const noexcept;
  // Seconds; 0 without a frame.
  double Duration() const noexcept;

 private:
  bool Search(std::span<const std::uint8_t> block);
  std::uint64_t AudioBytes() const noexcept;
  int Padding() const noexcept;

  std::uint64_t fileLength_ = 0;
  MpegFrameData frame_;
  MpegVbrData vbr_;
  TID3v1 id3v1_;
  TID3v2 id3v2_;
};

}  // namespace swf
