/*
 * Turns FLV data into a video stream character and, for each placement, into the per-frame tags
 * that play it. Loading reads the picture size from the first frame and fills the stream
 * definition; the FLV holder stays shared with copies and is read again as frames are written. A
 * placement's WriteFrame emits sound, picture and placement tags for one timeline frame. Its sound
 * counters carry over from call to call, so frames must be written in ascending order, beginning
 * with StartFrame, which resets them.
 */
#include "swf/flash_video.h"

#include <limits>
#include <string>

#include "body_writer_tag.h"
#include "platform/numbers.h"
#include "swf/media_error.h"
#include "swf/mpeg_audio.h"
#include "swf/sound_tags.h"
#include "swf/swf_error.h"

namespace swf {

namespace {

constexpr std::uint8_t kVideoCodecSorensonH263 = 2;
// Indexed by the two-bit rate code in the FLV audio flags.
constexpr std::uint32_t kFlvSoundRates[4] = {5512, 11025, 22050, 44100};

// Reads bits most significant first from a frame's first bytes; past the end: MediaError.
class PictureHeaderBits {
 public:
  explicit PictureHeaderBits(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint32_t Read(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++bit_) {
      // Tested for every bit, so a field running across the end throws rather than returning a
      // partial value.
      if (bit_ / 8 >= bytes_.size()) throw MediaError("video picture header cut short", bit_ / 8);
      value = (value << 1) | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
    }
    return value;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t bit_ = 0;
};

// Width and height from the first frame's picture header: Sorenson H.263 (start code, version,
// temporal reference, a size code with custom sizes in 8 or 16 bits) or screen video (block size
// and image size in 4 + 12 bits per axis).
std::pair<std::uint16_t, std::uint16_t> PictureSize(std::uint8_t codec, const std::vector<std::uint8_t>& frame) {
  PictureHeaderBits bits(frame);
  if (codec == kVideoCodecScreenVideo) {
    // The block size is skipped. Bytes 0x01 0x40 hold a block nibble of 0 and then 0x140, a width
    // of 320.
    bits.Read(4);
    const auto width = static_cast<std::uint16_t>(bits.Read(12));
    bits.Read(4);
    return {width, static_cast<std::uint16_t>(bits.Read(12))};
  }
  // The start code is sixteen zero bits and a one. With the 13 bits skipped next, the size code
  // begins at bit 30, in byte 3, which is the offset the reserved-code error reports.
  if (bits.Read(17) != 1) throw MediaError("H.263 picture without start code", 0);
  bits.Read(5 + 8);
  switch (bits.Read(3)) {
    case 0: {
      const auto width = static_cast<std::uint16_t>(bits.Read(8));
      return {width, static_cast<std::uint16_t>(bits.Read(8))};
    }
    case 1: {
      const auto width = static_cast<std::uint16_t>(bits.Read(16));
      return {width, static_cast<std::uint16_t>(bits.Read(16))};
    }
    case 2: return {352, 288};
    case 3: return {176, 144};
    case 4: return {128, 96};
    case 5: return {320, 240};
    case 6: return {160, 120};
    default: throw MediaError("H.263 picture of a reserved size code", 3);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------- TFlashVideo

TFlashVideo::TFlashVideo(TFlashMovie* owner, const std::filesystem::path& fileName) : TFlashVisualObject(owner) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

void TFlashVideo::LoadFromFile(const std::filesystem::path& fileName) {
  auto holder = std::make_shared<FlvHolder>();
  holder->LoadFromFile(fileName);
  TakeHolder(std::move(holder), fileName.string());
}

void TFlashVideo::LoadFromStream(std::unique_ptr<const MediaInput> stream) {
  auto holder = std::make_shared<FlvHolder>();
  holder->LoadFromStream(std::move(stream));
  TakeHolder(std::move(holder), "FLV data");
}

// Parses the picture size before touching any member, so a broken header leaves the previously
// loaded video intact. With other codecs, or with no frames, width and height are 0.
void TFlashVideo::TakeHolder(std::shared_ptr<FlvHolder> holder, const std::string& source) {
  const std::uint8_t codec = holder->VideoCodec();
  std::pair<std::uint16_t, std::uint16_t> size{0, 0};
  if (holder->VideoCount() > 0 && (codec == kVideoCodecSorensonH263 || codec == kVideoCodecScreenVideo)) {
    try {
      size = PictureSize(codec, holder->ReadTagData(holder->VideoTag(0)));
    } catch (const MediaError& error) {
      // The parser knows only an offset, so the file name or stream label is added here.
      throw error.WithContext(source);
    }
  }
  holder_ = std::move(holder);
  videoTag_.CodecID = codec;
  videoTag_.NumFrames = holder_->VideoCount();
  videoTag_.Width = size.first;
  videoTag_.Height = size.second;
}

void TFlashVideo::SetCharacterId(std::uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  videoTag_.CharacterID = id;
}

void TFlashVideo::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  if (&s == this) return;
  videoTag_.Assign(s.videoTag_);
  // The FLV data is shared, not duplicated.
  holder_ = s.holder_;
  TFlashVisualObject::Assign(source);
}

void TFlashVideo::WriteToStream(TBitsEngine& engine) {
  videoTag_.CharacterID = GetCharacterId();
  // Id and frame count are refreshed from their sources just before writing.
  videoTag_.NumFrames = holder_->VideoCount();
  videoTag_.WriteToStream(engine);
}

// ----------------------------------------------------------------------------- TFlashPlaceVideo

TFlashPlaceVideo::TFlashPlaceVideo(TFlashMovie* owner, TFlashVideo* video, std::uint16_t depth)
    : TFlashPlaceObject(owner, video, depth), video_(video) {
  if (video) {
    const FlvHolder& holder = video->Holder();
    // Sound is enabled only for MP3 with a readable frame header, because StartSound derives the
    // samples per MP3 frame from that header. The format is in the upper four bits of the flags.
    HasSound = holder.AudioCount() > 0 && holder.HasMp3FrameHeader() && (holder.AudioFlags() >> 4) == kFlvSoundFormatMp3;
  }
}

std::uint16_t TFlashPlaceVideo::GetCharacterId() const {
  // Asked of the video at each call, so a later renumbering of the video is picked up.
  return video_ ? video_->GetCharacterId() : TFlashPlaceObject::GetCharacterId();
}

void TFlashPlaceVideo::Assign(const TBasedSWFObject& source) {
  TFlashPlaceObject::Assign(source);
  const auto& s = static_cast<const TFlashPlaceVideo&>(source);
  if (&s == this) return;
  // Sound progress is not copied; the copy starts its own when it writes its first frame.
  video_ = s.video_;
  Loop = s.Loop;
  HasSound = s.HasSound;
  StartFrame = s.StartFrame;
  OnWriteFrame = s.OnWriteFrame;
  OnPlaceFrame = s.OnPlaceFrame;
}

// Writes what this video adds to one timeline frame. With StartFrame 2 and 10 video frames,
// timeline frame 15 has offset 13: a looping video shows index 3, and one that does not loop
// writes nothing.
void TFlashPlaceVideo::WriteFrame(TBitsEngine& engine, std::uint16_t frame) {
  if (!video_ || frame < StartFrame) return;
  // A video without frames shows nothing (and has no frame to count modulo).
  const std::uint16_t count = video_->Holder().VideoCount();
  if (count == 0) return;
  const auto offset = static_cast<std::uint16_t>(frame - StartFrame);
  if (!Loop && offset >= count) return;
  const auto index = static_cast<std::uint16_t>(offset % count);
  const std::uint16_t id = GetCharacterId();
  // This callback replaces the whole built-in output, sound included.
  if (OnWriteFrame) {
    OnWriteFrame(engine, offset, id, GetDepth());
    return;
  }
  // A temporary placement takes the move flag and ratio of this frame, leaving the stored
  // placement unchanged for the next one.
  TFlashPlaceObject placement(Owner(), nullptr, GetDepth());
  placement.PlaceTag().Assign(PlaceTag());
  // Tests offset, not index: when a loop returns to index 0 the character is already on stage, so
  // it is moved rather than placed again, and the sound is not restarted.
  const bool first = offset == 0;
  if (first) {
    placement.SetRatio(0);
    soundStarted_ = false;
    if (HasSound) StartSound(engine);
  } else {
    placement.SetMove(true);
    placement.SetRatio(index);
  }
  // The stream head from StartSound has to precede the first sound block, and the picture data
  // comes before the placement whose ratio selects it.
  if (soundStarted_) WriteSoundBlock(engine, first);
  WriteVideoFrame(engine, index);
  // Runs before the placement is written, so the callback can still adjust it.
  if (OnPlaceFrame) OnPlaceFrame(engine, offset, id, GetDepth(), placement);
  placement.WriteToStream(engine);
}

// Resets the sound counters and writes the stream head. An early return leaves soundStarted_
// false, so WriteFrame writes no sound blocks.
void TFlashPlaceVideo::StartSound(TBitsEngine& engine) {
  const FlvHolder& holder = video_->Holder();
  Remainder = 0;
  AudioTagsWritten = 0;
  // Without MP3 frames to count, or without a frame rate, there is no stream to keep in step.
  if (holder.AudioCount() == 0 || !holder.HasMp3FrameHeader()) return;
  const MpegFrameData header = DecodeFrameHeader(holder.Mp3FrameHeader());
  const int samplesPerMp3Frame = MpegSamplesPerFrame(header.versionId, header.layerId);
  const float frameRate = Owner() ? Owner()->GetFrameRate() : 0.0f;
  // Written as a negated comparison so that a NaN frame rate is rejected as well.
  if (samplesPerMp3Frame <= 0 || !(frameRate > 0.0f)) return;

  // The byte packs format, rate, sample size and channels as 4, 2, 1 and 1 bits: 0x2F gives format
  // 2, rate code 3 (44100 Hz), size 1 and type 1.
  const std::uint8_t flags = holder.AudioFlags();
  const std::uint8_t rateCode = (flags >> 2) & 3;
  SoundRate = kFlvSoundRates[rateCode];
  // At 44100 Hz and 12 frames per second this is 3675. At 0.5 frames per second it would be 88200,
  // beyond the 16-bit field, and throws.
  const double samples = platform::RoundHalfEven(SoundRate / static_cast<double>(frameRate));
  if (samples > std::numeric_limits<std::uint16_t>::max()) {
    throw SwfError("video sound of " + std::to_string(SoundRate) + " Hz needs more than 65535 samples per frame");
  }
  SamplesPerSWFFrame = static_cast<std::uint16_t>(samples);
  SamplesPerMP3Frame = static_cast<std::uint16_t>(samplesPerMp3Frame);

  TSWFSoundStreamHead head;
  head.StreamSoundCompression = flags >> 4;
  head.StreamSoundRate = rateCode;
  head.StreamSoundSize = (flags >> 1) & 1;
  head.StreamSoundType = flags & 1;
  head.PlaybackSoundRate = head.StreamSoundRate;
  head.PlaybackSoundSize = head.StreamSoundSize;
  head.PlaybackSoundType = head.StreamSoundType;
  head.StreamSoundSampleCount = SamplesPerSWFFrame;
  head.LatencySeek = static_cast<std::int16_t>(SamplesPerSWFFrame % SamplesPerMP3Frame);
  head.WriteToStream(engine);
  soundStarted_ = true;
}

// Writes the MP3 frames due in this timeline frame and carries the samples left over into
// Remainder, since the two frame lengths rarely divide evenly.
void TFlashPlaceVideo::WriteSoundBlock(TBitsEngine& engine, bool first) {
  const FlvHolder& holder = video_->Holder();
  const std::size_t audioCount = holder.AudioCount();
  if (AudioTagsWritten >= audioCount) return;
  const std::uint32_t passed = std::uint32_t{Remainder} + SamplesPerSWFFrame;
  // With 3675 samples per timeline frame and 1152 per MP3 frame, the first call takes 3 + 1 MP3
  // frames and leaves 219. The second has 3894 samples passed, takes 3 and leaves 438. The extra
  // first frame keeps the sound one MP3 frame ahead.
  const std::uint32_t frames = passed / SamplesPerMP3Frame + (first ? 1 : 0);
  // The last block carries the audio tags that are left, even fewer than the frame would take:
  // dropping them would cut the end off the video's sound.
  const auto carried = static_cast<std::uint32_t>(std::min<std::size_t>(frames, audioCount - AudioTagsWritten));
  if (carried > 0) {
    const std::uint32_t samples = SamplesPerMP3Frame * carried;
    if (samples > std::numeric_limits<std::uint16_t>::max()) {
      throw SwfError("video sound block of " + std::to_string(samples) + " samples beyond 16 bits");
    }
    builder::WriteTagBody(
        engine, kTagSoundStreamBlock,
        [&](TBitsEngine& body) {
          body.WriteWord(static_cast<std::uint16_t>(samples));
          // This is the remainder from before this frame, so it must be written before the update
          // below: 0 in the first block of that example, 219 in the second.
          body.WriteWord(Remainder);
          for (std::uint32_t k = 0; k < carried; ++k) {
            body.WriteBytes(holder.ReadTagData(holder.AudioTag(AudioTagsWritten + k)));
          }
        },
        true);
    Remainder = static_cast<std::uint16_t>(passed % SamplesPerMP3Frame);
  }
  // On the last block this may step past audioCount, which the check at the top treats as
  // finished.
  AudioTagsWritten += frames;
}

void TFlashPlaceVideo::WriteVideoFrame(TBitsEngine& engine, std::uint16_t index) {
  const FlvHolder& holder = video_->Holder();
  const FlvTag& tag = holder.VideoTag(index);
  const std::vector<std::uint8_t> data = holder.ReadTagData(tag);
  builder::WriteTagBody(engine, kTagVideoFrame, [&](TBitsEngine& body) {
    body.WriteWord(GetCharacterId());
    // The frame number repeats when a video loops, matching the ratio set in the placement.
    body.WriteWord(index);
    if (holder.VideoCodec() == kVideoCodecScreenVideo) {
      // Screen video data needs a leading byte with the frame type in the upper four bits and the
      // codec in the lower four: frame type 1 with codec 3 gives 0x13.
      body.WriteByte(static_cast<std::uint8_t>(kVideoCodecScreenVideo + 16 * (tag.flags >> 4)));
    }
    body.WriteBytes(data);
  });
}

}  // namespace swf
