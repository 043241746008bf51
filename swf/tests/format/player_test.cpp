// Movies written by the format layer, played by a real Flash-compatible player (swf-render):
// placements, matrices and colour transforms show at the expected pixels, and ActionScript traces
// print what the byte code says.
#include <gtest/gtest.h>

#include <algorithm>

#include "swf/action_tags.h"
#include "swf/control_tags.h"
#include "swf/place_object.h"
#include "swf_checkers.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::TestMovie;

// Builds two movies tag by tag, runs them in the external player and compares sampled pixels and
// trace output with fixed expectations. A small chaining helper appends actions to a tag's own
// list. One function both fills the frame script and returns the lines it must print, so script
// and expectation stay in one place. Both movies are written before the player is looked up, so
// that step runs even where playback is skipped. Coordinates are given in pixels times this
// constant, the 20 twips per pixel of the SWF format; 60 pixels, for example, become 1200.
constexpr int kTwips = 20;

// Shared ownership lets a script go on configuring an action, or asking it for its marker, through
// the same pointer that is put into the list.
template <class T>
std::shared_ptr<T> Make() {
  return std::make_shared<T>();
}

// Builds a script piece by piece.
class Script {
 public:
  // Keeps only a reference, so the list must outlive the helper. A temporary helper is fine as
  // long as the tag that owns the list stays alive.
  explicit Script(TSWFActionList& list) : list_(list) {}
  Script& Push(const TPushVariant& value) {
    auto push = Make<TSWFActionPush>();
    push->AddValue(value);
    list_.Add(push);
    return *this;
  }
  // Adds the number as a plain value first, then changes how that entry is typed. With pvRegister
  // the number selects a register, and with pvConstant8 it is an index into the constant pool.
  Script& PushTyped(std::int64_t value, TPushValueType type) {
    auto push = Make<TSWFActionPush>();
    push->GetValueInfo(push->AddValue(value)).SetValueType(type);
    list_.Add(push);
    return *this;
  }
  template <class T>
  Script& Do() {
    list_.Add(Make<T>());
    return *this;
  }
  // The trace action pops what the push left, so the stack is as deep afterwards as before.
  Script& Trace(const TPushVariant& value) { return Push(value).Do<TSWFActionTrace>(); }
  Script& Add(TSWFActionPtr action) {
    list_.Add(std::move(action));
    return *this;
  }

 private:
  TSWFActionList& list_;
};

// The script of the trace movie and the lines it must print, in order.
std::vector<std::string> FillTraceScript(TSWFActionList& list) {
  // Every line printed here needs its entry in the returned list, at the same position; change
  // both together.
  Script s(list);
  s.Trace(std::string("hello"));
  s.Trace(std::int64_t{42});
  s.Trace(0.1);
  s.Trace(true);
  s.Trace(1.5f);
  s.Trace(std::int64_t{-5});
  s.Trace(std::monostate{});
  s.Trace(TPushNull{});

  // A backward loop: i = 0; do { trace(i); i = i + 1; } while (i < 3)
  s.Push(std::string("i")).Push(std::int64_t{0}).Do<TSWFActionSetVariable>();
  auto loop = Make<TSWFActionIf>();
  s.Add(loop->GetTargetMarker());  // back target, placed before the branch
  s.Push(std::string("i")).Do<TSWFActionGetVariable>().Do<TSWFActionTrace>();
  // The first "i" stays on the stack as the name for SetVariable, while the second is replaced by
  // its value and incremented.
  s.Push(std::string("i")).Push(std::string("i")).Do<TSWFActionGetVariable>().Do<TSWFActionIncrement>();
  s.Do<TSWFActionSetVariable>();
  s.Push(std::string("i")).Do<TSWFActionGetVariable>().Push(std::int64_t{3}).Do<TSWFActionLess2>();
  // The branch is taken while the comparison is true: i becomes 1, then 2, and both are traced; at
  // 3 execution falls through, so the loop prints 0, 1 and 2.
  s.Add(loop);

  // A forward If over a trace, and a forward Jump over another.
  auto skip = Make<TSWFActionIf>();
  auto skipTarget = skip->GetTargetMarker();
  // This marker is added after its branch, unlike the loop's, so BackTarget is cleared. The jump
  // and both function ends do the same.
  skipTarget->BackTarget = false;
  s.Push(true).Add(skip).Trace(std::string("skipped by If")).Add(skipTarget).Trace(std::string("after if"));
  auto jump = Make<TSWFActionJump>();
  auto jumpTarget = jump->GetTargetMarker();
  jumpTarget->BackTarget = false;
  s.Add(jump).Trace(std::string("skipped by Jump")).Add(jumpTarget).Trace(std::string("after jump"));

  // function double(x) { return x * 2; } trace(double(21));
  auto function = Make<TSWFActionDefineFunction>();
  function->FunctionName = "double";
  function->Params = {"x"};
  auto functionEnd = function->GetEndMarker();
  functionEnd->BackTarget = false;
  s.Add(function).Push(std::string("x")).Do<TSWFActionGetVariable>().Push(std::int64_t{2});
  s.Do<TSWFActionMultiply>().Do<TSWFActionReturn>().Add(functionEnd);
  // A call takes the name from the top of the stack, then the argument count, then the arguments,
  // hence this push order. The result 42 stays on the stack for the trace.
  s.Push(std::int64_t{21}).Push(std::int64_t{1}).Push(std::string("double")).Do<TSWFActionCallFunction>();
  s.Do<TSWFActionTrace>();

  // A DefineFunction2 with its parameter in register 1: triple(5).
  auto function2 = Make<TSWFActionDefineFunction2>();
  function2->FunctionName = "triple";
  // Registers 0 and 1: the parameter needs number 1, so the count must be at least 2.
  function2->RegisterCount = 2;
  function2->SuppressThis = function2->SuppressArguments = function2->SuppressSuper = true;
  function2->Params = {{1, "x"}};
  auto function2End = function2->GetEndMarker();
  function2End->BackTarget = false;
  // Pushes the content of register 1, not the number 1, so triple(5) gives 5 * 3 = 15.
  s.Add(function2).PushTyped(1, TPushValueType::pvRegister).Push(std::int64_t{3}).Do<TSWFActionMultiply>();
  s.Do<TSWFActionReturn>().Add(function2End);
  s.Push(std::int64_t{5}).Push(std::int64_t{1}).Push(std::string("triple")).Do<TSWFActionCallFunction>();
  s.Do<TSWFActionTrace>();

  // A constant from the pool.
  auto pool = Make<TSWFActionConstantPool>();
  pool->Constants = {"pooled"};
  // Index 0 is looked up in the pool most recently executed, so the pool action has to come before
  // this push.
  s.Add(pool).PushTyped(0, TPushValueType::pvConstant8).Do<TSWFActionTrace>();
  s.Do<TSWFActionStop>();
  return {"hello", "42",    "0.1",       "true",       "1.5", "-5", "undefined", "null", "0",
          "1",     "2",     "after if",  "after jump", "42",  "15", "pooled"};
}

// Definitions precede the placements that use their ids. Character 1 is placed four times and the
// sprite once, each at its own depth, all within a single frame.
Bytes TraceAndPlacementMovie() {
  TestMovie movie(6, 200, 100, true);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0x33, 0x66, 0x99});
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(1, 20 * kTwips, 20 * kTwips, 255, 0, 0));
  movie.AddRaw(kTagDefineSprite, swf_test::EmptySpriteBody(2));
  movie.Add<TSWFExportAssets>().SetAsset("clip", 2);
  auto& init = movie.Add<TSWFDoInitAction>();
  init.SpriteId = 2;
  Script(init.Actions()).Trace(std::string("init"));
  movie.Add(std::make_unique<TSWFFrameLabel>("start"));

  // Red square at (20, 20).
  auto& red = movie.Add<TSWFPlaceObject2>();
  red.Depth = 1;
  red.SetCharacterId(1);
  red.GetMatrix().SetTranslate(20 * kTwips, 20 * kTwips);
  // Through PlaceObject with a CXFORM that turns red into green, at (60, 20).
  auto& green = movie.Add<TSWFPlaceObject>();
  green.Depth = 2;
  green.SetCharacterId(1);
  green.Matrix.SetTranslate(60 * kTwips, 20 * kTwips);
  // Multipliers are in 256ths, so 256 leaves a channel as it is. Red 255 * 0 gives 0, and green 0
  // * 256 / 256 + 255 gives 255.
  green.ColorTransform.SetMultR(0);
  green.ColorTransform.SetMultG(256);
  green.ColorTransform.SetMultB(256);
  green.ColorTransform.SetAddG(255);
  // A CXFORMWITHALPHA that turns red into blue, at (100, 20).
  auto& blue = movie.Add<TSWFPlaceObject2>();
  blue.Depth = 3;
  blue.SetCharacterId(1);
  blue.GetMatrix().SetTranslate(100 * kTwips, 20 * kTwips);
  TSWFColorTransform& transform = blue.GetColorTransform();
  transform.SetMultR(0);
  transform.SetMultG(0);
  transform.SetMultB(256);
  // Alpha is multiplied by one and gets nothing added, so the blue square stays opaque.
  transform.SetMultA(256);
  transform.SetAddB(255);
  transform.SetAddA(0);
  // Scaled twice at (140, 40): covers 140..180 x 40..80.
  auto& big = movie.Add<TSWFPlaceObject2>();
  big.Depth = 4;
  big.SetCharacterId(1);
  big.GetMatrix().SetScale(2.0f, 2.0f);
  big.GetMatrix().SetTranslate(140 * kTwips, 40 * kTwips);
  // The sprite with a load clip event.
  auto& clip = movie.Add<TSWFPlaceObject2>();
  // Matches the movie's version. The SWF format stores clip event flags in 32 bits from version 6
  // on and in 16 bits before.
  clip.SWFVersion = 6;
  clip.Depth = 5;
  clip.SetCharacterId(2);
  clip.SetName("clip");
  Script(clip.GetClipActions().AddRecord(ClipEventBit(ceLoad))).Trace(std::string("clip load"));

  auto& action = movie.Add<TSWFDoAction>();
  FillTraceScript(action.Actions());
  movie.ShowFrame();
  return movie.Save();
}

// Two 40-pixel squares are shown in frame 1, at (0, 0) and (50, 50), and both are taken away in
// frame 2.
Bytes TwoFrameMovie() {
  TestMovie movie(7, 100, 100);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0xFF, 0xFF, 0xFF});
  movie.Add<TSWFScriptLimits>().MaxRecursionDepth = 256;
  movie.Add<TSWFProtect>().Password = "secret";
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(1, 40 * kTwips, 40 * kTwips, 255, 0, 0));
  auto& square = movie.Add<TSWFPlaceObject2>();
  square.Depth = 1;
  square.SetCharacterId(1);
  square.GetMatrix();
  auto& other = movie.Add<TSWFPlaceObject>();
  other.SetCharacterId(1);
  other.Depth = 2;
  other.Matrix.SetTranslate(50 * kTwips, 50 * kTwips);
  movie.ShowFrame();
  // This tag names only a depth, while the older RemoveObject below carries the character id as
  // well.
  movie.Add<TSWFRemoveObject2>().Depth = 1;
  auto& remove = movie.Add<TSWFRemoveObject>();
  remove.CharacterId = 1;
  remove.Depth = 2;
  auto& tab = movie.Add<TSWFSetTabIndex>();
  tab.Depth = 1;
  // Stop holds the playhead on frame 2; a playing movie would otherwise loop back to frame 1 and
  // show the squares again.
  Script(movie.Add<TSWFDoAction>().Actions()).Trace(std::string("frame 2")).Do<TSWFActionStop>();
  movie.ShowFrame();
  return movie.Save();
}

TEST(Player, MoviesPlayAsWritten) {
  testing_support::TempDir dir;
  const auto write = [&](const char* name, const Bytes& bytes) { return swf_test::WriteCheckedMovie(dir / name, bytes); };
  const auto traceMovie = write("traces.swf", TraceAndPlacementMovie());
  const auto twoFrames = write("frames.swf", TwoFrameMovie());

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";

  // Each request holds the movie, a number equal to its count of frames, and the pixels to sample.
  // Results are read back below by the same index.
  const std::vector<swf_test::PlayerRequest> requests = {
      {traceMovie, 1, {{5, 5}, {30, 30}, {70, 30}, {110, 30}, {175, 75}, {135, 75}}},
      {twoFrames, 2, {{20, 20}, {70, 70}}},
  };
  const auto results = swf_test::PlayMovies(*swfRender, requests);

  const auto& traces = results[0];
  ASSERT_EQ(traces.exitCode, 0) << traces.text;
  // Pixel (175, 75) is red only if the scaling works, since an unscaled square would end at 160,
  // 60. Pixel (135, 75) lies just left of that square and shows the background.
  EXPECT_EQ(traces.probes, (std::vector<std::string>{"336699", "FF0000", "00FF00", "0000FF", "FF0000", "336699"}))
      << traces.text;
  // The frame's script prints its lines in order; the sprite's initialisation and load event print
  // theirs too.
  TSWFActionList expectedList;
  // The list filled here is thrown away; the call is made for the expected lines alone.
  const std::vector<std::string> expected = FillTraceScript(expectedList);
  std::vector<std::string> script;
  for (const std::string& line : traces.trace) {
    // Those two lines are taken out so that the comparison does not depend on when they appear
    // among the frame's own; each is counted separately.
    if (line != "init" && line != "clip load") script.push_back(line);
  }
  EXPECT_EQ(script, expected) << traces.text;
  EXPECT_EQ(std::count(traces.trace.begin(), traces.trace.end(), "init"), 1) << traces.text;
  EXPECT_EQ(std::count(traces.trace.begin(), traces.trace.end(), "clip load"), 1) << traces.text;

  const auto& frames = results[1];
  ASSERT_EQ(frames.exitCode, 0) << frames.text;
  EXPECT_EQ(frames.trace, (std::vector<std::string>{"frame 2"})) << frames.text;
  // Both points lay inside a square in frame 1, so white shows that both kinds of removal took
  // effect.
  EXPECT_EQ(frames.probes, (std::vector<std::string>{"FFFFFF", "FFFFFF"})) << frames.text;
}

}  // namespace
}  // namespace swf
