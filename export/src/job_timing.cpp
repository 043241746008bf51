/*
 * Turns the overlapping begin and end times of photos into start frames for the picture movie.
 * PhotoTimings splits each photo into a transition and a time alone; PlanShowFrames rounds both
 * with FrameCount, adds them up and returns at the first fault, so a caller must look at fault
 * before it uses the table.
 */
#include "job_timing.h"

#include "platform/numbers.h"

namespace bildex {

int FrameCount(int frameRate, double seconds) {
  const int frames = platform::RoundToInt(frameRate * seconds);
  return frames == 0 ? 1 : frames;
}

std::vector<PhotoTiming> PhotoTimings(std::span<const ElementTimes> elements) {
  std::vector<PhotoTiming> timings(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const ElementTimes& current = elements[i];
    // The photo stands alone from where the previous one ends (its own begin for the first).
    const double aloneFrom = i == 0 ? current.begin : elements[i - 1].end;
    const double aloneUntil = i + 1 < elements.size() ? elements[i + 1].begin : current.end;
    timings[i].transSeconds = i == 0 ? 0.0 : elements[i - 1].end - current.begin;
    timings[i].showSeconds = aloneUntil - aloneFrom;
  }
  return timings;
}

ShowFrames PlanShowFrames(std::span<const PhotoTiming> photos, int frameRate) {
  ShowFrames plan;
  if (photos.size() > static_cast<std::size_t>(kMostPhotos)) {
    plan.fault = TimingFault::TooManyPhotos;
    return plan;
  }
  // Both movies end with one frame after the photos.
  std::int64_t pictureFrames = 1;
  std::int64_t captionFrames = 1;
  plan.startFrames[1] = 1;
  for (std::size_t k = 0; k < photos.size(); ++k) {
    const PhotoTiming& photo = photos[k];
    const int transition = FrameCount(frameRate, photo.transSeconds);
    const int alone = FrameCount(frameRate, photo.showSeconds);
    // FrameCount turns 0 into 1, so only a gap between two photos that rounds to a negative count
    // ends here; the first photo's 0.0 seconds take one frame.
    if (transition < 1) {
      plan.fault = TimingFault::ShortTransition;
      return plan;
    }
    if (photo.showSeconds < 0) {
      plan.fault = TimingFault::NegativeShow;
      return plan;
    }
    pictureFrames += std::int64_t{transition} + alone;
    captionFrames += FrameCount(frameRate, photo.transSeconds + photo.showSeconds);
    if (pictureFrames > kMostFrames || captionFrames > kMostFrames) {
      plan.fault = TimingFault::TooManyFrames;
      return plan;
    }
    // At 15 frames per second a first photo alone for 4 seconds adds 1 + 60 to the initial 1, so
    // the second begins at frame 62.
    plan.startFrames[k + 2] = static_cast<std::int32_t>(pictureFrames);
  }
  return plan;
}

}  // namespace bildex
