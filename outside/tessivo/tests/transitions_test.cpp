// The transitions as written into a picture movie and read back with our SWF reader: for every
// effect at 1, 2 and 15 frames, with a still and a moving incoming photo, the frames added, the
// depths used, the pending frame script kept, and the incoming photo standing as the cut puts it
// at the end; then the flat interface's answers to bad records and failing movies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "swf_timeline.h"
#include "tessivo/tessivo.h"
#include "test_support.h"
#include "transition_test_support.h"

namespace {

using swf_test::TimelineEvent;
using namespace tessivo_test;

// The order counts: the interface test below expects index i to give the i-th name here.
const std::vector<std::u16string> kEffects = {u"Fade", u"Slide", u"Wipe", u"Zoom"};

// Takes each UTF-16 unit as one char, which holds for ASCII names like these; the result only
// labels test output.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Runs 4 x 3 x 2 = 24 combinations, each judged from the bytes of the finished movie and not from
// the builder's own lists.
TEST(Transitions, AddExactlyTheirFramesInsideTheBandAndEndAtTheCut) {
  testing_support::TempDir dir;
  for (const std::u16string& effect : kEffects) {
    for (const std::int32_t frames : {1, 2, 15}) {
      for (const bool still : {true, false}) {
        SCOPED_TRACE(Narrow(effect) + ", " + std::to_string(frames) + " frames, " + (still ? "still" : "moving"));
        // A new show for each combination, so that frames always count from the same start and no
        // earlier transition leaves objects in the movie.
        SlideShow show = MakeSlideShow(dir.Path());
        ASSERT_EQ(DoSwitchEffect(effect.c_str(), Record(show, frames, still)), TESSIVO_DONE);
        const auto timelines = swf_test::ReadTimelines(Bytes(*show.movie));
        const auto& main = timelines.main;
        // The show already has frame 1, so a transition of 15 frames fills frames 2 to 16, and one
        // of a single frame is frame 2 alone.
        const auto last = static_cast<std::uint16_t>(1 + frames);
        EXPECT_EQ(main.headerFrames, last);
        EXPECT_EQ(main.shownFrames, last);

        // Only the band is touched, and the incoming photo shows in every frame of it.
        for (const TimelineEvent& event : main.events) {
          // Events before frame 2 belong to the show as it was made, and scripts have no depth to
          // check.
          if (event.frame < 2 || event.kind == TimelineEvent::Kind::Actions) continue;
          EXPECT_GE(event.depth, kDepth) << "frame " << event.frame;
          // The band is 21 depths wide, from the record's depth to 20 above it, both included.
          EXPECT_LE(event.depth, kDepth + 20) << "frame " << event.frame;
        }
        for (std::uint16_t frame = 2; frame <= last; ++frame) {
          const auto display = main.DisplayAfter(frame);
          // A fatal check, because at() on the next line would throw for a missing depth.
          ASSERT_TRUE(display.count(kOutgoingDepth)) << "the outgoing photo stays below, frame " << frame;
          EXPECT_EQ(display.at(kOutgoingDepth).characterId, show.red->GetCharacterId());
          bool incoming = false;
          for (const auto& [depth, placed] : display) {
            // The effects may hold the photo at different depths of the band (the wipe has it one
            // above the base), so any depth in the band will do.
            incoming |= depth >= kDepth && placed.characterId == show.blue->GetCharacterId();
          }
          EXPECT_TRUE(incoming) << "frame " << frame;
        }

        // The pending script runs, whole, in the first frame of the transition.
        std::vector<std::string> targets;
        // Joins the targets of all the scripts in frame 2 in their order, so a script that is
        // lost, doubled or reordered fails the comparison.
        for (const TimelineEvent& event : main.InFrame(2)) {
          if (event.kind != TimelineEvent::Kind::Actions) continue;
          targets.insert(targets.end(), event.targets.begin(), event.targets.end());
        }
        EXPECT_EQ(targets, kPendingTargets);

        // The last frame: only the base depth of the band, the blue photo as the cut puts it.
        const auto display = main.DisplayAfter(last);
        std::set<std::uint16_t> band;
        for (const auto& [depth, placed] : display) {
          if (depth >= kDepth) band.insert(depth);
        }
        // Helpers such as the wipe's mask must be gone by the last frame, or they would stay on
        // under whatever the show adds next.
        EXPECT_EQ(band, std::set<std::uint16_t>{kDepth});
        ASSERT_TRUE(display.count(kDepth));
        const TimelineEvent& cut = display.at(kDepth);
        EXPECT_EQ(cut.characterId, show.blue->GetCharacterId());
        EXPECT_EQ(cut.clipDepth, 0);
        // No multiplier means opaque, and so does 256, which is 1.0 in the 8.8 fixed point of SWF
        // colour transforms.
        EXPECT_TRUE(!cut.alphaMultiplier || *cut.alphaMultiplier == 256);
        if (still) {
          // A still is scaled by the ratio of the widths, on both axes. The tolerance is one step
          // of the 16.16 fixed point in which SWF stores scales.
          const double scale = static_cast<double>(kAreaWidth) / kImageWidth;
          EXPECT_NEAR(cut.scaleX, scale, 1.0 / 65536);
          EXPECT_NEAR(cut.scaleY, scale, 1.0 / 65536);
          EXPECT_EQ(cut.translateX, 0);
          EXPECT_EQ(cut.translateY, 0);
        } else {
          EXPECT_EQ(cut.scaleX, 1.0);
          EXPECT_EQ(cut.scaleY, 1.0);
          // A moving photo keeps its size and is centred in the area; the factor 20 turns pixels
          // into twips.
          EXPECT_EQ(cut.translateX, (kAreaWidth - kImageWidth) / 2 * 20);
          EXPECT_EQ(cut.translateY, (kAreaHeight - kImageHeight) / 2 * 20);
        }
      }
    }
  }
}

// The wipe's mask: clipping the photo one depth above it and grown to i / n of the area's width.
TEST(Transitions, WipeUncoversThroughAGrowingMask) {
  testing_support::TempDir dir;
  SlideShow show = MakeSlideShow(dir.Path());
  ASSERT_EQ(DoSwitchEffect(u"Wipe", Record(show, 15, true)), TESSIVO_DONE);
  const auto main = swf_test::ReadTimelines(Bytes(*show.movie)).main;
  // The first, a middle and the last masked frame. Frame 15 is left out: it is the plain cut,
  // without a mask.
  for (const std::uint16_t shown : {1, 8, 14}) {
    const auto display = main.DisplayAfter(static_cast<std::uint16_t>(1 + shown));
    ASSERT_TRUE(display.count(kDepth) && display.count(kDepth + 1)) << "frame " << shown;
    // A mask clips the depths above it up to its clip depth, here just the photo's.
    EXPECT_EQ(display.at(kDepth).clipDepth, kDepth + 1);
    // At frame 8 of 15 the mask has 8 / 15, about 0.5333, of its full width.
    EXPECT_NEAR(display.at(kDepth).scaleX, shown / 15.0, 1.0 / 65536) << "frame " << shown;
    EXPECT_EQ(display.at(kDepth + 1).characterId, show.blue->GetCharacterId());
  }
}

TEST(TransitionsInterface, ListsTheEffectsWithThumbnails) {
  // Fatal, since the loop uses the index on kEffects and a larger count would read past its end.
  ASSERT_EQ(GetTotalTranEffectCount(), static_cast<std::int32_t>(kEffects.size()));
  std::set<std::int32_t> effectData;
  std::set<std::vector<std::uint32_t>> pictures;
  for (std::int32_t index = 0; index < GetTotalTranEffectCount(); ++index) {
    TranEffectDataForUI data{};
    ASSERT_TRUE(GetTranEffectData(index, &data));
    EXPECT_EQ(std::u16string(data.Name), kEffects[static_cast<std::size_t>(index)]);
    EXPECT_EQ(std::u16string(data.Caption), kEffects[static_cast<std::size_t>(index)]);
    EXPECT_NE(data.Description[0], 0);
    EXPECT_NE(data.EffectData, 0);
    // Collected in sets, where equal values fall together: the sizes after the loop tell whether
    // all the values differ.
    effectData.insert(data.EffectData);
    ASSERT_NE(data.Thumbnail.Pixels, nullptr);
    ASSERT_GT(data.Thumbnail.Width, 0);
    ASSERT_GT(data.Thumbnail.Height, 0);
    // Reads Width x Height pixels in one run, so the rows must follow each other without padding.
    const std::vector<std::uint32_t> pixels(
        data.Thumbnail.Pixels, data.Thumbnail.Pixels + data.Thumbnail.Width * data.Thumbnail.Height);
    for (const std::uint32_t pixel : pixels) ASSERT_EQ(pixel >> 24, 0xFFu) << "opaque";
    pictures.insert(pixels);
    TranEffectDataForUI again{};
    ASSERT_TRUE(GetTranEffectData(index, &again));
    // Compares addresses and not contents: both calls must point to one buffer.
    EXPECT_EQ(again.Thumbnail.Pixels, data.Thumbnail.Pixels) << "drawn once";
  }
  EXPECT_EQ(effectData.size(), kEffects.size());
  EXPECT_EQ(pictures.size(), kEffects.size()) << "every thumbnail differs";

  // The value 77 is a marker: a refused call that still wrote to the record would replace it.
  TranEffectDataForUI untouched{};
  untouched.EffectData = 77;
  // One below the first index, one past the last, and the lowest value of the type.
  for (const std::int32_t index : {-1, GetTotalTranEffectCount(), std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_FALSE(GetTranEffectData(index, &untouched)) << index;
  }
  EXPECT_EQ(untouched.EffectData, 77);
  EXPECT_FALSE(GetTranEffectData(0, nullptr));
}

// What the movie holds, to see that a refused call added nothing.
struct MovieState {
  std::size_t objects;
  int frame;
  // Compares both members, so an added object shows even when no frame was added.
  bool operator==(const MovieState&) const = default;
};
MovieState StateOf(swf::TFlashMovie& movie) { return {movie.GetObjectList().size(), movie.CurrentFrame}; }

TEST(TransitionsInterface, RefusedCallsAddNothing) {
  testing_support::TempDir dir;
  SlideShow show = MakeSlideShow(dir.Path());
  const MovieState before = StateOf(*show.movie);

  // Names must match exactly: another case or a trailing space is a different name. The cast gives
  // the null the same type as the literals, which the list needs.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"", u"fade", u"Fade ", u"Dissolve"}) {
    EXPECT_EQ(DoSwitchEffect(name, Record(show, 15, true)), TESSIVO_NO_EFFECT);
  }
  // Each row spoils one field of a record that is otherwise good, so a refusal can come from that
  // field alone.
  struct BadRecord {
    const char* what;
    void (*spoil)(tagSwitchEffect&);
  };
  // The band needs 20 depths above its base: 65535 - 19 = 65516 would end at 65536, one more than
  // 16 bits hold. NaN has a row of its own because it compares false with everything, so a check
  // like "scale <= 0" lets it through.
  const BadRecord bad[] = {
      {"no movie", [](tagSwitchEffect& r) { r.Movie = nullptr; }},
      {"no incoming visual", [](tagSwitchEffect& r) { r.IncomingVisual = nullptr; }},
      {"no frames", [](tagSwitchEffect& r) { r.FrameCount = 0; }},
      {"negative frames", [](tagSwitchEffect& r) { r.FrameCount = -3; }},
      {"more frames than a movie holds", [](tagSwitchEffect& r) { r.FrameCount = 65536; }},
      {"depth 0", [](tagSwitchEffect& r) { r.Depth = 0; }},
      {"band beyond 16 bits", [](tagSwitchEffect& r) { r.Depth = 65535 - 19; }},
      {"empty area", [](tagSwitchEffect& r) { r.AreaWidth = 0; }},
      {"empty picture", [](tagSwitchEffect& r) { r.ImageHeight = -1; }},
      {"still without scale", [](tagSwitchEffect& r) { r.Scale = 0; }},
      {"still with a scale that is not a number", [](tagSwitchEffect& r) { r.Scale = std::nanf(""); }},
  };
  for (const BadRecord& row : bad) {
    // Made anew for each row, or the spoiled fields would add up.
    tagSwitchEffect record = Record(show, 15, true);
    row.spoil(record);
    EXPECT_EQ(DoSwitchEffect(u"Slide", record), TESSIVO_BAD_PARAMS) << row.what;
  }
  EXPECT_EQ(StateOf(*show.movie), before);

  // The band may reach depth 65535 exactly.
  tagSwitchEffect highest = Record(show, 2, true);
  // 65515 + 20 = 65535, the last depth there is: the neighbour of the refused 65516.
  highest.Depth = 65535 - 20;
  EXPECT_EQ(DoSwitchEffect(u"Fade", highest), TESSIVO_DONE);
}

TEST(TransitionsInterface, AMovieThatRaisesIsAFailureNotAnException) {
  testing_support::TempDir dir;
  SlideShow show = MakeSlideShow(dir.Path());
  show.movie->ShowFrame(65534);  // the movie is full: the next frame raises
  // One full movie serves all the effects, since a failed call leaves it as full as before.
  for (const std::u16string& effect : kEffects) {
    EXPECT_EQ(DoSwitchEffect(effect.c_str(), Record(show, 2, true)), TESSIVO_FAILED) << Narrow(effect);
  }
}

}  // namespace
