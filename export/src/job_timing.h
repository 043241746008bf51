#pragma once
// The timing of a show: how many frames a length takes, how long each photo of the storyline
// stands alone and how long its transition lasts, and the start frame of every photo in the
// picture movie.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace bildex {

// The most photos a show holds: the start-frame table has room for 200.
inline constexpr int kMostPhotos = 200;
// The most frames a movie holds (its header counts them in 16 bits).
inline constexpr std::int64_t kMostFrames = 0xFFFF;

// Round(frameRate x seconds), halves to even; 0 becomes 1, a negative count stays negative.
int FrameCount(int frameRate, double seconds);

// When an element of layer 0 begins and ends, in seconds.
struct ElementTimes {
  double begin = 0;
  double end = 0;
};

// How long a photo's transition lasts and how long the photo then stands alone.
struct PhotoTiming {
  double transSeconds = 0;
  double showSeconds = 0;
};

// Each photo's transition runs from its begin to the previous photo's end; it then stands alone
// until the next photo begins (the last one until its own end). The first has no transition.
std::vector<PhotoTiming> PhotoTimings(std::span<const ElementTimes> elements);

// Entry 0: the music's loop count (0 here); entry k + 1: the frame of the picture movie at which
// photo k begins, from 1; entry n + 1 the frame after the last photo; then zeros.
using StartFrameTable = std::array<std::int32_t, kMostPhotos + 2>;

// What makes a storyline unfit for a movie.
enum class TimingFault {
  None,
  TooManyPhotos,       // more than kMostPhotos
  ShortTransition,     // a transition shorter than one frame
  NegativeShow,        // a photo that stands alone for less than no time
  TooManyFrames,       // the picture or caption movie would pass kMostFrames
};

struct ShowFrames {
  TimingFault fault = TimingFault::None;
  StartFrameTable startFrames{};  // filled when fault is None
};

// The start frames of the photos at frameRate, after checking that the picture movie (each
// photo's transition and stand-alone frames, then one last frame) and the caption movie (each
// photo's whole length in frames, then one last frame) fit a movie.
ShowFrames PlanShowFrames(std::span<const PhotoTiming> photos, int frameRate);

}  // namespace bildex
