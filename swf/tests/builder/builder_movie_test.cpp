// The movie builder: frame and version of a new movie, ids and body order, frames with labels and
// scripts, placements, removals, the insert rule, progress, and the action-script builder.
#include <gtest/gtest.h>

#include "builder_test_support.h"
#include "swf/action_tags.h"
#include "swf/flash_movie.h"
#include "swf/swf_error.h"
#include "swf_checkers.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using builder_test::Bytes;
using Codes = std::vector<std::uint16_t>;

// The tests assemble movies through the builder's calls, then check the objects in memory, the
// bytes of the built body, or the tags that a reader finds in the saved file. Calls such as
// AddRectangle and PlaceObject put objects in one list whose order becomes the order of tags,
// while a frame label and frame script wait until ShowFrame puts them in front of its frame.
// BuildBody turns the list into the body and settles the version and frame count. The script tests
// do the same for lists of actions, which reach a movie through its frame script.
TEST(BuilderMovie, AnEmptyPixelMovie) {
  TFlashMovie movie(0, 0, 320, 240, 15, true);
  // Pixels are held as twips, 20 to the pixel: 320 x 20 = 6400 and 240 x 20 = 4800.
  EXPECT_EQ(movie.MovieRect, (TRect{0, 0, 6400, 4800}));
  EXPECT_EQ(movie.Version(), 5);
  EXPECT_EQ(movie.UnitsFactor(), 20);
  movie.BuildBody();
  // The two zero bytes are the End tag, code 0 with length 0, so a body without objects is still
  // terminated.
  EXPECT_EQ(swf_test::ToHex(movie.Body.Bytes()), "00 00");
  EXPECT_EQ(movie.FrameCount, 0);
  swf_test::ExpectSwfparserAccepts(movie.SaveToBytes());
}

TEST(BuilderMovie, APictureOnOneFrame) {
  testing_support::TempDir dir;
  const auto file = dir / "slide.jpg";
  testing_support::WriteBytes(file, builder_test::MakeJpeg(32, 24, [](int, int) {
    return std::array<std::uint8_t, 3>{200, 10, 10};
  }, false));
  TFlashMovie movie(0, 0, 320, 240, 15, true);
  TFlashImage& image = movie.AddImage(file);
  TFlashShape& shape = movie.AddShapeImage(image);
  TFlashPlaceObject& place = movie.PlaceObject(&shape, 1);
  movie.ShowFrame(1);
  // Ids are handed out in the order of adding. The placement defines no character of its own and
  // reports the id of the shape it shows.
  EXPECT_EQ(image.GetCharacterId(), 1);
  EXPECT_EQ(shape.GetCharacterId(), 2);
  EXPECT_EQ(place.GetCharacterId(), 2);
  EXPECT_EQ(movie.GetImageList().GetItem(0), &image);
  EXPECT_EQ(movie.GetShapeList().GetItem(0), &shape);
  // CurrentFrame counts from 0, so it stands at 0 after one frame has been shown.
  EXPECT_EQ(movie.CurrentFrame, 0);

  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (Codes{kTagDefineBitsJPEG2, kTagDefineShape2, kTagPlaceObject2, kTagShowFrame, kTagEnd}));
  const auto* placed = builder_test::FindTag<TSWFPlaceObject2>(*reader);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->Depth, 1);
  EXPECT_EQ(placed->CharacterId(), 2);
  EXPECT_FALSE(placed->PlaceFlagMove);
  EXPECT_EQ(reader->FrameCount, 1);
}

TEST(BuilderMovie, FrameLabelThenScriptThenShowFrame) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  movie.FrameLabel = "MovieEnd";
  movie.GetFrameActions().Stop();
  movie.ShowFrame(1);
  // ShowFrame uses the label up; if it stayed, the following frame would carry it too.
  EXPECT_TRUE(movie.FrameLabel.empty());
  // Nothing pending: the next frame is a bare ShowFrame.
  movie.ShowFrame(0);
  // The argument is a number of frames, and 0 still gives one: 1 + 1 + 3 = 5 frames, the last with
  // index 4.
  movie.ShowFrame(3);
  EXPECT_EQ(movie.FrameCount, 5);
  EXPECT_EQ(movie.CurrentFrame, 4);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie), true);
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (Codes{kTagFrameLabel, kTagDoAction, kTagShowFrame, kTagShowFrame, kTagShowFrame, kTagShowFrame,
                   kTagShowFrame, kTagEnd}));
  EXPECT_EQ(builder_test::FindTag<TSWFFrameLabel>(*reader)->Name, "MovieEnd");
  EXPECT_EQ(reader->FrameCount, 5);
}

TEST(BuilderMovie, TranslationIsStoredOnlyWhenItSaysSomething) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  TFlashPlaceObject& still = movie.PlaceObject(&shape, 1);
  still.SetTranslate(0, 0);
  // A first placement at the origin needs no matrix, so none is created and the tag stays shorter.
  EXPECT_EQ(still.PlaceTag().Matrix(), nullptr);
  TFlashPlaceObject& moved = movie.PlaceObject(&shape, 2);
  moved.SetTranslate(10, 5);
  ASSERT_NE(moved.PlaceTag().Matrix(), nullptr);
  // 10 and 5 pixels become 200 and 100 twips.
  EXPECT_EQ(moved.PlaceTag().Matrix()->TranslateX, 200);
  EXPECT_EQ(moved.PlaceTag().Matrix()->TranslateY, 100);
  // With the move flag a move to the origin is a real move.
  TFlashPlaceObject& back = movie.PlaceObject(&shape, 2);
  // Set ahead of the translation, because the same SetTranslate(0, 0) without the flag leaves no
  // matrix, as the first placement shows.
  back.SetMove(true);
  back.SetTranslate(0, 0);
  ASSERT_NE(back.PlaceTag().Matrix(), nullptr);
  EXPECT_EQ(back.PlaceTag().Matrix()->TranslateX, 0);
  // Changes one axis only: X becomes 3 x 20 = 60 while Y keeps its 0. The scale that follows
  // leaves both as they are.
  back.SetTranslateX(3);
  back.SetScale(0.5f, 2.0f);
  EXPECT_EQ(back.PlaceTag().Matrix()->TranslateX, 60);
  // Scales are 16.16 fixed point, so 2.0 is stored as 131072.
  EXPECT_EQ(back.PlaceTag().Matrix()->ScaleY, 2 << 16);
  // A pixel position whose twips leave 32 bits is refused on every axis, never wrapped.
  EXPECT_THROW(back.SetTranslateX(200000000), SwfError);
  EXPECT_THROW(back.SetTranslateY(-200000000), SwfError);
  EXPECT_THROW(back.SetTranslate(0, 200000000), SwfError);
  // Still 60 although the last refused call asked for X = 0: a bad Y is found before X is changed,
  // so a failed call leaves the matrix whole.
  EXPECT_EQ(back.PlaceTag().Matrix()->TranslateX, 60);
  EXPECT_EQ(back.PlaceTag().Matrix()->TranslateY, 0);
  back.SetName("photo");
  back.GetColorTransform().SetMultA(128);
  EXPECT_EQ(back.GetDepth(), 2);
  EXPECT_EQ(back.GetMinVersion(), 3);
  builder_test::SaveChecked(movie);
}

TEST(BuilderMovie, RemovalsByIdOrByDepth) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  // Without a character the removal names the depth alone; with one it is the older tag that also
  // carries the id. Each cast to a reference throws if the tag is of the other kind.
  auto& byDepth = dynamic_cast<TSWFRemoveObject2&>(movie.RemoveObject(3));
  auto& byId = dynamic_cast<TSWFRemoveObject&>(movie.RemoveObject(3, &shape));
  EXPECT_EQ(byDepth.Depth, 3);
  EXPECT_EQ(byId.Depth, 3);
  EXPECT_EQ(byId.CharacterId, shape.GetCharacterId());
  builder_test::SaveChecked(movie);
}

TEST(BuilderMovie, TheVersionRisesToWhatTheObjectsNeed) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  // Put straight into the list, past the builder's own calls, so the version can only rise when
  // the body is built and the objects are asked what they need.
  movie.GetObjectList().push_back(std::make_unique<TSWFEnableDebugger2>());
  movie.ShowFrame();
  movie.BuildBody();
  EXPECT_EQ(movie.Version(), 6);
  // The version is the fourth byte of the file, right after the three-byte signature.
  EXPECT_EQ(movie.SaveToBytes()[3], 6);
}

TEST(BuilderMovie, BackgroundProtectionAndAssets) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  movie.GetBackgroundColor().SetRGB({1, 2, 3});
  // A plain flag on the movie; the build turns it into a Protect tag in front of the definitions.
  movie.Protected = true;
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  // The export refers to the shape by id, so its tag follows the definition.
  movie.ExportAsset("box", shape.GetCharacterId());
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (Codes{kTagSetBackgroundColor, kTagProtect, kTagDefineShape2, kTagExportAssets, kTagEnd}));
  EXPECT_EQ(builder_test::FindTag<TSWFSetBackgroundColor>(*reader)->Color.GetRGB(), (TSWFRGBRec{1, 2, 3}));
  EXPECT_EQ(builder_test::FindTag<TSWFExportAssets>(*reader)->Assets[0].CharacterId, 1);
}

TEST(BuilderMovie, InsertModeAddsWhereTheLastObjectWent) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& a = movie.AddRectangle(0, 0, 1, 1);
  TFlashShape& b = movie.AddRectangle(0, 0, 2, 2);
  movie.InsertMode = true;
  // From here the list runs: a b, then c a b with the index at 1, then c d a b with the index at
  // 2. The frame goes to the end, and e lands at 2, giving c d e a b and the frame, with the index
  // at 3.
  movie.InsertIndex = 0;
  TFlashShape& c = movie.AddRectangle(0, 0, 3, 3);
  TFlashShape& d = movie.AddRectangle(0, 0, 4, 4);
  // Frames always go at the end and leave the insert position alone.
  movie.ShowFrame();
  TFlashShape& e = movie.AddRectangle(0, 0, 5, 5);
  const auto& objects = movie.GetObjectList();
  const std::vector<TBasedSWFObject*> expected{&c, &d, &e, &a, &b, objects[5].get()};
  ASSERT_EQ(objects.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(objects[i].get(), expected[i]) << i;
  EXPECT_EQ(movie.InsertIndex, 3);
}

TEST(BuilderMovie, ProgressEndsAtOneHundred) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  for (int i = 0; i < 3; ++i) movie.ShowFrame();
  std::vector<int> percents;
  movie.OnProgress = [&](TBasedSWFStream& sender, int percent, TSWFProgressStage stage) {
    EXPECT_EQ(&sender, &movie);
    EXPECT_EQ(stage, spsBuildBody);
    percents.push_back(percent);
  };
  movie.BuildBody();
  // One report for each of the three objects, rounded to the nearest percent: 33.3 gives 33 and
  // 66.7 gives 67.
  EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
}

TEST(BuilderMovie, BuildingAgainGivesTheSameBody) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& shape = movie.AddCircle(50, 50, 20);
  shape.SetSolidColor(0, 0, 255, 255);
  movie.PlaceObject(&shape, 1);
  movie.ShowFrame();
  movie.BuildBody();
  const Bytes first = movie.Body.ToVector();
  movie.BuildBody();
  // A repeated build neither appends the objects a second time nor counts their frame twice.
  EXPECT_EQ(movie.Body.ToVector(), first);
  EXPECT_EQ(movie.FrameCount, 1);
  // More added after a build is written by the next one.
  movie.ShowFrame();
  movie.BuildBody();
  EXPECT_EQ(movie.FrameCount, 2);
}

// A body written part by part while the movie grows is the body written at once; a definition
// moved in front of a written object makes the body start afresh.
TEST(BuilderMovie, BodyWrittenInPartsAsAtOnce) {
  const auto addFrame = [](TFlashMovie& movie, int size, std::uint16_t depth) {
    TFlashShape& shape = movie.AddRectangle(0, 0, size, size);
    // The size doubles as the red value, so the three frames differ in bounds and colour and a
    // swapped or repeated part would show in the bytes.
    shape.SetSolidColor(static_cast<std::uint8_t>(size), 0, 0, 255);
    movie.PlaceObject(&shape, depth);
    movie.GetFrameActions().Stop();
    movie.ShowFrame();
  };
  const auto build = [&](bool inParts) {
    TFlashMovie movie(0, 0, 100, 100, 12, true);
    movie.GetBackgroundColor().SetRGB({9, 9, 9});
    for (int i = 1; i <= 3; ++i) {
      addFrame(movie, 10 * i, static_cast<std::uint16_t>(i));
      // Writes what the list holds up to now; the final BuildBody has to continue from there
      // without a seam.
      if (inParts) movie.BuildBodySoFar();
    }
    movie.GetObjectList().push_back(std::make_unique<TSWFEnableDebugger2>());  // raises the version
    movie.BuildBody();
    // A braced list is evaluated from left to right, so the frame count is read after the save.
    return std::pair{movie.SaveToBytes(), movie.FrameCount};
  };
  const auto whole = build(false);
  EXPECT_EQ(build(true), whole);
  EXPECT_EQ(whole.second, 3);

  TFlashMovie moved(0, 0, 100, 100, 12, true);
  TFlashShape& early = moved.AddRectangle(0, 0, 5, 5);
  moved.ShowFrame();
  TFlashShape& late = moved.AddRectangle(0, 0, 6, 6);
  moved.BuildBodySoFar();
  // The order early, frame, late becomes late, early, frame. What was already written no longer
  // matches the list, and going on from it would misplace a definition or count the frame twice.
  ASSERT_TRUE(moved.PlaceBefore(late, early));
  moved.BuildBody();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(moved));
  EXPECT_EQ(builder_test::TagCodes(*reader), (Codes{kTagDefineShape2, kTagDefineShape2, kTagShowFrame, kTagEnd}));
  EXPECT_EQ(moved.FrameCount, 1);
}

TEST(BuilderMovie, CharacterIdsRunOut) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  // Ids are 16 bits wide. The last one, 65535, can still be used; the next request throws and
  // leaves the list with its single shape.
  movie.NextCharacterId = 65535;
  EXPECT_EQ(movie.AddShape().GetCharacterId(), 65535);
  EXPECT_THROW(movie.AddShape(), SwfError);
  EXPECT_EQ(movie.GetObjectList().size(), 1u);
}

// --- Action scripts

TEST(BuilderScript, ConsecutivePushesMerge) {
  TFlashActionScript script;
  script.PushValue(std::int64_t{1});
  script.PushValue(std::string("two"));
  // A push directly after a push adds its value to the same action instead of starting another.
  ASSERT_EQ(script.Actions().Count(), 1u);
  EXPECT_EQ(dynamic_cast<TSWFActionPush&>(*script.GetAction(0)).ValueCount(), 2);
  // Any other action in between ends the merging, so the list becomes push, stop, push.
  script.Stop();
  script.PushValue(3.0);
  EXPECT_EQ(script.Actions().Count(), 3u);
  const TPushVariant values[] = {std::int64_t{4}, std::string("five")};
  const TPushValueType types[] = {TPushValueType::pvDouble, TPushValueType::pvAuto};
  // Joins the push that already holds 3.0 at index 0, so the new values sit at 1 and 2. The
  // integer 4 is stored as a double because its type is forced, while pvAuto takes the type from
  // the value.
  auto& push = script.PushTyped(values, types);
  EXPECT_EQ(&push, script.GetAction(2));
  EXPECT_EQ(push.GetValueInfo(1).ValueType, TPushValueType::pvDouble);
  EXPECT_EQ(push.GetValueInfo(2).ValueType, TPushValueType::pvString);
  // Two values with one type: the two lists must have the same length.
  EXPECT_THROW(script.PushTyped(values, std::span(types, 1)), std::invalid_argument);
}

TEST(BuilderScript, GotoAndPlayPushesTheFrame) {
  TFlashActionScript script;
  EXPECT_EQ(script.GetMinVersion(), 1);
  script.GotoAndPlay(2);
  ASSERT_EQ(script.Actions().Count(), 2u);
  const auto& push = dynamic_cast<TSWFActionPush&>(*script.GetAction(0));
  EXPECT_EQ(push.GetValue(0), TPushVariant(std::int64_t{2}));
  EXPECT_EQ(push.GetValueInfo(0).ValueType, TPushValueType::pvInteger);
  EXPECT_TRUE(dynamic_cast<TSWFActionGotoFrame2&>(*script.GetAction(1)).PlayFlag);
  // The two actions raise the script's need from 1 to 5; integer values in a push came with
  // version 5.
  EXPECT_EQ(script.GetMinVersion(), 5);
  script.GotoAndStop(1);
  // The second jump brings its own push at index 2, since the action before it is not a push, and
  // so sits at 3.
  EXPECT_FALSE(dynamic_cast<TSWFActionGotoFrame2&>(*script.GetAction(3)).PlayFlag);
}

TEST(BuilderScript, WrittenAsOneDoAction) {
  TFlashActionScript empty;
  // The header packs code 12 and length 1 as 12 x 64 + 1 = 0x0301, low byte first; the single
  // content byte ends the action list.
  EXPECT_EQ(swf_test::ToHex(swf_test::WriteTag(*std::make_unique<TSWFDoAction>())), "01 03 00");
  ByteBuffer out;
  TBitsEngine engine(out);
  empty.WriteToStream(engine);
  EXPECT_EQ(swf_test::ToHex(out.Bytes()), "01 03 00");

  // A loop with a branch back and one forward, through a borrowed list.
  TSWFActionList list;
  // The script writes into the caller's list and does not own it, so the list is declared first
  // and outlives the script.
  TFlashActionScript script(nullptr, &list);
  // Passing no marker makes a new one at this spot and returns it, to be named later by the jump
  // back.
  const auto top = script.SetMarker(nullptr, true);
  script.PushValue(std::string("i"));
  script.GetVariable();
  script.Increment();
  auto& exit = script.If();
  script.Jump().SetTargetMarker(top);
  // The branch's own marker is placed after the jump, so a true condition skips the jump and
  // leaves the loop.
  script.SetMarker(exit.GetTargetMarker(), false);
  script.GetUrl("http://example.org/", "_blank");
  script.SetTarget("/clip");
  script.GoToLabel("end");
  const std::string names[] = {"a", "b"};
  // The function needs its end before its body exists. The marker is made up front, handed over,
  // and placed once the body, a single Pop, has been added.
  auto functionEnd = std::make_shared<TSWFOffsetMarker>();
  script.DefineFunction("f", names, functionEnd);
  script.Pop();
  script.SetMarker(functionEnd, false);
  script.ConstantPool({"x", "y"});
  EXPECT_FALSE(script.OwnsActions());
  EXPECT_EQ(list.Count(), script.Actions().Count());

  TFlashMovie movie(0, 0, 100, 100, 12, true);
  movie.GetFrameActions().Assign(script);
  movie.ShowFrame();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie), true);
  const auto* tag = builder_test::FindTag<TSWFDoAction>(*reader);
  ASSERT_NE(tag, nullptr);
  const TSWFActionJump* jump = nullptr;
  for (const auto& action : tag->Actions()) {
    // 0x99 is the code of the Jump action.
    if (action->ActionCode() == 0x99) jump = dynamic_cast<const TSWFActionJump*>(action.get());
  }
  ASSERT_NE(jump, nullptr);
  // Branch offsets count from the end of the jump, so a target earlier in the list is negative.
  EXPECT_LT(jump->BranchOffset, 0);
}

}  // namespace
}  // namespace swf
