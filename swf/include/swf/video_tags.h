#pragma once
// Video tags: DefineVideoStream (the stream's character) and VideoFrame (one frame's data).

#include <cstdint>

#include "swf/data_object.h"
#include "swf/swf_object.h"

namespace swf {

// The codec of DefineVideoStream that needs version 7 (screen video is 3).
inline constexpr std::uint8_t kVideoCodecScreenVideo = 3;

class TSWFDefineVideoStream final : public TSWFObject {
 public:
  TSWFDefineVideoStream() noexcept : TSWFObject(kTagDefineVideoStream) {}
  std::uint16_t CharacterID = 0;
  std::uint16_t NumFrames = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  // 2 bits and 1 bit.
  std::uint8_t VideoFlagsDeblocking = 0;
  std::uint8_t VideoFlagsSmoothing = 0;
  std::uint8_t CodecID = 0;

  // 7 for screen video, else 6.
  int GetMinVersion() const override { return CodecID == kVideoCodecScreenVideo ? 7 : 6; }
  void Assign(const TBasedSWFObject& source) override;
  // The reserved bits before the deblocking value are dropped.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.Defines(CharacterID); }
};

class TSWFVideoFrame final : public TSWFDataObject {
 public:
  TSWFVideoFrame() noexcept : TSWFDataObject(kTagVideoFrame) {}
  std::uint16_t StreamID = 0;
  std::uint16_t FrameNum = 0;

  int GetMinVersion() const override { return 6; }
  void Assign(const TBasedSWFObject& source) override;
  // A body shorter than the two ids throws SwfError; the rest of the body is the frame data.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(StreamID); }
};

}  // namespace swf
