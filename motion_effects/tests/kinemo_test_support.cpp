/*
 * Builds small movies for the effect tests and turns a finished one back into plain records, so
 * that checks rest on the saved bytes and not on the builder's own objects.
 */
#include "kinemo_test_support.h"

#include <gtest/gtest.h>

#include "swf/place_object.h"
#include "swf/swf_stream.h"

namespace kinemo_test {

std::unique_ptr<swf::TFlashMovie> PixelMovie(std::int32_t width, std::int32_t height) {
  auto movie = std::make_unique<swf::TFlashMovie>(0, 0, width, height, 12, true);
  movie->GetBackgroundColor().SetRGB({255, 255, 255});
  return movie;
}

TMotionEffectParams Params(swf::TFlashMovie& movie, swf::TFlashVisualObject& visual, Sizes sizes, std::int32_t depth,
                           std::int32_t frames) {
  // The record holds bare pointers, so movie and visual must outlive it. Both widths become float
  // before the division: 200 over 240 gives about 0.83, where integers would give 0.
  return TMotionEffectParams{&movie,
                             &visual,
                             0,
                             0,
                             sizes.stageWidth,
                             sizes.stageHeight,
                             sizes.imageWidth,
                             sizes.imageHeight,
                             depth,
                             frames,
                             static_cast<float>(sizes.stageWidth) / static_cast<float>(sizes.imageWidth)};
}

ReadMovie BuildAndRead(swf::TFlashMovie& movie) {
  movie.BuildBody();
  const Bytes bytes = movie.SaveToBytes();
  swf::TSWFStreamReader reader;
  reader.LoadFromStream(bytes);
  reader.ReadTags(true, false);
  ReadMovie read;
  read.frameCount = reader.FrameCount;
  for (const auto& entry : reader.TagList) {
    // The cast gives null for other kinds of tag, which are skipped; the placements keep the order
    // of the tag list.
    const auto* tag = dynamic_cast<const swf::TSWFPlaceObject2*>(entry.TagObject.get());
    if (!tag) continue;
    Placement placement;
    placement.frame = entry.Frame;
    placement.depth = tag->Depth;
    placement.characterId = tag->CharacterId();
    placement.hasCharacter = tag->PlaceFlagHasCharacter;
    placement.move = tag->PlaceFlagMove;
    placement.hasMatrix = tag->PlaceFlagHasMatrix;
    // Without a matrix x and y stay 0, so only hasMatrix tells that case from a stored move to (0,
    // 0). A twip is a twentieth of a pixel: -15 pixels read back as -300.
    if (const swf::TSWFMatrix* matrix = tag->Matrix()) {
      placement.x = matrix->TranslateX;
      placement.y = matrix->TranslateY;
    }
    read.placements.push_back(placement);
  }
  return read;
}

}  // namespace kinemo_test
