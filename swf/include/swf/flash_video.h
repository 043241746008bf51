#pragma once
// Video in a movie: TFlashVideo defines a video stream (DefineVideoStream) over the frames of an
// FLV file; TFlashPlaceVideo places it at a depth and, before every ShowFrame of the movie or
// sprite that holds it, writes the next VideoFrame (and, when the file has MP3 sound, the
// SoundStreamHead once and a SoundStreamBlock per frame). Frame data goes from the file into the
// body frame by frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "swf/flash_movie.h"
#include "swf/flv.h"
#include "swf/video_tags.h"

namespace swf {

class TFlashVideo final : public TFlashVisualObject {
 public:
  // An empty video, or one loaded from an FLV file (LoadFromFile; its exceptions pass).
  explicit TFlashVideo(TFlashMovie* owner = nullptr, const std::filesystem::path& fileName = {});

  // Reads the FLV file's tag list and keeps the file open. The stream's codec comes from the first
  // video tag, its width and height from the first frame's picture header for Sorenson H.263 (2)
  // and screen video (3) (0 x 0 for other codecs: set them on the tag). Throws MediaError for a
  // file that is not FLV or a picture header cut short, std::system_error when it cannot be read.
  void LoadFromFile(const std::filesystem::path& fileName);
  // The same for FLV data the video then owns.
  void LoadFromStream(std::unique_ptr<const MediaInput> stream);

  FlvHolder& Holder() noexcept { return *holder_; }
  const FlvHolder& Holder() const noexcept { return *holder_; }
  // The DefineVideoStream written; NumFrames follows the holder's video tags when written.
  TSWFDefineVideoStream& VideoTag() noexcept { return videoTag_; }
  std::uint16_t GetWidth() const noexcept { return videoTag_.Width; }
  std::uint16_t GetHeight() const noexcept { return videoTag_.Height; }

  // 7 for screen video, else 6.
  int GetMinVersion() const override { return videoTag_.GetMinVersion(); }
  void SetCharacterId(std::uint16_t id) override;
  // The owner, id and tag; the holder (an open file) is shared with the source.
  void Assign(const TBasedSWFObject& source) override;
  void WriteToStream(TBitsEngine& engine) override;

 private:
  // Takes a loaded holder; the codec, frame count and picture size come from it.
  void TakeHolder(std::shared_ptr<FlvHolder> holder, const std::string& source);

  std::shared_ptr<FlvHolder> holder_ = std::make_shared<FlvHolder>();
  TSWFDefineVideoStream videoTag_;
};

class TFlashPlaceVideo final : public TFlashPlaceObject {
 public:
  // Replaces the default output of a frame: (engine, frame - StartFrame, the video's id, depth).
  using WriteFrameEvent = std::function<void(TBitsEngine& engine, std::uint16_t frame, std::uint16_t characterId,
                                             std::uint16_t depth)>;
  // Called before the frame's placement is written: (engine, frame - StartFrame, the video's id,
  // depth, the placement about to be written).
  using PlaceFrameEvent = std::function<void(TBitsEngine& engine, std::uint16_t frame, std::uint16_t characterId,
                                             std::uint16_t depth, TFlashPlaceObject& placement)>;

  // Places the video (not owned; it must outlive the placement) at depth, looping; HasSound is
  // set when the file has MP3 audio.
  TFlashPlaceVideo(TFlashMovie* owner, TFlashVideo* video, std::uint16_t depth);

  bool Loop = true;
  bool HasSound = false;
  // The movie or sprite frame that shows the video's first frame.
  std::uint16_t StartFrame = 0;
  WriteFrameEvent OnWriteFrame;
  PlaceFrameEvent OnPlaceFrame;

  TFlashVideo* Video() const noexcept { return video_; }
  // The video's character id.
  std::uint16_t GetCharacterId() const override;
  int GetMinVersion() const override { return 3; }
  // The placement, Loop, HasSound, StartFrame and both events.
  void Assign(const TBasedSWFObject& source) override;
  // The placement writes nothing where it stands: its frames are written by WriteFrame.
  void WriteToStream(TBitsEngine& /*engine*/) override {}
  // The output for one frame of the list that holds the placement (see the header comment).
  // Nothing before StartFrame, nothing when the video has no frames, nothing after the last
  // frame without Loop. Throws MediaError or std::system_error when the file cannot be read.
  void WriteFrame(TBitsEngine& engine, std::uint16_t frame) override;

  // Sound state, set at the first frame.
  std::uint32_t SoundRate = 0;
  std::uint16_t SamplesPerSWFFrame = 0;
  std::uint16_t SamplesPerMP3Frame = 0;
  std::uint16_t Remainder = 0;
  std::uint64_t AudioTagsWritten = 0;

 private:
  void StartSound(TBitsEngine& engine);
  void WriteSoundBlock(TBitsEngine& engine, bool first);
  void WriteVideoFrame(TBitsEngine& engine, std::uint16_t index);

  TFlashVideo* video_;
  // Set while the sound's head was written and its blocks go on.
  bool soundStarted_ = false;
};

}  // namespace swf
