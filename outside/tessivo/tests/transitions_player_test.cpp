// The transitions played by a real Flash-compatible player (swf-render, strict): a red photo
// gives way to a blue one over 15 frames. In the middle frame (the 8th) each effect shows its own
// mix of the two; in the last frame the blue photo fills the area.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "swf_checkers.h"
#include "tessivo/tessivo.h"
#include "test_support.h"
#include "transition_test_support.h"

namespace {

using namespace tessivo_test;

// Colours may differ this much per channel (the player's blending and smoothing).
constexpr int kTolerance = 12;
constexpr const char* kRed = "FF0000";
constexpr const char* kBlue = "0000FF";

struct Probe {
  int x, y;
  std::string colour;
};

struct Shot {
  std::string what;
  std::u16string effect;
  int frame;  // of the movie: frame 1 shows the red photo alone, the transition follows
  std::vector<Probe> probes;
};

// The mix of red and blue a fade shows at alpha multiplier 256 x 8 / 15, rounded (137).
std::string FadeMix() {
  const int alpha = 137;
  const int red = 255 * (256 - alpha) / 256, blue = 255 * alpha / 256;
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (const int c : {red, 0, blue}) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

TEST(TransitionsPlayer, MiddleFramesMixTheTwoPhotosAndLastFramesShowTheNewOne) {
  testing_support::TempDir dir;
  const std::filesystem::path out = testing_support::OutputDir(dir);
  // Middle frame 8 of 15 (movie frame 9): the slide's left edge at round(200 x 7 / 15) = 93,
  // the wipe's mask 200 x 8 / 15 = 106.7 wide, the zoomed photo 106.7 x 80 around the centre.
  const std::vector<Shot> shots = {
      {"fade, middle", u"Fade", 9, {{100, 75, FadeMix()}, {10, 10, FadeMix()}}},
      {"slide, middle", u"Slide", 9, {{85, 75, kRed}, {101, 75, kBlue}, {190, 10, kBlue}}},
      {"wipe, middle", u"Wipe", 9, {{10, 75, kBlue}, {100, 75, kBlue}, {114, 75, kRed}, {190, 140, kRed}}},
      {"zoom, middle", u"Zoom", 9, {{100, 75, kBlue}, {55, 40, kBlue}, {40, 75, kRed}, {100, 30, kRed}, {5, 5, kRed}}},
  };
  // The last frames' placements are read back elsewhere; one is played, the wipe's, whose mask
  // and masked photo make way for the plain photo there.
  std::vector<Shot> all = shots;
  all.push_back({"wipe, last", u"Wipe", 16, {{2, 2, kBlue}, {100, 75, kBlue}, {197, 147, kBlue}}});
  std::vector<swf_test::PlayerRequest> requests;
  for (const Shot& shot : all) {
    // No pending script: its targets (the control bar) are not in this movie.
    SlideShow show = MakeSlideShow(dir.Path(), {});
    ASSERT_EQ(DoSwitchEffect(shot.effect.c_str(), Record(show, 15, true)), TESSIVO_DONE);
    // As the job goes on: the outgoing band cleared, the new photo alone for a while, then stop.
    for (std::uint16_t depth = kDepth - 5; depth < kDepth; ++depth) show.movie->RemoveObject(depth);
    show.movie->ShowFrame(3);
    show.movie->GetFrameActions().Stop();
    show.movie->ShowFrame(1);
    const std::string name = "transition-" + std::string(shot.what.begin(), shot.what.begin() + shot.what.find(',')) +
                             (shot.frame == 16 ? "-last" : "-middle") + ".swf";
    swf_test::PlayerRequest request{swf_test::WriteCheckedMovie(out / name, Bytes(*show.movie)), shot.frame, {}};
    for (const Probe& probe : shot.probes) request.probes.emplace_back(probe.x, probe.y);
    requests.push_back(request);
  }

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";
  const auto results = swf_test::PlayMovies(*swfRender, requests);
  ASSERT_EQ(results.size(), all.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(all[k].what);
    ASSERT_EQ(results[k].exitCode, 0) << results[k].text;
    ASSERT_EQ(results[k].probes.size(), all[k].probes.size()) << results[k].text;
    for (std::size_t p = 0; p < all[k].probes.size(); ++p) {
      const Probe& probe = all[k].probes[p];
      EXPECT_TRUE(swf_test::CloseColors(results[k].probes[p], probe.colour, kTolerance))
          << "at (" << probe.x << ", " << probe.y << "): " << results[k].probes[p] << ", expected " << probe.colour;
    }
  }
}

}  // namespace
