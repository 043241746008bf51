#pragma once
// TFlashSound: a WAV or MP3 file embedded as an event sound (DefineSound) or as the movie's
// stream sound, written block by block in step with the frames (SoundStreamHead2 once, then one
// SoundStreamBlock before each ShowFrame). Sound bytes go from the file straight into the body.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "swf/flash_object.h"

namespace swf {

class MediaFileInput;
class TSWFSoundStreamHead;
class TSWFStartSound;

namespace builder {
class Mp3Frames;
}

// SWF sound formats the sound writes.
inline constexpr std::uint8_t kSoundUncompressed = 0;
inline constexpr std::uint8_t kSoundAdpcm = 1;
inline constexpr std::uint8_t kSoundMp3 = 2;

class TFlashSound final : public TFlashIDObject {
 public:
  // An empty sound, or one loaded from fileName when that names an existing file (LoadFromFile;
  // its exceptions pass). A name of no existing file gives an empty sound.
  explicit TFlashSound(TFlashMovie* owner = nullptr, const std::filesystem::path& fileName = {});
  ~TFlashSound() override;

  // Reads the sound's properties (WAV or MP3 by the extension) and keeps the file open. Throws
  // SwfError "unsupported sound format ..." for a file the sound cannot write (another
  // extension, a WAV of another format than PCM, ADPCM or MP3, PCM of other than 8 or 16 bits
  // or 1 or 2 channels, MP3 data without frames), MediaError for a broken file and
  // std::system_error for one that cannot be read.
  void LoadFromFile(const std::filesystem::path& fileName);

  // 0 uncompressed, 1 ADPCM, 2 MP3.
  std::uint8_t Compression() const noexcept { return compression_; }
  // 0 (5.5 kHz), 1 (11 kHz), 2 (22 kHz), 3 (44 kHz).
  std::uint8_t RateCode() const noexcept { return rateCode_; }
  bool Is16Bit() const noexcept { return is16Bit_; }
  bool IsStereo() const noexcept { return isStereo_; }
  std::uint8_t BitsPerSample() const noexcept { return bitsPerSample_; }
  std::uint16_t SampleRate() const noexcept { return sampleRate_; }
  std::uint32_t SampleCount() const noexcept { return sampleCount_; }
  double Duration() const noexcept { return duration_; }
  std::uint32_t DataOffset() const noexcept { return dataOffset_; }
  std::uint32_t DataSize() const noexcept { return dataSize_; }
  // MP3: samples and bytes of one frame (the first sound frame), and the sound frames.
  std::uint16_t SamplesPerFrame() const noexcept { return samplesPerFrame_; }
  std::uint16_t FrameSize() const noexcept { return frameSize_; }
  std::uint32_t FrameCount() const noexcept { return frameCount_; }

  // A stream sound starts again at its data start when the data runs out; otherwise the last
  // block is padded with silence and later frames get no block.
  bool Loop = false;
  // The first seek-samples value of an MP3 stream and of a DefineSound.
  std::int16_t SeekSamples = 0;

  // Stream state (reset by PrepareStreamHead).
  std::uint16_t SamplesPerSWFFrame() const noexcept { return samplesPerSwfFrame_; }
  std::uint32_t BlockSize() const noexcept { return blockSize_; }
  std::uint16_t BlockCount() const noexcept { return static_cast<std::uint16_t>(blockCount_); }

  // A StartSound tag of this sound added to the owner (TFlashMovie::StartSound); null without owner.
  TSWFStartSound* StartSound();

  // 4 for MP3, else 1.
  int GetMinVersion() const override;
  // Every property; the file is opened again (std::system_error when that fails), so the copy
  // never shares the source's file.
  void Assign(const TBasedSWFObject& source) override;
  // One DefineSound tag: the sound data of uncompressed and MP3 sounds, none for ADPCM.
  void WriteToStream(TBitsEngine& engine) override;
  std::uint64_t EstimatedSize() const override { return dataSize_; }

  // Fills a stream head for the movie's frame rate and restarts the stream. Throws SwfError for a
  // rate that gives no sample per frame or more than 65535.
  void PrepareStreamHead(TSWFSoundStreamHead& head, float frameRate);
  // Writes the SoundStreamBlock of the next frame (nothing once a sound without loop has run out,
  // and nothing for ADPCM). A file that became shorter is padded with silence.
  void WriteStreamBlock(TBitsEngine& engine);

 private:
  void Reset() noexcept;
  void WritePcmBlock(TBitsEngine& engine);
  void WriteMp3Block(TBitsEngine& engine);
  // Copies count bytes of the file from offset into the engine's output; bytes the file no longer
  // holds become zeros. Answers whether all were there.
  bool CopyFromFile(TBitsEngine& engine, std::uint64_t offset, std::uint64_t count);
  // Copies the MP3 frames [first, first + count) into the output.
  void CopyFrames(TBitsEngine& engine, std::size_t first, std::size_t count);

  std::filesystem::path fileName_;
  std::unique_ptr<MediaFileInput> file_;
  std::unique_ptr<builder::Mp3Frames> frames_;
  std::uint8_t compression_ = kSoundUncompressed;
  std::uint8_t rateCode_ = 0;
  bool is16Bit_ = false;
  bool isStereo_ = false;
  std::uint8_t bitsPerSample_ = 0;
  std::uint16_t sampleRate_ = 0;
  std::uint32_t sampleCount_ = 0;
  double duration_ = 0;
  std::uint32_t dataOffset_ = 0;
  std::uint32_t dataSize_ = 0;
  std::uint16_t samplesPerFrame_ = 0;
  std::uint16_t frameSize_ = 0;
  std::uint32_t frameCount_ = 0;

  std::uint16_t samplesPerSwfFrame_ = 0;
  std::uint32_t blockSize_ = 0;
  // Uncompressed: the next byte of the file to read. MP3: the next frame to write.
  std::uint64_t readPosition_ = 0;
  std::size_t nextFrame_ = 0;
  // MP3: samples written, the seek of the next block, blocks written.
  std::int64_t totalSamples_ = 0;
  std::int64_t seek_ = 0;
  std::int64_t blockCount_ = 0;
  // The file became shorter than when it was opened: no more blocks.
  bool ended_ = false;
};

}  // namespace swf
