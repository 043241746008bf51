#include "swf/sound_tags.h"

#include <string>

#include "swf/swf_error.h"

namespace swf {

// ---------------------------------------------------------------- DefineSound

int TSWFDefineSound::GetMinVersion() const {
  if (SoundFormat == kSoundFormatMP3 || SoundFormat == kSoundFormatUncompressedLE) return 4;
  if (SoundFormat == kSoundFormatNellymoser) return 6;
  return 1;
}

void TSWFDefineSound::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFDefineSound::ReadFromStream(TBitsEngine& engine) {
  SoundId = engine.ReadWord();
  SoundFormat = static_cast<std::uint8_t>(engine.ReadBits(4));
  SoundRate = static_cast<std::uint8_t>(engine.ReadBits(2));
  SoundSize = static_cast<std::uint8_t>(engine.ReadBits(1));
  SoundType = static_cast<std::uint8_t>(engine.ReadBits(1));
  SoundSampleCount = engine.ReadDWord();
  if (SoundFormat == kSoundFormatMP3) SeekSamples = static_cast<std::int16_t>(engine.ReadWord());
  ReadData(engine, engine.Input().Remaining());
}

void TSWFDefineSound::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(SoundId);
  engine.WriteBits(SoundFormat, 4);
  engine.WriteBits(SoundRate, 2);
  engine.WriteBits(SoundSize, 1);
  engine.WriteBits(SoundType, 1);
  engine.WriteDWord(SoundSampleCount);
  if (SoundFormat == kSoundFormatMP3) engine.WriteWord(static_cast<std::uint16_t>(SeekSamples));
  WriteData(engine);
}

// ---------------------------------------------------------------- StartSound

void TSWFStartSound::SetInPoint(std::uint32_t value) noexcept {
  inPoint_ = value;
  HasInPoint = value != 0;
}

void TSWFStartSound::SetOutPoint(std::uint32_t value) noexcept {
  outPoint_ = value;
  HasOutPoint = value != 0;
}

void TSWFStartSound::SetLoopCount(std::uint16_t value) noexcept {
  loopCount_ = value;
  HasLoops = value != 0;
}

void TSWFStartSound::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  SoundId = s.SoundId;
  SyncStop = s.SyncStop;
  SyncNoMultiple = s.SyncNoMultiple;
  HasEnvelope = s.HasEnvelope;
  HasLoops = s.HasLoops;
  HasOutPoint = s.HasOutPoint;
  HasInPoint = s.HasInPoint;
  if (s.HasInPoint) SetInPoint(s.inPoint_);
  if (s.HasOutPoint) SetOutPoint(s.outPoint_);
  if (s.HasLoops) SetLoopCount(s.loopCount_);
  if (s.HasEnvelope) SoundEnvelopes = s.SoundEnvelopes;
}

void TSWFStartSound::ReadFromStream(TBitsEngine& engine) {
  SoundId = engine.ReadWord();
  engine.ReadBits(2);  // reserved
  SyncStop = engine.ReadBits(1) != 0;
  SyncNoMultiple = engine.ReadBits(1) != 0;
  HasEnvelope = engine.ReadBits(1) != 0;
  HasLoops = engine.ReadBits(1) != 0;
  HasOutPoint = engine.ReadBits(1) != 0;
  HasInPoint = engine.ReadBits(1) != 0;
  if (HasInPoint) SetInPoint(engine.ReadDWord());
  if (HasOutPoint) SetOutPoint(engine.ReadDWord());
  if (HasLoops) SetLoopCount(engine.ReadWord());
  SoundEnvelopes.clear();
  if (HasEnvelope) {
    const std::uint8_t count = engine.ReadByte();
    SoundEnvelopes.reserve(count);
    for (int i = 0; i < count; ++i) {
      TSWFSoundEnvelope point;
      point.Pos44 = engine.ReadDWord();
      point.LeftLevel = engine.ReadWord();
      point.RightLevel = engine.ReadWord();
      SoundEnvelopes.push_back(point);
    }
  }
}

void TSWFStartSound::WriteTagBody(TBitsEngine& engine) {
  HasEnvelope = HasEnvelope && !SoundEnvelopes.empty();
  if (HasEnvelope && SoundEnvelopes.size() > 255) {
    throw SwfError(std::to_string(SoundEnvelopes.size()) + " envelope points do not fit the one-byte count");
  }
  engine.WriteWord(SoundId);
  engine.WriteBits(0, 2);
  engine.WriteBit(SyncStop);
  engine.WriteBit(SyncNoMultiple);
  engine.WriteBit(HasEnvelope);
  engine.WriteBit(HasLoops);
  engine.WriteBit(HasOutPoint);
  engine.WriteBit(HasInPoint);
  if (HasInPoint) engine.WriteDWord(inPoint_);
  if (HasOutPoint) engine.WriteDWord(outPoint_);
  if (HasLoops) engine.WriteWord(loopCount_);
  if (HasEnvelope) {
    engine.WriteByte(static_cast<std::uint8_t>(SoundEnvelopes.size()));
    for (const TSWFSoundEnvelope& point : SoundEnvelopes) {
      engine.WriteDWord(point.Pos44);
      engine.WriteWord(point.LeftLevel);
      engine.WriteWord(point.RightLevel);
    }
  }
}

// ---------------------------------------------------------------- SoundStreamHead, SoundStreamHead2

int TSWFSoundStreamHead::GetMinVersion() const { return StreamSoundCompression == kSoundFormatMP3 ? 4 : 1; }

int TSWFSoundStreamHead2::GetMinVersion() const {
  if (StreamSoundCompression == kSoundFormatMP3) return 4;
  if (StreamSoundCompression == kSoundFormatNellymoser) return 6;
  return 3;
}

void TSWFSoundStreamHead::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFSoundStreamHead::ReadFromStream(TBitsEngine& engine) {
  // Reserved bits in the rate's byte are dropped, so every value read can be written again.
  engine.ReadBits(4);
  PlaybackSoundRate = static_cast<std::uint8_t>(engine.ReadBits(2));
  PlaybackSoundSize = static_cast<std::uint8_t>(engine.ReadBits(1));
  PlaybackSoundType = static_cast<std::uint8_t>(engine.ReadBits(1));
  StreamSoundCompression = static_cast<std::uint8_t>(engine.ReadBits(4));
  StreamSoundRate = static_cast<std::uint8_t>(engine.ReadBits(2));
  StreamSoundSize = static_cast<std::uint8_t>(engine.ReadBits(1));
  StreamSoundType = static_cast<std::uint8_t>(engine.ReadBits(1));
  StreamSoundSampleCount = engine.ReadWord();
  if (StreamSoundCompression == kSoundFormatMP3 && BodySize > 4) {
    LatencySeek = static_cast<std::int16_t>(engine.ReadWord());
  }
}

void TSWFSoundStreamHead::WriteTagBody(TBitsEngine& engine) {
  engine.WriteBits(0, 4);
  engine.WriteBits(PlaybackSoundRate, 2);
  engine.WriteBits(PlaybackSoundSize, 1);
  engine.WriteBits(PlaybackSoundType, 1);
  engine.WriteBits(StreamSoundCompression, 4);
  engine.WriteBits(StreamSoundRate, 2);
  engine.WriteBits(StreamSoundSize, 1);
  engine.WriteBits(StreamSoundType, 1);
  engine.WriteWord(StreamSoundSampleCount);
  if (StreamSoundCompression == kSoundFormatMP3) engine.WriteWord(static_cast<std::uint16_t>(LatencySeek));
}

// ---------------------------------------------------------------- SoundStreamBlock

void TSWFSoundStreamBlock::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFSoundStreamBlock::ReadFromStream(TBitsEngine& engine) {
  if (StreamSoundCompression == kSoundFormatMP3) {
    SampleCount = engine.ReadWord();
    SeekSamples = static_cast<std::int16_t>(engine.ReadWord());
  }
  ReadData(engine, engine.Input().Remaining());
}

void TSWFSoundStreamBlock::WriteTagBody(TBitsEngine& engine) {
  if (StreamSoundCompression == kSoundFormatMP3) {
    engine.WriteWord(SampleCount);
    engine.WriteWord(static_cast<std::uint16_t>(SeekSamples));
  }
  WriteData(engine);
}

}  // namespace swf
