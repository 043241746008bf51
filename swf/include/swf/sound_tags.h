#pragma once
// Sound tags: DefineSound, StartSound (also the holder of the sound-info record that
// DefineButtonSound uses), SoundStreamHead, SoundStreamHead2 and SoundStreamBlock.

#include <cstdint>
#include <vector>

#include "swf/data_object.h"
#include "swf/swf_object.h"

namespace swf {

// Sound formats of DefineSound and the stream heads.
inline constexpr std::uint8_t kSoundFormatMP3 = 2;
inline constexpr std::uint8_t kSoundFormatUncompressedLE = 3;
inline constexpr std::uint8_t kSoundFormatNellymoser = 6;

// An event sound: its format fields, sample count and data. For MP3 the data follows SeekSamples.
class TSWFDefineSound final : public TSWFDataObject {
 public:
  TSWFDefineSound() noexcept : TSWFDataObject(kTagDefineSound) {}
  std::uint16_t SoundId = 0;
  // 4 bits: 2 MP3, 3 uncompressed little-endian, 6 Nellymoser.
  std::uint8_t SoundFormat = 0;
  // 2 bits: 5.5, 11, 22, 44 kHz.
  std::uint8_t SoundRate = 0;
  // 1 bit each: 16-bit samples, stereo.
  std::uint8_t SoundSize = 0;
  std::uint8_t SoundType = 0;
  std::uint32_t SoundSampleCount = 0;
  // MP3 only.
  std::int16_t SeekSamples = 0;

  // 4 for MP3 and uncompressed sound, 6 for Nellymoser, else 1.
  int GetMinVersion() const override;
  void Assign(const TBasedSWFObject& source) override;
  // A body shorter than its fields throws SwfError; the rest of the body is the data.
  void ReadFromStream(TBitsEngine& engine) override;
  // Throws SwfError for a field value wider than its bits.
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.Defines(SoundId); }
};

// One point of a sound envelope.
struct TSWFSoundEnvelope {
  std::uint32_t Pos44 = 0;
  std::uint16_t LeftLevel = 0;
  std::uint16_t RightLevel = 0;
  bool operator==(const TSWFSoundEnvelope&) const = default;
};

// Starts (or stops) an event sound; its body after SoundId is the sound-info record.
class TSWFStartSound final : public TSWFObject {
 public:
  TSWFStartSound() noexcept : TSWFObject(kTagStartSound) {}
  std::uint16_t SoundId = 0;
  bool SyncStop = false;
  bool SyncNoMultiple = false;
  // Written (and kept) as set only while SoundEnvelopes is not empty.
  bool HasEnvelope = false;
  bool HasLoops = false;
  bool HasOutPoint = false;
  bool HasInPoint = false;
  std::vector<TSWFSoundEnvelope> SoundEnvelopes;

  std::uint32_t InPoint() const noexcept { return inPoint_; }
  std::uint32_t OutPoint() const noexcept { return outPoint_; }
  std::uint16_t LoopCount() const noexcept { return loopCount_; }
  // Each stores the value and sets its flag to value != 0.
  void SetInPoint(std::uint32_t value) noexcept;
  void SetOutPoint(std::uint32_t value) noexcept;
  void SetLoopCount(std::uint16_t value) noexcept;

  // Copies the flags and, per flag set in the source, its value and the envelope points.
  void Assign(const TBasedSWFObject& source) override;
  // Reads SoundId and the sound-info record from the engine's position (also inside another
  // tag's body); a record cut short throws SwfError.
  void ReadFromStream(TBitsEngine& engine) override;
  // More than 255 envelope points throw SwfError (the count is one byte).
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(SoundId); }

 private:
  std::uint32_t inPoint_ = 0;
  std::uint32_t outPoint_ = 0;
  std::uint16_t loopCount_ = 0;
};

// The format of a streaming sound whose blocks follow frame by frame.
class TSWFSoundStreamHead : public TSWFObject {
 public:
  TSWFSoundStreamHead() noexcept : TSWFObject(kTagSoundStreamHead) {}
  // 2 bits, then 1 bit each.
  std::uint8_t PlaybackSoundRate = 0;
  std::uint8_t PlaybackSoundSize = 0;
  std::uint8_t PlaybackSoundType = 0;
  // 4 bits, 2 bits, then 1 bit each.
  std::uint8_t StreamSoundCompression = 0;
  std::uint8_t StreamSoundRate = 0;
  std::uint8_t StreamSoundSize = 0;
  std::uint8_t StreamSoundType = 0;
  std::uint16_t StreamSoundSampleCount = 0;
  // MP3 only.
  std::int16_t LatencySeek = 0;

  // 4 for MP3, else 1.
  int GetMinVersion() const override;
  void Assign(const TBasedSWFObject& source) override;
  // LatencySeek is read only for MP3 with a body longer than 4 bytes. The four reserved bits
  // before the playback rate are dropped.
  void ReadFromStream(TBitsEngine& engine) override;
  // LatencySeek is always written for MP3.
  void WriteTagBody(TBitsEngine& engine) override;

 protected:
  explicit TSWFSoundStreamHead(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
};

class TSWFSoundStreamHead2 final : public TSWFSoundStreamHead {
 public:
  TSWFSoundStreamHead2() noexcept : TSWFSoundStreamHead(kTagSoundStreamHead2) {}
  // 4 for MP3, 6 for Nellymoser, else 3.
  int GetMinVersion() const override;
};

// One frame's block of a streaming sound. Only a block whose StreamSoundCompression is MP3 (set
// by its creator before reading or writing) has SampleCount and SeekSamples before its data; a
// block read by the movie reader keeps its whole body as data, so it writes back unchanged.
class TSWFSoundStreamBlock final : public TSWFDataObject {
 public:
  TSWFSoundStreamBlock() noexcept : TSWFDataObject(kTagSoundStreamBlock) {}
  std::uint8_t StreamSoundCompression = 0;
  std::uint16_t SampleCount = 0;
  std::int16_t SeekSamples = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

}  // namespace swf
