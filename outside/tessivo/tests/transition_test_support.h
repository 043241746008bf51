#pragma once
// The picture movie of the transition tests, built as the export job builds it: a red outgoing
// photo standing alone in frame 1 at its own band, then the frame script the job leaves pending
// before a transition, and the record the job passes for a blue incoming photo.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/transition_records.h"
#include "swf/flash_movie.h"

namespace tessivo_test {

// The picture area and the pre-processed pictures (1.2 times the area).
inline constexpr std::int32_t kAreaWidth = 200, kAreaHeight = 150;
inline constexpr std::int32_t kImageWidth = 240, kImageHeight = 180;
// The incoming photo's base depth; the outgoing photo stands alone at its own D + 1.
inline constexpr std::int32_t kDepth = 20;
inline constexpr std::uint16_t kOutgoingDepth = kDepth - 4;
// The targets of the frame script pending before the transition.
inline const std::vector<std::string> kPendingTargets = {"_root.tavGuide", "", "_root.tavGuide.bPrior", "",
                                                         "_root.tavGuide.bPause"};

struct SlideShow {
  std::unique_ptr<swf::TFlashMovie> movie;
  swf::TFlashImage* redImage = nullptr;
  swf::TFlashImage* blueImage = nullptr;
  swf::TFlashShape* red = nullptr;
  swf::TFlashShape* blue = nullptr;
};

// The movie after frame 1 (the red photo scaled by 1 / 1.2 at kOutgoingDepth), with a pending
// frame script of SetTarget actions to these targets; the pictures are BMP files written into
// folder.
SlideShow MakeSlideShow(const std::filesystem::path& folder,
                        const std::vector<std::string>& pendingTargets = kPendingTargets);

// The record for the blue photo: still (no motion effect) or moving.
tagSwitchEffect Record(SlideShow& show, std::int32_t frames, bool still);

// The movie built and saved.
std::vector<std::uint8_t> Bytes(swf::TFlashMovie& movie);

}  // namespace tessivo_test
