/*
 * Reads the format of a WAV or MP3 file, keeps the file open, and writes its data either as one
 * sound definition or as a series of stream blocks. Loading fills the format fields that both ways
 * use. For streaming, the head has to be prepared first: it works out the samples per movie frame
 * and rewinds the counters, and each block then goes on from where the last one stopped. PCM
 * blocks have one fixed size, while MP3 blocks hold whole frames and track their distance from the
 * frame clock.
 */
#include "swf/flash_sound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "mp3_frames.h"
#include "swf/flash_movie.h"
#include "swf/id3.h"
#include "swf/media_input.h"
#include "swf/sound_tags.h"
#include "swf/swf_error.h"
#include "swf/wave_reader.h"

namespace swf {

namespace {

// The largest block whose header is the short form.
constexpr std::uint32_t kShortBlockLimit = 62;
// An empty MP3 block: sample count 0 and seek 0.
constexpr std::uint32_t kEmptyMp3BlockSize = 4;

[[noreturn]] void Unsupported(const std::string& what, const std::filesystem::path& fileName) {
  throw SwfError("unsupported sound format (" + what + "): " + fileName.string());
}

// The SWF rate code from the sample rate: the rate / 5000 with the remainder dropped.
std::uint8_t RateCodeOf(std::uint32_t sampleRate) {
  // The usual rates divide like this: 5512 gives 1, 11025 gives 2, 22050 gives 4 and 44100 gives
  // 8, which become the codes 0 to 3.
  switch (sampleRate / 5000) {
    case 1: return 0;
    case 2: return 1;
    case 3:
    case 4: return 2;
    case 8: return 3;
    default: return 0;
  }
}

// Pending bits are flushed first, because the header goes to the byte output directly. A length of
// 63 or more needs the long form, since 63 in the short length field is the mark for it.
void WriteBlockHeader(TBitsEngine& engine, std::uint64_t length) {
  engine.FlushBits(true);
  if (length > UINT32_MAX) throw SwfError("sound block of " + std::to_string(length) + " bytes");
  WriteTagHeader(engine.Output(), kTagSoundStreamBlock, static_cast<std::uint32_t>(length), length > kShortBlockLimit);
}

}  // namespace

// An empty or missing path gives an object without sound instead of an error, but a file that
// exists and cannot be used still throws. The error code keeps the existence test itself from
// throwing.
TFlashSound::TFlashSound(TFlashMovie* owner, const std::filesystem::path& fileName) : TFlashIDObject(owner) {
  std::error_code error;
  if (!fileName.empty() && std::filesystem::exists(fileName, error)) LoadFromFile(fileName);
}

TFlashSound::~TFlashSound() = default;

void TFlashSound::Reset() noexcept {
  file_.reset();
  frames_.reset();
  compression_ = kSoundUncompressed;
  rateCode_ = 0;
  is16Bit_ = isStereo_ = false;
  bitsPerSample_ = 0;
  sampleRate_ = 0;
  sampleCount_ = 0;
  duration_ = 0;
  dataOffset_ = dataSize_ = 0;
  samplesPerFrame_ = frameSize_ = 0;
  frameCount_ = 0;
  ended_ = false;
}

void TFlashSound::LoadFromFile(const std::filesystem::path& fileName) {
  const TWaveReader reader(fileName);
  std::uint8_t compression = kSoundUncompressed;
  switch (reader.FormatTag()) {
    case kWaveFormatPcm:
      compression = kSoundUncompressed;
      if (reader.BitsPerSample() != 8 && reader.BitsPerSample() != 16) {
        Unsupported(std::to_string(reader.BitsPerSample()) + "-bit PCM", fileName);
      }
      if (reader.Channels() != 1 && reader.Channels() != 2) {
        Unsupported("PCM with " + std::to_string(reader.Channels()) + " channels", fileName);
      }
      break;
    case kWaveFormatAdpcm:
      compression = kSoundAdpcm;
      break;
    case kWaveFormatMpegLayer3:
    case kWaveFormatMp3File:
      compression = kSoundMp3;
      break;
    default:
      Unsupported(reader.FormatTag() == 0 ? "no WAV or MP3 sound found" : "WAV format " + std::to_string(reader.FormatTag()),
                  fileName);
  }
  auto file = std::make_unique<MediaFileInput>(fileName);
  std::unique_ptr<builder::Mp3Frames> frames;
  if (compression == kSoundMp3) {
    // An MP3 file's data is the whole file: its ID3v2 tag is skipped, so no frame is looked for
    // inside it (pictures in tags hold bytes that look like frame headers).
    std::uint64_t begin = reader.DataOffset();
    if (reader.FormatTag() == kWaveFormatMp3File) {
      TID3v2 tag;
      if (tag.ReadFrom(*file)) begin += tag.Size();
    }
    // The end is counted from the reader's data offset, not from begin, so skipping a tag does not
    // push it past the data.
    frames = std::make_unique<builder::Mp3Frames>(
        builder::Mp3Frames::Index(*file, begin, std::uint64_t{reader.DataOffset()} + reader.DataSize()));
    // At least one frame is required, as the size of frame 0 is read below.
    if (frames->Count() == 0) Unsupported("no MP3 frames in the sound data", fileName);
  }

  // Reading, checking and indexing are over by now, so a refused file has left the former sound as
  // it was.
  Reset();
  fileName_ = fileName;
  compression_ = compression;
  sampleRate_ = static_cast<std::uint16_t>(reader.SamplesPerSec());
  rateCode_ = RateCodeOf(reader.SamplesPerSec());
  bitsPerSample_ = static_cast<std::uint8_t>(reader.BitsPerSample());
  is16Bit_ = bitsPerSample_ != 8;
  isStereo_ = reader.Channels() == 2;
  dataOffset_ = reader.DataOffset();
  dataSize_ = reader.DataSize();
  sampleCount_ = reader.SampleCount();
  duration_ = reader.Duration();
  if (frames) {
    samplesPerFrame_ = reader.SamplesPerFrame();
    frameCount_ = static_cast<std::uint32_t>(frames->Count());
    // The first frame's size stands for all of them later, when WriteMp3Block works out how much
    // silence replaces missing frames.
    frameSize_ = static_cast<std::uint16_t>(frames->Size(0));
  }
  file_ = std::move(file);
  frames_ = std::move(frames);
  readPosition_ = dataOffset_;
}

TSWFStartSound* TFlashSound::StartSound() { return Owner() ? &Owner()->StartSound(GetCharacterId()) : nullptr; }

int TFlashSound::GetMinVersion() const { return compression_ == kSoundMp3 ? 4 : 1; }

void TFlashSound::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  const auto& s = static_cast<const TFlashSound&>(source);
  if (&s == this) return;
  // Opens the file again by its path, so that each sound has its own input. Where a running stream
  // stood is not copied; the copy needs its own PrepareStreamHead before it writes blocks.
  file_ = s.file_ ? std::make_unique<MediaFileInput>(s.file_->Path()) : nullptr;
  frames_ = s.frames_ ? std::make_unique<builder::Mp3Frames>(*s.frames_) : nullptr;
  fileName_ = s.fileName_;
  compression_ = s.compression_;
  rateCode_ = s.rateCode_;
  is16Bit_ = s.is16Bit_;
  isStereo_ = s.isStereo_;
  bitsPerSample_ = s.bitsPerSample_;
  sampleRate_ = s.sampleRate_;
  sampleCount_ = s.sampleCount_;
  duration_ = s.duration_;
  dataOffset_ = s.dataOffset_;
  dataSize_ = s.dataSize_;
  samplesPerFrame_ = s.samplesPerFrame_;
  frameSize_ = s.frameSize_;
  frameCount_ = s.frameCount_;
  Loop = s.Loop;
  SeekSamples = s.SeekSamples;
  readPosition_ = dataOffset_;
}

// Appends exactly count bytes in any case: what the file can no longer supply is filled with
// zeros, so a length already written in a header stays true. False tells the caller that the file
// came up short.
bool TFlashSound::CopyFromFile(TBitsEngine& engine, std::uint64_t offset, std::uint64_t count) {
  if (count == 0) return true;
  engine.FlushBits(true);
  std::uint8_t* target = engine.Output().Append(static_cast<std::size_t>(count));
  const std::size_t copied = file_->ReadAt(offset, {target, static_cast<std::size_t>(count)});
  if (copied == count) return true;
  std::memset(target + copied, 0, static_cast<std::size_t>(count - copied));
  return false;
}

void TFlashSound::CopyFrames(TBitsEngine& engine, std::size_t first, std::size_t count) {
  const std::size_t end = first + count;
  // Frames that touch in the file are read in one go. If frames 0 to 2 are adjacent and 3 lies
  // after a gap, the first read covers three frames and the next begins at 3.
  for (std::size_t i = first; i < end;) {
    std::size_t last = i;
    while (last + 1 < end && frames_->Adjacent(last)) ++last;
    // A file that became shorter ends the stream after this block.
    if (!CopyFromFile(engine, frames_->Start(i), frames_->Bytes(i, last - i + 1))) ended_ = true;
    i = last + 1;
  }
}

void TFlashSound::WriteToStream(TBitsEngine& engine) {
  TSWFDefineSound tag;
  tag.SoundId = GetCharacterId();
  tag.SoundFormat = compression_;
  tag.SoundRate = rateCode_;
  tag.SoundSize = is16Bit_ ? 1 : 0;
  tag.SoundType = isStereo_ ? 1 : 0;
  tag.SoundSampleCount = sampleCount_;
  tag.SeekSamples = SeekSamples;
  if (file_ && compression_ == kSoundUncompressed) {
    // The data is copied when the tag calls back during WriteToStream below, straight from the
    // file to the output, so the sound is never held in memory as a whole.
    tag.OnDataWrite = [this](TSWFDataObject&, TBitsEngine& e) { CopyFromFile(e, dataOffset_, dataSize_); };
  } else if (file_ && compression_ == kSoundMp3) {
    tag.OnDataWrite = [this](TSWFDataObject&, TBitsEngine& e) { CopyFrames(e, 0, frames_->Count()); };
  }
  tag.WriteToStream(engine);
}

void TFlashSound::PrepareStreamHead(TSWFSoundStreamHead& head, float frameRate) {
  head.StreamSoundCompression = compression_ == kSoundUncompressed ? kSoundFormatUncompressedLE : compression_;
  head.StreamSoundRate = rateCode_;
  head.StreamSoundSize = is16Bit_ ? 1 : 0;
  head.StreamSoundType = isStereo_ ? 1 : 0;
  head.PlaybackSoundRate = head.StreamSoundRate;
  head.PlaybackSoundSize = head.StreamSoundSize;
  head.PlaybackSoundType = head.StreamSoundType;
  // Written as a negation so that a rate that is not a number is refused along with 0 and negative
  // ones.
  if (!(frameRate > 0)) throw SwfError("a stream sound needs a frame rate above 0");
  // Cut off, not rounded.
  const double samples = std::trunc(static_cast<double>(sampleRate_) / static_cast<double>(frameRate));
  if (samples > 0xFFFF) {
    throw SwfError(std::to_string(sampleRate_) + " Hz at " + std::to_string(frameRate) +
                   " frames per second is more than 65535 samples per frame");
  }
  // For 44100 Hz, 12 frames per second give 3675 samples, and 24 give 1837 from 1837.5.
  samplesPerSwfFrame_ = static_cast<std::uint16_t>(samples);
  head.StreamSoundSampleCount = samplesPerSwfFrame_;
  if (compression_ == kSoundMp3) head.LatencySeek = 0;

  // From here on the stream state is rewound, so the same sound can be streamed again from its
  // start.
  readPosition_ = dataOffset_;
  nextFrame_ = 0;
  totalSamples_ = 0;
  seek_ = SeekSamples;
  blockCount_ = 0;
  ended_ = false;
  // Exactly so: 16-bit stereo gives 4 x (S - 1), 8-bit mono gives S.
  const std::int64_t stereo = isStereo_ ? 1 : 0, wide = is16Bit_ ? 1 : 0;
  // With 3675 samples, 16-bit stereo gives 3675 x 2 x 2 - 2 - 2 = 14696 bytes. Very small sample
  // counts can bring this to 0 or below; the size is then 0 and WritePcmBlock writes nothing.
  const std::int64_t block = std::int64_t{samplesPerSwfFrame_} * (stereo + 1) * (wide + 1) - 2 * stereo - 2 * wide;
  blockSize_ = block > 0 ? static_cast<std::uint32_t>(block) : 0;
}

void TFlashSound::WriteStreamBlock(TBitsEngine& engine) {
  if (!file_ || ended_ || samplesPerSwfFrame_ == 0) return;
  if (compression_ == kSoundUncompressed) {
    WritePcmBlock(engine);
  } else if (compression_ == kSoundMp3) {
    WriteMp3Block(engine);
  }
}

void TFlashSound::WritePcmBlock(TBitsEngine& engine) {
  const std::uint64_t dataEnd = std::uint64_t{dataOffset_} + dataSize_;
  if (readPosition_ >= dataEnd || blockSize_ == 0) return;
  WriteBlockHeader(engine, blockSize_);
  std::uint64_t remaining = blockSize_;
  bool complete = true;
  // With 5000 bytes left and a block of 14696, a looping sound goes on from the data start, while
  // any other leaves 9696 bytes to be filled with zeros below. A short read ends the loop, and the
  // stream with it.
  while (remaining > 0 && complete) {
    if (readPosition_ >= dataEnd) {
      if (!Loop) break;
      readPosition_ = dataOffset_;
    }
    const std::uint64_t count = std::min(remaining, dataEnd - readPosition_);
    complete = CopyFromFile(engine, readPosition_, count);
    readPosition_ += count;
    remaining -= count;
  }
  if (remaining > 0) engine.Output().WriteZeros(static_cast<std::size_t>(remaining));
  if (!complete) ended_ = true;
  // Wrapping now matters because the test at the top would otherwise take the end of the data for
  // the end of a looping sound.
  if (Loop && readPosition_ >= dataEnd) readPosition_ = dataOffset_;
}

// Keeps the stream's sample count within one MP3 frame of the frame clock: each block carries as
// many whole frames as keep it there, and its seek field says how far the stream runs ahead.
void TFlashSound::WriteMp3Block(TBitsEngine& engine) {
  const std::size_t frameCount = frames_->Count();
  if (nextFrame_ >= frameCount && !Loop) return;
  const std::int64_t perFrame = samplesPerFrame_;
  const std::int64_t perSwfFrame = samplesPerSwfFrame_;
  // Here seek_ is the frame clock minus the samples already written. With 3675 samples per movie
  // frame, 1152 per MP3 frame and a start of 0, the first block takes 3 frames and leaves 219. The
  // remainder grows by 219 a block to 1095 after the fifth, so the sixth takes (1095 + 3675) /
  // 1152 = 4 frames and leaves 162.
  std::int64_t frames = std::llabs(seek_) > perFrame ? 0 : std::max<std::int64_t>(0, (seek_ + perSwfFrame) / perFrame);
  ++blockCount_;
  if (blockCount_ == 1) {
    seek_ = SeekSamples;
  } else {
    seek_ = (blockCount_ - 1) * perSwfFrame - totalSamples_;
    // More than one MP3 frame away from the clock, in either direction, the block carries no
    // frames and a seek of 0.
    if (std::llabs(seek_) > perFrame) seek_ = frames = 0;
  }
  const std::int64_t samples = perFrame * frames;
  if (samples > 0xFFFF) throw SwfError("an MP3 block of " + std::to_string(samples) + " samples");

  if (samples == 0) {
    WriteBlockHeader(engine, kEmptyMp3BlockSize);
    engine.Output().WriteZeros(kEmptyMp3BlockSize);
  } else {
    // The frames still left, then from the data start again (loop) or silence.
    struct Run {
      std::size_t first;
      std::size_t count;
    };
    // The runs are collected before anything is written, because the header needs the total
    // length. With 10 frames, the next being 9 and 3 wanted, a looping sound gets one frame from 9
    // and two from 0.
    std::vector<Run> runs;
    std::uint64_t bytes = 0;
    std::int64_t wanted = frames;
    std::size_t next = nextFrame_;
    while (wanted > 0) {
      if (next >= frameCount) {
        if (!Loop) break;
        next = 0;
      }
      const auto count = static_cast<std::size_t>(std::min<std::int64_t>(wanted, static_cast<std::int64_t>(frameCount - next)));
      runs.push_back({next, count});
      bytes += frames_->Bytes(next, count);
      next += count;
      wanted -= static_cast<std::int64_t>(count);
    }
    // Frames still wanted here exist only without looping, after the last frame. Zeros of the
    // first frame's size take their place, so the block keeps its announced sample count.
    const std::uint64_t silence = static_cast<std::uint64_t>(wanted) * frameSize_;
    // The 4 bytes are the two words that follow: the sample count and the seek value.
    WriteBlockHeader(engine, bytes + silence + 4);
    engine.WriteWord(static_cast<std::uint16_t>(samples));
    engine.WriteWord(static_cast<std::uint16_t>(static_cast<std::int16_t>(seek_)));
    for (const Run& run : runs) CopyFrames(engine, run.first, run.count);
    if (silence > 0) engine.Output().WriteZeros(static_cast<std::size_t>(silence));
    nextFrame_ = next;
  }
  totalSamples_ += samples;
  // Worked out from the running totals instead of adjusted step by step, so the distance from the
  // clock is exact for the next block.
  seek_ = blockCount_ * perSwfFrame - totalSamples_;
  if (Loop && nextFrame_ >= frameCount) nextFrame_ = 0;
}

}  // namespace swf
