/*
 * Reads and writes the bodies of two SWF video tags. Each pair of methods handles the fields in
 * the same order and widths, so a body that was read can be written back.
 */
#include "swf/video_tags.h"

namespace swf {

void TSWFDefineVideoStream::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFDefineVideoStream::ReadFromStream(TBitsEngine& engine) {
  CharacterID = engine.ReadWord();
  NumFrames = engine.ReadWord();
  Width = engine.ReadWord();
  Height = engine.ReadWord();
  // Reserved bits are dropped, so every value read can be written again.
  engine.ReadBits(5);
  VideoFlagsDeblocking = static_cast<std::uint8_t>(engine.ReadBits(2));
  VideoFlagsSmoothing = static_cast<std::uint8_t>(engine.ReadBits(1));
  CodecID = engine.ReadByte();
}

void TSWFDefineVideoStream::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterID);
  engine.WriteWord(NumFrames);
  engine.WriteWord(Width);
  engine.WriteWord(Height);
  // Five, two and one bits fill exactly one byte, so CodecID starts on a byte boundary.
  engine.WriteBits(0, 5);
  engine.WriteBits(VideoFlagsDeblocking, 2);
  engine.WriteBits(VideoFlagsSmoothing, 1);
  engine.WriteByte(CodecID);
}

void TSWFVideoFrame::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFVideoFrame::ReadFromStream(TBitsEngine& engine) {
  StreamID = engine.ReadWord();
  FrameNum = engine.ReadWord();
  // The data carries no length of its own: it is whatever remains, so the input must end with the
  // tag.
  ReadData(engine, engine.Input().Remaining());
}

void TSWFVideoFrame::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(StreamID);
  engine.WriteWord(FrameNum);
  WriteData(engine);
}

}  // namespace swf
