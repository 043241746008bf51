// The motion effects as written into movies and read back: positions of every frame over a table
// of picture sizes and frame counts (expected values worked out here from the formulas, halves to
// even), the worked examples, frame and placement structure, and the flat interface's answers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "kinemo/kinemo.h"
#include "kinemo_test_support.h"
#include "swf_checkers.h"

namespace {

using kinemo_test::BuildAndRead;
using kinemo_test::Params;
using kinemo_test::PixelMovie;
using kinemo_test::Sizes;

constexpr std::int32_t kDepth = 16;
constexpr std::int32_t kUntouched = 0x5A5A5A5A;

enum class Effect { LeftToRight, RightToLeft, TopToBottom, BottomToTop };

const char16_t* NameOf(Effect effect) {
  switch (effect) {
    case Effect::LeftToRight: return u"Left to Right";
    case Effect::RightToLeft: return u"Right to Left";
    case Effect::TopToBottom: return u"Top to Bottom";
    case Effect::BottomToTop: return u"Bottom to Top";
  }
  return u"";
}

std::string Describe(Effect effect, Sizes s, int n) {
  std::string name;
  for (const char16_t* c = NameOf(effect); *c; ++c) name += static_cast<char>(*c);
  return name + " area " + std::to_string(s.stageWidth) + "x" + std::to_string(s.stageHeight) + " picture " +
         std::to_string(s.imageWidth) + "x" + std::to_string(s.imageHeight) + " frames " + std::to_string(n);
}

// round() of the effects: nearest, halves to the even neighbour (the default rounding mode).
std::int32_t RoundEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

struct Point {
  std::int32_t x, y;
  bool operator==(const Point&) const = default;
};

// Frame i of n, in pixels: i / n first, then the product, the halving and one rounding.
Point ExpectedAt(Effect effect, Sizes s, int i, int n) {
  const double dx = s.stageWidth - s.imageWidth, dy = s.stageHeight - s.imageHeight;
  const double t = static_cast<double>(i) / n;
  switch (effect) {
    case Effect::LeftToRight: return {RoundEven((1 - t) * dx / 2), RoundEven(dy / 2)};
    case Effect::RightToLeft: return {RoundEven((1 + t) * dx / 2), RoundEven(dy / 2)};
    case Effect::TopToBottom: return {RoundEven(dx / 2), RoundEven((1 - t) * dy / 2)};
    case Effect::BottomToTop: return {RoundEven(dx / 2), RoundEven((1 + t) * dy / 2)};
  }
  return {0, 0};
}

Point ExpectedResult(Effect effect, Sizes s) {
  const std::int32_t dx = s.stageWidth - s.imageWidth, dy = s.stageHeight - s.imageHeight;
  switch (effect) {
    case Effect::LeftToRight: return {0, RoundEven(dy / 2.0)};
    case Effect::RightToLeft: return {dx, RoundEven(dy / 2.0)};
    case Effect::TopToBottom: return {RoundEven(dx / 2.0), 0};
    case Effect::BottomToTop: return {RoundEven(dx / 2.0), dy};
  }
  return {0, 0};
}

TMotionEffectResult UntouchedResult() { return {kUntouched, kUntouched, kUntouched, kUntouched, -7.0f}; }

struct EffectRun {
  std::int32_t status = 0;
  TMotionEffectResult result = UntouchedResult();
  kinemo_test::ReadMovie movie;
  std::uint16_t visualId = 0;
};

// The effect in a fresh pixel movie of the area's size, on a plain rectangle of the picture's size.
EffectRun RunEffect(const char16_t* name, Sizes s, int n, std::int32_t depth = kDepth) {
  auto movie = PixelMovie(s.stageWidth, s.stageHeight);
  swf::TFlashShape& visual = movie->AddRectangle(0, 0, s.imageWidth, s.imageHeight);
  visual.SetSolidColor(200, 40, 40, 255);
  EffectRun run;
  run.visualId = visual.GetCharacterId();
  run.status = DoKinemo(name, Params(*movie, visual, s, depth, n), &run.result);
  run.movie = BuildAndRead(*movie);
  return run;
}

// Pixels to twips, as a pixel movie stores them.
Point Twips(Point p) { return {p.x * 20, p.y * 20}; }

TEST(MotionEffects, EveryFrameOverATableOfSizesAndFrameCounts) {
  const Sizes sizes[] = {
      {320, 240, 384, 288},  // the export engine's pictures: 1.2 times the area
      {320, 240, 330, 250},  // span -10: -2.5 rounds to -2
      {320, 240, 320, 240},  // picture as large as the area: it stays at (0, 0)
      {321, 241, 384, 288},  // odd spans -63 and -47: halves on both axes
      {640, 480, 768, 576},
      {200, 150, 240, 150},  // the height fits: vertical effects stand still
      {320, 240, 100, 50},   // a picture smaller than the area slides the other way
      {500, 375, 601, 451},
  };
  const int frameCounts[] = {1, 2, 3, 4, 7, 25, 60};
  for (const Effect effect : {Effect::LeftToRight, Effect::RightToLeft, Effect::TopToBottom, Effect::BottomToTop}) {
    for (const Sizes& s : sizes) {
      for (const int n : frameCounts) {
        SCOPED_TRACE(Describe(effect, s, n));
        const EffectRun run = RunEffect(NameOf(effect), s, n);
        ASSERT_EQ(run.status, KINEMO_DONE);
        ASSERT_EQ(run.movie.frameCount, n);
        ASSERT_EQ(run.movie.placements.size(), static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
          const kinemo_test::Placement& p = run.movie.placements[static_cast<std::size_t>(i - 1)];
          SCOPED_TRACE("frame " + std::to_string(i));
          EXPECT_EQ(p.frame, i);
          EXPECT_EQ(p.depth, kDepth);
          EXPECT_TRUE(p.hasCharacter);
          EXPECT_EQ(p.characterId, run.visualId);
          // Frame 1 places anew, later frames move; a move always carries its translation.
          EXPECT_EQ(p.move, i > 1);
          if (p.move) {
            EXPECT_TRUE(p.hasMatrix);
          }
          EXPECT_EQ((Point{p.x, p.y}), Twips(ExpectedAt(effect, s, i, n)));
        }
        const Point expected = ExpectedResult(effect, s);
        EXPECT_EQ((Point{run.result.X, run.result.Y}), expected);
        EXPECT_EQ(run.result.Scale, 1.0f);
        EXPECT_EQ(run.result.Reserved1, kUntouched);
        EXPECT_EQ(run.result.Reserved2, kUntouched);
        // The last frame stands where the result says.
        EXPECT_EQ(ExpectedAt(effect, s, n, n), expected);
      }
    }
  }
}

// The values worked out by hand, written literally.
TEST(MotionEffects, WorkedExamples) {
  const Sizes photo{320, 240, 384, 288};
  const auto xs = [](const EffectRun& run) {
    std::vector<std::int32_t> values;
    for (const auto& p : run.movie.placements) values.push_back(p.x / 20);
    return values;
  };
  const auto ys = [](const EffectRun& run) {
    std::vector<std::int32_t> values;
    for (const auto& p : run.movie.placements) values.push_back(p.y / 20);
    return values;
  };

  const EffectRun left = RunEffect(u"Left to Right", photo, 4);
  EXPECT_EQ(xs(left), (std::vector<std::int32_t>{-24, -16, -8, 0}));
  EXPECT_EQ(ys(left), (std::vector<std::int32_t>{-24, -24, -24, -24}));
  EXPECT_EQ(left.result.X, 0);
  EXPECT_EQ(left.result.Y, -24);
  EXPECT_EQ(left.result.Scale, 1.0f);
  // Frame 1 in twips, as its PlaceObject2 stores it.
  EXPECT_EQ(left.movie.placements[0].x, -480);
  EXPECT_EQ(left.movie.placements[0].y, -480);

  const EffectRun right = RunEffect(u"Right to Left", photo, 4);
  EXPECT_EQ(xs(right), (std::vector<std::int32_t>{-40, -48, -56, -64}));
  EXPECT_EQ(right.result.X, -64);
  EXPECT_EQ(right.result.Y, -24);

  const EffectRun tie = RunEffect(u"Left to Right", {320, 240, 330, 240}, 4);
  EXPECT_EQ(xs(tie), (std::vector<std::int32_t>{-4, -2, -1, 0}));

  const EffectRun still = RunEffect(u"Top to Bottom", {320, 240, 384, 240}, 3);
  EXPECT_EQ(ys(still), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(xs(still), (std::vector<std::int32_t>{-32, -32, -32}));
  EXPECT_EQ(still.result.X, -32);
  EXPECT_EQ(still.result.Y, 0);
}

// A move to (0, 0) must store its translation: a PlaceObject2 that moves without a matrix keeps
// the previous frame's position.
TEST(MotionEffects, AMoveToTheOriginStoresItsTranslation) {
  const EffectRun run = RunEffect(u"Left to Right", {200, 150, 240, 150}, 2);
  ASSERT_EQ(run.movie.placements.size(), 2u);
  EXPECT_EQ((Point{run.movie.placements[0].x, run.movie.placements[0].y}), (Point{-200, 0}));
  const kinemo_test::Placement& last = run.movie.placements[1];
  EXPECT_TRUE(last.move);
  EXPECT_TRUE(last.hasMatrix);
  EXPECT_EQ((Point{last.x, last.y}), (Point{0, 0}));
}

TEST(MotionEffects, OneFrameAndNoFrames) {
  const Sizes photo{320, 240, 384, 288};
  const EffectRun one = RunEffect(u"Bottom to Top", photo, 1);
  ASSERT_EQ(one.movie.placements.size(), 1u);
  EXPECT_FALSE(one.movie.placements[0].move);
  EXPECT_EQ((Point{one.movie.placements[0].x, one.movie.placements[0].y}), Twips({-32, -48}));
  EXPECT_EQ(one.movie.frameCount, 1);

  for (const int n : {0, -1, INT_MIN}) {
    SCOPED_TRACE(n);
    const EffectRun none = RunEffect(u"Right to Left", photo, n);
    EXPECT_EQ(none.status, KINEMO_DONE);
    EXPECT_TRUE(none.movie.placements.empty());
    EXPECT_EQ(none.movie.frameCount, 0);
    EXPECT_EQ((Point{none.result.X, none.result.Y}), (Point{-64, -24}));
    EXPECT_EQ(none.result.Scale, 1.0f);
  }
}

// The effect adds its frames after what the movie holds, and the movie passes the parser we did
// not write.
TEST(MotionEffects, AddsAfterWhatTheMovieHolds) {
  auto movie = PixelMovie(320, 240);
  swf::TFlashShape& picture = movie->AddRectangle(0, 0, 384, 288);
  picture.SetSolidColor(0, 0, 255, 255);
  movie->PlaceObject(&picture, 15);
  movie->ShowFrame(2);
  TMotionEffectResult result = UntouchedResult();
  ASSERT_EQ(DoKinemo(u"Top to Bottom", Params(*movie, picture, {320, 240, 384, 288}, 16, 3), &result), KINEMO_DONE);
  movie->ShowFrame(1);
  const auto read = BuildAndRead(*movie);
  EXPECT_EQ(read.frameCount, 6);
  ASSERT_EQ(read.placements.size(), 4u);
  EXPECT_EQ(read.placements[0].depth, 15);
  for (std::size_t k = 1; k < 4; ++k) {
    EXPECT_EQ(read.placements[k].frame, k + 2);
    EXPECT_EQ(read.placements[k].depth, 16);
  }
  EXPECT_EQ((Point{read.placements[1].x, read.placements[1].y}), Twips({-32, -16}));
  swf_test::ExpectSwfparserAccepts(movie->SaveToBytes());
}

TEST(KinemoInterface, ListsTheFourEffects) {
  EXPECT_EQ(GetKinemoCount(), 4);
  const char16_t* names[] = {u"Left to Right", u"Right to Left", u"Top to Bottom", u"Bottom to Top"};
  for (std::int32_t i = 0; i < 4; ++i) {
    TKinemoForUI data{};
    ASSERT_TRUE(GetKinemoData(i, &data));
    EXPECT_EQ(std::u16string(data.Name), names[i]);
    EXPECT_EQ(std::u16string(data.Caption), names[i]);
  }
  // Out of range, negative included: false and the record as it was.
  for (const std::int32_t index : {4, 5, INT_MAX, -1, INT_MIN}) {
    SCOPED_TRACE(index);
    TKinemoForUI data{};
    data.Name[0] = u'x';
    EXPECT_FALSE(GetKinemoData(index, &data));
    EXPECT_EQ(data.Name[0], u'x');
    EXPECT_EQ(data.Caption[0], 0);
  }
  EXPECT_FALSE(GetKinemoData(0, nullptr));
}

// Names that match no entry exactly change nothing, the result included.
TEST(KinemoInterface, UnknownNamesDoNothing) {
  for (const char16_t* name : {u"left to right", u"", u"Left to Right ", u"Left  to Right", u"None",
                               static_cast<const char16_t*>(nullptr)}) {
    auto movie = PixelMovie(320, 240);
    swf::TFlashShape& picture = movie->AddRectangle(0, 0, 384, 288);
    const std::size_t before = movie->GetObjectList().size();
    TMotionEffectResult result = UntouchedResult();
    EXPECT_EQ(DoKinemo(name, Params(*movie, picture, {320, 240, 384, 288}, 16, 4), &result), KINEMO_NO_EFFECT);
    EXPECT_EQ(movie->GetObjectList().size(), before);
    EXPECT_EQ(result.X, kUntouched);
    EXPECT_EQ(result.Scale, -7.0f);
  }
}

// Missing handles and depths beyond 16 bits are refused before anything is added; a movie that
// raises comes back as a failure (no exception crosses the border) with the result untouched.
TEST(KinemoInterface, RefusesBadArgumentsAndReportsTheMoviesFailure) {
  auto movie = PixelMovie(320, 240);
  swf::TFlashShape& picture = movie->AddRectangle(0, 0, 384, 288);
  const Sizes photo{320, 240, 384, 288};
  const std::size_t before = movie->GetObjectList().size();
  TMotionEffectResult result = UntouchedResult();

  TMotionEffectParams noMovie = Params(*movie, picture, photo, 16, 4);
  noMovie.Movie = nullptr;
  EXPECT_EQ(DoKinemo(u"Left to Right", noMovie, &result), KINEMO_BAD_PARAMS);
  TMotionEffectParams noVisual = Params(*movie, picture, photo, 16, 4);
  noVisual.Visual = nullptr;
  EXPECT_EQ(DoKinemo(u"Left to Right", noVisual, &result), KINEMO_BAD_PARAMS);
  EXPECT_EQ(DoKinemo(u"Left to Right", Params(*movie, picture, photo, 16, 4), nullptr), KINEMO_BAD_PARAMS);
  for (const std::int32_t depth : {-1, 65536, INT_MIN, INT_MAX}) {
    EXPECT_EQ(DoKinemo(u"Left to Right", Params(*movie, picture, photo, depth, 4), &result), KINEMO_BAD_PARAMS);
  }
  EXPECT_EQ(movie->GetObjectList().size(), before);
  EXPECT_EQ(result.X, kUntouched);

  // Positions beyond 32 bits in twips: the placement raises.
  EXPECT_EQ(DoKinemo(u"Right to Left", Params(*movie, picture, {200000000, 240, 0, 288}, 16, 4), &result),
            KINEMO_FAILED);
  EXPECT_EQ(result.X, kUntouched);
  EXPECT_EQ(result.Scale, -7.0f);

  // Sizes at the ends of the range without frames: no overflow, the result saturates.
  EXPECT_EQ(DoKinemo(u"Right to Left", Params(*movie, picture, {INT_MAX, 0, INT_MIN, 0}, 65535, 0), &result),
            KINEMO_DONE);
  EXPECT_EQ(result.X, INT_MAX);
  EXPECT_EQ(DoKinemo(u"Bottom to Top", Params(*movie, picture, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0), &result),
            KINEMO_DONE);
  EXPECT_EQ(result.X, INT_MIN);
  EXPECT_EQ(result.Y, INT_MIN);
}

}  // namespace
