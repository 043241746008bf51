#pragma once
// Helpers of the motion-effect tests: a pixel movie to build into, the parameter record, and the
// placements of a written movie as the SWF reader sees them.

#include <cstdint>
#include <memory>
#include <vector>

#include "kinemo/kinemo.h"
#include "swf/flash_movie.h"

namespace kinemo_test {

using Bytes = std::vector<std::uint8_t>;

// A pixel movie of width x height at 12 frames per second with a white background.
std::unique_ptr<swf::TFlashMovie> PixelMovie(std::int32_t width, std::int32_t height);

struct Sizes {
  std::int32_t stageWidth, stageHeight, imageWidth, imageHeight;
};

// The record the export engine passes: reserved words 0, Scale = area width / picture width.
TMotionEffectParams Params(swf::TFlashMovie& movie, swf::TFlashVisualObject& visual, Sizes sizes, std::int32_t depth,
                           std::int32_t frames);

// One PlaceObject2 of a movie read back; the translation in twips ((0, 0) when no matrix).
struct Placement {
  std::uint16_t frame = 0;
  std::uint16_t depth = 0;
  std::uint16_t characterId = 0;
  bool hasCharacter = false;
  bool move = false;
  bool hasMatrix = false;
  std::int32_t x = 0, y = 0;
};

struct ReadMovie {
  std::uint16_t frameCount = 0;
  std::vector<Placement> placements;
};

// Builds and saves the movie, reads the bytes back with the SWF reader.
ReadMovie BuildAndRead(swf::TFlashMovie& movie);

}  // namespace kinemo_test
