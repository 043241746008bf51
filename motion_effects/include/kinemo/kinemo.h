#pragma once
// Kinemo: four named motion effects ("Left to Right", "Right to Left", "Top to Bottom",
// "Bottom to Top") that slide a picture, frame by frame, from a centred position to one edge of
// the picture area, inside a movie that the caller is building.
//
// The caller hands over its movie and the picture's visual object as handles (objects of the one
// SWF library). Everything an effect adds belongs to that movie; Kinemo keeps no reference after
// the call. No function throws: a failure of the movie comes back as DoKinemo's result.

#include <cstdint>

namespace swf {
class TFlashMovie;
class TFlashVisualObject;
}  // namespace swf

// Room of the name and caption texts handed to the photo-editing library, NUL included.
inline constexpr int KINEMO_NAME_SIZE = 64;

// Results of DoKinemo.
inline constexpr std::int32_t KINEMO_DONE = 1;          // the effect ran and the result was written
inline constexpr std::int32_t KINEMO_NO_EFFECT = 0;     // no effect of that name; nothing changed
inline constexpr std::int32_t KINEMO_FAILED = -1;       // the movie raised; the movie may hold part
                                                        // of the effect, the result is untouched
inline constexpr std::int32_t KINEMO_BAD_PARAMS = -2;   // a null handle or result, or a depth
                                                        // beyond 16 bits; nothing changed

// One effect as the photo-editing library lists it.
struct TKinemoForUI {
  char16_t Name[KINEMO_NAME_SIZE];     // the key callers pass to DoKinemo
  char16_t Caption[KINEMO_NAME_SIZE];  // the text shown; equal to Name
};

// The arguments of one effect (copied by DoKinemo).
struct TMotionEffectParams {
  swf::TFlashMovie* Movie;          // the movie to build into (a pixel movie); not owned
  swf::TFlashVisualObject* Visual;  // the picture's visual object in that movie; not owned
  std::int32_t Reserved1;           // 0
  std::int32_t Reserved2;           // 0
  std::int32_t StageWidth;          // the picture area in pixels
  std::int32_t StageHeight;
  std::int32_t ImageWidth;          // the picture in pixels (normally larger than the area)
  std::int32_t ImageHeight;
  std::int32_t Depth;               // where the picture is placed, 0 to 65535
  std::int32_t FrameCount;          // frames the effect shows; none when 0 or less
  float Scale;                      // area width / picture width; the effects do not read it
};

// Where the picture stands after the effect.
struct TMotionEffectResult {
  std::int32_t X;          // the picture's top-left corner in the last frame, in pixels
  std::int32_t Y;
  std::int32_t Reserved1;  // not written by the effects
  std::int32_t Reserved2;
  float Scale;             // 1.0
};

extern "C" {

// The number of effects: 4.
std::int32_t GetKinemoCount();
// Copies name and caption of effect index into data and answers true; false (data untouched)
// for an index out of range, negative ones included, or a null record.
bool GetKinemoData(std::int32_t index, TKinemoForUI* data);
// Runs the effect whose name equals name exactly (case and blanks count): it adds FrameCount
// placements and frames to the movie after what it holds and writes the result. An unknown or
// null name does nothing and answers KINEMO_NO_EFFECT; see the KINEMO_ codes for the others.
std::int32_t DoKinemo(const char16_t* name, TMotionEffectParams params, TMotionEffectResult* result);

}  // extern "C"
