// Sprites, buttons, embedded movies and video placements of the movie builder: frames and order
// of a sprite's tags, definitions moved before their first use, masked placements, button records
// and conditions byte for byte, the ids an embedded movie takes in each mode and what each mode
// keeps, refused files, and video frames with their stream sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder_test_support.h"
#include "sprite_test_files.h"
#include "swf/action_tags.h"
#include "swf/button_tags.h"
#include "swf/control_tags.h"
#include "swf/flash_button.h"
#include "swf/flash_external_movie.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_video.h"
#include "swf/media_error.h"
#include "swf/shape_tags.h"
#include "swf/sound_tags.h"
#include "swf/sprite_tag.h"
#include "swf/swf_error.h"
#include "swf/video_tags.h"
#include "swf_checkers.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using builder_test::Bytes;
using Codes = std::vector<std::uint16_t>;

// The closing End tag is part of the list, so expected sequences have to name it. A nested tag
// that is no TSWFObject throws std::bad_cast.
Codes NestedCodes(const TSWFDefineSprite& sprite) {
  Codes codes;
  for (const auto& tag : sprite.ControlTags) codes.push_back(dynamic_cast<const TSWFObject&>(*tag).TagCode);
  return codes;
}

// The ids of the defining tags at the top level, in body order.
std::vector<std::uint16_t> DefinedIds(const TSWFStreamReader& reader) {
  // The ids are read from the raw body, because the defining tags have no common field for them
  // here. A definition starts with its 16-bit id, low byte first, right after the header: at
  // offset 2 behind a short header, at 6 behind a long one.
  std::vector<std::uint16_t> ids;
  for (const auto& entry : reader.TagList) {
    if (IsDefiningTagCode(entry.TagCode) && entry.TagObject) {
      ids.push_back(static_cast<std::uint16_t>(reader.Body.Data()[entry.Position + (entry.LongHeader ? 6 : 2)] |
                                               reader.Body.Data()[entry.Position + (entry.LongHeader ? 7 : 3)] << 8));
    }
  }
  return ids;
}

// Tags other than PlaceObject2 are skipped, so a position in the result is the order of placing
// and not an index into tags.
std::vector<std::uint16_t> PlacedIds(const std::vector<TSWFObject*>& tags) {
  std::vector<std::uint16_t> ids;
  for (const TSWFObject* tag : tags) {
    if (const auto* place = dynamic_cast<const TSWFPlaceObject2*>(tag)) ids.push_back(place->CharacterId());
  }
  return ids;
}

// ------------------------------------------------------------------------------------ sprites

TEST(BuilderSprite, AnEmptySpriteHoldsOneFrameAndEnd) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashSprite& sprite = movie.AddSprite();
  EXPECT_EQ(sprite.GetCharacterId(), 1);
  EXPECT_EQ(movie.GetSpriteList().GetItem(0), &sprite);
  // The tag header is 39 x 64 + 8 = 2504 = 0x09C8, stored as C8 09. The 40 00 further on is
  // ShowFrame, code 1 with length 0.
  movie.BuildBody();
  // DefineSprite (39, 8 bytes): id 1, frame count 1, ShowFrame, End; then the movie's End.
  EXPECT_EQ(swf_test::ToHex(movie.Body.Bytes()), "C8 09 01 00 01 00 40 00 00 00 00 00");
  // ShowFrame was not called on the sprite, yet it counts one frame.
  EXPECT_EQ(sprite.GetFrameCount(), 1);
  swf_test::ExpectSwfparserAccepts(movie.SaveToBytes());
}

TEST(BuilderSprite, PlacingMovesALaterDefinitionBeforeTheSprite) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& earlier = movie.AddRectangle(0, 0, 10, 10);
  TFlashSprite& sprite = movie.AddSprite();
  TFlashShape& later = movie.AddRectangle(0, 0, 20, 20);
  // The rectangle has id 3 and stands behind the sprite in the object list. A player must know a
  // character before a sprite places it, so the call moves the definition forward.
  sprite.PlaceObject(&later, 1);
  // This one already stands in front and stays where it is.
  sprite.PlaceObject(&earlier, 2);
  const auto& objects = movie.GetObjectList();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].get(), &earlier);
  EXPECT_EQ(objects[1].get(), &later);
  EXPECT_EQ(objects[2].get(), &sprite);
  movie.PlaceObject(&sprite, 1);
  movie.ShowFrame();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  // Moving changes the order and not the ids, hence 1, 3, 2.
  EXPECT_EQ(DefinedIds(*reader), (std::vector<std::uint16_t>{1, 3, 2}));
  const auto* defined = builder_test::FindTag<TSWFDefineSprite>(*reader);
  ASSERT_NE(defined, nullptr);
  // Inside the sprite the order of the calls counts, whatever the order of the definitions.
  EXPECT_EQ(PlacedIds(defined->NestedTags()), (std::vector<std::uint16_t>{3, 1}));
}

TEST(BuilderSprite, FramesScriptsLabelsAndInitActions) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashSprite& sprite = movie.AddSprite();
  // Label and script are held until the next ShowFrame writes them, so they belong to the first of
  // the two frames it shows.
  sprite.FrameLabel = "spin";
  sprite.GetFrameActions().Stop();
  sprite.ShowFrame(2);
  // This falls after two finished frames and so into the third. Depth 4 is empty, which does not
  // stop the tag from being written.
  sprite.RemoveObject(4);
  sprite.ShowFrame(0);
  EXPECT_EQ(sprite.GetFrameCount(), 3);
  EXPECT_EQ(sprite.CurrentFrame, 2);
  // The label is cleared once written; otherwise the next frame would carry it too.
  EXPECT_TRUE(sprite.FrameLabel.empty());
  // Init actions need the DoInitAction tag of SWF 6, which raises the sprite's minimum version.
  sprite.GetInitActions().Play();
  EXPECT_EQ(sprite.GetMinVersion(), 6);
  movie.PlaceObject(&sprite, 1);
  movie.ShowFrame();

  const Bytes saved = builder_test::SaveChecked(movie);
  const auto reader = builder_test::ReadBack(saved, true);
  // The movie takes over the version its sprite needs.
  EXPECT_EQ(reader->Version(), 6);
  // DoInitAction stands directly behind the sprite it names and before the sprite is placed.
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (Codes{kTagDefineSprite, kTagDoInitAction, kTagPlaceObject2, kTagShowFrame, kTagEnd}));
  const auto* defined = builder_test::FindTag<TSWFDefineSprite>(*reader);
  ASSERT_NE(defined, nullptr);
  EXPECT_EQ(defined->FrameCount, 3);
  // The sprite writes its frame script before its label.
  EXPECT_EQ(NestedCodes(*defined), (Codes{kTagDoAction, kTagFrameLabel, kTagShowFrame, kTagShowFrame,
                                          kTagRemoveObject2, kTagShowFrame, kTagEnd}));
  const auto* init = builder_test::FindTag<TSWFDoInitAction>(*reader);
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->SpriteId, sprite.GetCharacterId());
  EXPECT_EQ(init->Actions().Count(), 1u);
}

TEST(BuilderSprite, MaskedPlacementClipsTheObjectWithTheMask) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& picture = movie.AddRectangle(0, 0, 60, 40);
  TFlashShape& mask = movie.AddCircle(30, 20, 10);
  // The call makes a sprite that holds mask and picture, and places that sprite. It takes id 3,
  // after the picture and the mask, and the depth passed in is the sprite's depth in the movie.
  TFlashPlaceObject& placed = movie.PlaceMasked(&picture, mask, 5);
  EXPECT_EQ(placed.GetDepth(), 5);
  EXPECT_EQ(placed.GetCharacterId(), 3);
  TFlashSprite& sprite = *movie.GetSpriteList().GetItem(0);
  ASSERT_EQ(sprite.GetObjectList().size(), 2u);
  const auto& maskPlace = dynamic_cast<TFlashPlaceObject&>(*sprite.GetObjectList()[0]);
  const auto& objectPlace = dynamic_cast<TFlashPlaceObject&>(*sprite.GetObjectList()[1]);
  EXPECT_EQ(maskPlace.GetDepth(), 1);
  EXPECT_EQ(maskPlace.GetCharacterId(), mask.GetCharacterId());
  // Clip depth 2 makes the mask at depth 1 clip what lies above it up to depth 2, which is exactly
  // the object. The movie's other depths are not touched, because the pair has a sprite of its
  // own.
  EXPECT_EQ(maskPlace.PlaceTag().ClipDepth(), 2);
  EXPECT_EQ(objectPlace.GetDepth(), 2);
  // The masked object gets an instance name inside the sprite, so a script can address it.
  EXPECT_EQ(objectPlace.PlaceTag().Name(), "SrcShape");
  movie.ShowFrame();
  builder_test::SaveChecked(movie);
}

// ------------------------------------------------------------------------------------ buttons

TEST(BuilderButton, AdvancedButtonConditionsAndRecordsByteForByte) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  TFlashButton& button = movie.AddButton(false, true);
  EXPECT_EQ(button.GetCharacterId(), 2);
  EXPECT_EQ(button.GetMinVersion(), 3);
  // An advanced button is written as DefineButton2; for a simple one this cast would throw.
  auto& tag = dynamic_cast<TSWFDefineButton2&>(button.GetButtonTag());
  // Made with a release condition.
  ASSERT_EQ(tag.Actions.size(), 1u);
  EXPECT_EQ(tag.GetCondAction(0).Conditions, ButtonEventBit(beOverDownToOverUp));
  // GetActions leads to the release condition the button was made with, so Play lands there and no
  // condition is added.
  button.GetActions().Play();
  button.GetOnPressActions().Stop();
  // Asking again finds the condition made by the line above. That is why the count is 2 and not 3.
  button.GetOnPressActions();
  ASSERT_EQ(tag.Actions.size(), 2u);
  EXPECT_EQ(tag.GetCondAction(1).Conditions, ButtonEventBit(beOverUpToOverDown));
  // The addresses are compared: a search must hand out the stored condition, not a copy whose
  // changes would be lost.
  EXPECT_EQ(&button.FindCondition(beOverUpToOverDown), &tag.GetCondAction(1));
  // States 11: up, down and hit area; 4: over only.
  TSWFButtonRecord& record = button.AddRecord(shape, 11, 1);
  EXPECT_TRUE(record.HasColorTransform);
  // Down and over swap places on the way into the file. The builder has down as 2 and over as 4,
  // the file the other way round: 11 = 8 + 2 + 1 becomes 0D = 8 + 4 + 1, and 4 becomes 02.
  button.AddRecordById(shape.GetCharacterId(), ButtonStateBit(bstOver), 2);

  movie.BuildBody();
  // DefineButton2 (34, 32 bytes): id 2, not a menu, ActionOffset 17; two records (state byte
  // with HitTest, Down, Over, Up from bit 3 down: 0D and 02; id 1, depth, identity matrix, empty
  // CXFORMWITHALPHA) and their end; the release condition
  // (size 6, OverDownToOverUp, Play, End), the press condition (last: size 0, OverUpToOverDown,
  // Stop, End).
  const std::string expected =
      "A0 08 02 00 00 11 00 0D 01 00 01 00 00 00 02 01 00 02 00 00 00 00 06 00 08 00 06 00 00 00 04 00 07 00";
  // ActionOffset counts from its own field: 2 bytes for the field, two records of 7 bytes and 1
  // end byte make 17. The tag is searched for in the body because the rectangle's definition
  // stands before it.
  const std::string body = swf_test::ToHex(movie.Body.Bytes());
  EXPECT_NE(body.find(expected), std::string::npos) << body;

  // Only the nine state-transition events are taken.
  EXPECT_EQ(button.AddCondition(0xFFFF).Conditions, 0x01FF);
  // Bits 0 to 8 are the nine events. The seven bits above them hold a key code in the file, so
  // 0xFFFF must not pass through whole. The save covers the button with this third condition.
  builder_test::SaveChecked(movie);
}

TEST(BuilderButton, SimpleButtonKeepsOneActionList) {
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape& shape = movie.AddRectangle(0, 0, 10, 10);
  TFlashButton& button = movie.AddButton(true, false);
  EXPECT_EQ(button.GetMinVersion(), 1);
  button.AddRecord(shape, 15, 1);
  button.GetActions().Stop();
  // A simple button has one action list and no conditions, so there is nothing an event could be
  // tied to.
  EXPECT_THROW(button.GetOnPressActions(), std::logic_error);
  EXPECT_EQ(movie.GetButtonList().GetItem(0), &button);
  movie.PlaceObject(&button, 1);
  movie.ShowFrame();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie), true);
  const auto* defined = builder_test::FindTag<TSWFDefineButton>(*reader);
  ASSERT_NE(defined, nullptr);
  EXPECT_EQ(defined->ButtonId, 2);
  ASSERT_EQ(defined->ButtonRecords.size(), 1u);
  // The records of DefineButton have no colour transform; writing one would shift the bytes after
  // it.
  EXPECT_FALSE(defined->GetRecord(0).HasColorTransform);
  EXPECT_EQ(defined->Actions.Count(), 1u);
}

// ----------------------------------------------------------------------------- embedded movies

class EmbeddedMovie : public ::testing::Test {
 protected:
  // Written anew for each test, as each has its own directory.
  void SetUp() override {
    file_ = dir_ / "embedded.swf";
    testing_support::WriteBytes(file_, builder_test::MakeEmbeddedMovie());
  }
  // A movie whose next id is 7.
  static std::unique_ptr<TFlashMovie> MovieWithSixShapes() {
    // Ids 1 to 6 are taken, so an id of the embedded file that was not renumbered would clash with
    // a shape and show in the id lists.
    auto movie = std::make_unique<TFlashMovie>(0, 0, 200, 150, 12, true);
    for (int i = 0; i < 6; ++i) movie->AddRectangle(0, 0, 10 + i, 10);
    return movie;
  }

  testing_support::TempDir dir_;
  std::filesystem::path file_;
};

TEST_F(EmbeddedMovie, AsSpriteTakesTheNextIdAndABlockAfterIt) {
  auto movie = MovieWithSixShapes();
  TFlashExternalMovie& external = movie->AddExternalMovie(file_, emAsSprite, true);
  EXPECT_EQ(external.CountDefinitions(), 5);
  EXPECT_EQ(external.GetCharacterId(), 7);
  // Checked with ASSERT, because the lines below go through this pointer.
  ASSERT_NE(external.Sprite(), nullptr);
  EXPECT_EQ(external.Sprite()->GetCharacterId(), 7);
  EXPECT_EQ(external.Sprite()->GetFrameCount(), 2);
  EXPECT_EQ(movie->GetSpriteList().GetItem(0), external.Sprite());
  // The sprite takes 7 and the five definitions 8 to 12. The count moves on by one more, so 13
  // stays unused and the next object gets 14.
  EXPECT_EQ(movie->NextCharacterId, 14);
  TFlashShape& after = movie->AddRectangle(0, 0, 5, 5);
  EXPECT_EQ(after.GetCharacterId(), 14);
  movie->PlaceObject(external.Sprite(), 1);
  movie->ShowFrame();

  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(*movie));
  // Six shapes, the file's three shapes, button and sprite renumbered from 8, the embedding
  // sprite 7 after them, the later shape.
  EXPECT_EQ(DefinedIds(*reader), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 7, 14}));
  const auto codes = builder_test::TagCodes(*reader);
  // The file's background colour is dropped, since it would change the colour of the movie around
  // it.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kTagSetBackgroundColor), 0);
  // The one ShowFrame is the movie's own; the file's two frames are inside the sprite.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kTagShowFrame), 1);
  const auto* button = builder_test::FindTag<TSWFDefineButton2>(*reader);
  ASSERT_NE(button, nullptr);
  // References inside the definitions are renumbered with them: the button shows the third shape,
  // now 10, and the file's sprite places the second, now 9.
  EXPECT_EQ(button->GetRecord(0).CharacterID, 10);
  const auto* fileSprite = builder_test::FindTag<TSWFDefineSprite>(*reader);
  ASSERT_NE(fileSprite, nullptr);
  EXPECT_EQ(PlacedIds(fileSprite->NestedTags()), (std::vector<std::uint16_t>{9}));
  // The first DefineSprite is the file's own sprite, so the embedding one is at index 1.
  const auto* sprite = builder_test::FindTag<TSWFDefineSprite>(*reader, 1);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->SpriteId, 7);
  EXPECT_EQ(sprite->FrameCount, 2);
  EXPECT_EQ(NestedCodes(*sprite), (Codes{kTagSoundStreamHead2, kTagPlaceObject2, kTagPlaceObject2, kTagPlaceObject2,
                                         kTagFrameLabel, kTagDoAction, kTagShowFrame, kTagRemoveObject2,
                                         kTagShowFrame, kTagEnd}));
  // The first shape, the file's sprite and its button. The other two shapes are shown through the
  // button and the sprite and are not placed here.
  EXPECT_EQ(PlacedIds(sprite->NestedTags()), (std::vector<std::uint16_t>{8, 12, 11}));

  // Built again: the sprite is rebuilt from the file, not doubled.
  const auto again = builder_test::ReadBack(builder_test::SaveChecked(*movie));
  EXPECT_EQ(builder_test::TagCodes(*again), codes);
}

// A movie already in memory embeds as its file does, its buffer taken over; bytes that are not a
// movie are refused.
TEST_F(EmbeddedMovie, FromMemoryAsFromTheFile) {
  auto fromFile = MovieWithSixShapes();
  fromFile->PlaceObject(fromFile->AddExternalMovie(file_, emAsSprite, true).Sprite(), 1);
  fromFile->ShowFrame();

  // The embedded movie's bytes as a builder hands them over.
  TFlashMovie source(0, 0, 100, 80, 12, true);
  source.AddRectangle(0, 0, 10, 10);
  source.ShowFrame();
  source.BuildBody();
  // Saved before the bytes are taken, because the taking empties the body.
  const std::vector<std::uint8_t> saved = source.SaveToBytes();
  EXPECT_EQ(source.SaveToBuffer().ToVector(), saved);
  // Taken over, the body gets its header in front without being copied.
  const std::uint8_t* body = source.Body.Data();
  ByteBuffer taken = source.TakeFileBytes();
  EXPECT_EQ(taken.ToVector(), saved);
  // Equal addresses show that the body was not moved: the buffer has room for the header in front
  // of it.
  EXPECT_EQ(taken.Data() + source.GetHeaderSize(), body);
  // The movie has given its body away and would have to be built again before another save.
  EXPECT_EQ(source.Body.Size(), 0u);

  ByteBuffer file;
  file.Write(builder_test::MakeEmbeddedMovie());
  auto fromMemory = MovieWithSixShapes();
  TFlashExternalMovie& external = fromMemory->AddExternalMovie(std::move(file), emAsSprite, true);
  EXPECT_EQ(external.GetCharacterId(), 7);
  EXPECT_EQ(fromMemory->NextCharacterId, 14);
  fromMemory->PlaceObject(external.Sprite(), 1);
  fromMemory->ShowFrame();
  // Whole movies are compared, so ids, order and header must agree whichever way the file came in.
  EXPECT_EQ(builder_test::SaveChecked(*fromMemory), builder_test::SaveChecked(*fromFile));

  ByteBuffer notAMovie;
  // Six bytes with the signature of another format.
  notAMovie.Write(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'});
  auto refusing = MovieWithSixShapes();
  EXPECT_THROW(refusing->AddExternalMovie(std::move(notAMovie), emAsSprite, true), SwfError);
  EXPECT_EQ(refusing->NextCharacterId, 7) << "nothing is added";
}

// What each mode writes of the file's tags into the movie body.
struct ModeCase {
  TExternalMovieMode mode;
  Codes codes;
  // The definitions take 7 to 11 and one id stays unused, hence 13. No sprite is made in these
  // modes, which leaves the number one lower than with emAsSprite.
  std::uint16_t nextId;
};

TEST_F(EmbeddedMovie, EachModeKeepsItsTags) {
  const Codes definitions{kTagDefineShape2, kTagDefineShape2, kTagDefineShape2, kTagDefineButton2, kTagDefineSprite};
  // Puts the five definitions, which each of these modes writes first, in front of the tags that
  // differ.
  const auto with = [&](Codes tail) {
    Codes codes = definitions;
    codes.insert(codes.end(), tail.begin(), tail.end());
    return codes;
  };
  // emAll keeps placements and frames. emDefinitionsOnly drops PlaceObject2, RemoveObject2 and
  // ShowFrame but keeps sound head, label and script. emNoFrames drops just ShowFrame, so what the
  // file's two frames did falls into one frame of the movie.
  const std::vector<ModeCase> cases{
      {emAll,
       with({kTagSoundStreamHead2, kTagPlaceObject2, kTagPlaceObject2, kTagPlaceObject2, kTagFrameLabel, kTagDoAction,
             kTagShowFrame, kTagRemoveObject2, kTagShowFrame}),
       13},
      {emDefinitionsOnly, with({kTagSoundStreamHead2, kTagFrameLabel, kTagDoAction}), 13},
      {emNoFrames,
       with({kTagSoundStreamHead2, kTagPlaceObject2, kTagPlaceObject2, kTagPlaceObject2, kTagFrameLabel, kTagDoAction,
             kTagRemoveObject2}),
       13},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto movie = MovieWithSixShapes();
    TFlashExternalMovie& external = movie->AddExternalMovie(file_, c.mode, true);
    // Without a sprite the object's id is the first id of its block, here that of the file's first
    // shape.
    EXPECT_EQ(external.GetCharacterId(), 7);
    EXPECT_EQ(external.Sprite(), nullptr);
    EXPECT_EQ(movie->NextCharacterId, c.nextId);
    const auto reader = builder_test::ReadBack(builder_test::SaveChecked(*movie));
    Codes codes = builder_test::TagCodes(*reader);
    // The first six codes are the movie's own shapes, and the last is its End. Both are taken off
    // because the table lists neither.
    codes.erase(codes.begin(), codes.begin() + 6);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), kTagEnd);
    codes.pop_back();
    EXPECT_EQ(codes, c.codes);
    const auto ids = DefinedIds(*reader);
    // The ids run on from 7 without a gap, in the order of the file's definitions.
    EXPECT_EQ(std::vector<std::uint16_t>(ids.begin() + 6, ids.end()), (std::vector<std::uint16_t>{7, 8, 9, 10, 11}));
  }
}

TEST_F(EmbeddedMovie, RawCopiesNeverCarryTheFilesEndTag) {
  // The same file whose End tag is replaced by a tag of code 1000 (no such tag) announcing 40 bytes of which 3
  // are there: its copy must not swallow the movie's own tags after it.
  Bytes cut = builder_test::MakeEmbeddedMovie();
  // An End tag is two zero bytes, code 0 and length 0.
  cut.resize(cut.size() - 2);
  // Read low byte first, 28 FA is 0xFA28 = 1000 x 64 + 40, a short header with code 1000 and
  // length 40.
  for (const std::uint8_t byte : {0x28, 0xFA, 1, 2, 3}) cut.push_back(byte);
  const auto cutFile = dir_ / "cut.swf";
  testing_support::WriteBytes(cutFile, cut);
  for (const auto& [file, mode] : {std::pair{file_, emAll}, std::pair{file_, emAsSprite}, std::pair{cutFile, emAll}}) {
    SCOPED_TRACE(file.filename().string() + " " + std::to_string(mode));
    TFlashMovie movie(0, 0, 200, 150, 12, true);
    TFlashExternalMovie& external = movie.AddExternalMovie(file, mode, false);
    EXPECT_EQ(external.GetCharacterId(), 1);
    // Raw copying takes as many ids as renumbering: five definitions and one unused id, and one
    // more for the sprite.
    EXPECT_EQ(movie.NextCharacterId, mode == emAsSprite ? 8 : 7);
    // These tags follow the copy. If the cut tag still announced 40 bytes, a reader would take
    // them for its content.
    TFlashShape& later = movie.AddRectangle(0, 0, 10, 10);
    movie.PlaceObject(&later, 9);
    movie.ShowFrame();
    const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
    const Codes codes = builder_test::TagCodes(*reader);
    ASSERT_FALSE(codes.empty());
    // An End copied from the file would stop a player before the movie's own tags.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kTagEnd), 1);
    EXPECT_EQ(codes.back(), kTagEnd);
    // Raw copies keep the file's own tags, its background colour included.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kTagSetBackgroundColor), 1);
    // The movie's own ShowFrame is still a tag of its own, directly before End.
    EXPECT_EQ(codes[codes.size() - 2], kTagShowFrame);
  }
}

TEST_F(EmbeddedMovie, BrokenFilesAreRefusedAndAddNothing) {
  const Bytes embedded = builder_test::MakeEmbeddedMovie();
  Bytes compressed;
  {
    // A compressed movie cut in half: the signature and the header's start are sound, and the
    // error comes up while unpacking.
    TSWFStreamReader reader;
    reader.LoadFromStream(embedded);
    reader.SetCompressed(true);
    compressed = reader.SaveToBytes();
    compressed.resize(compressed.size() / 2);
  }
  // The files fail at different points: no signature, a signature of two bytes, a header that
  // stops two bytes after its first eight, and a zlib stream without its end.
  const std::vector<std::pair<std::string, Bytes>> files{
      {"text.swf", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"short.swf", Bytes{'F', 'W'}},
      {"cut.swf", Bytes(embedded.begin(), embedded.begin() + 10)},
      {"cutzlib.swf", compressed},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    testing_support::WriteBytes(dir_ / name, bytes);
    TFlashMovie movie(0, 0, 200, 150, 12, true);
    EXPECT_THROW(movie.AddExternalMovie(dir_ / name, emAsSprite, true), SwfError);
    // The file is judged before the movie changes: no object, no sprite and no id taken, so a
    // caller can catch the error and go on with the same movie.
    EXPECT_TRUE(movie.GetObjectList().empty());
    EXPECT_EQ(movie.GetSpriteList().Count(), 0u);
    EXPECT_EQ(movie.NextCharacterId, 1);
  }
  TFlashMovie movie(0, 0, 200, 150, 12, true);
  // The message matters here, since it has to tell a wrong kind of file from a damaged one.
  try {
    movie.AddExternalMovie(dir_ / "text.swf", emAll, true);
    ADD_FAILURE() << "no error";
  } catch (const SwfError& error) {
    EXPECT_NE(std::string(error.what()).find("is not a SWF file"), std::string::npos) << error.what();
  }
  EXPECT_THROW(movie.AddExternalMovie(dir_ / "missing.swf", emAll, true), SwfError);

  // Ids that would run past 65535.
  movie.NextCharacterId = 65530;
  // Sprite and definitions would just fit, 65530 to 65535, but the next id would be 65530 + 7 =
  // 65537, which 16 bits cannot hold.
  EXPECT_THROW(movie.AddExternalMovie(file_, emAsSprite, true), SwfError);
  EXPECT_TRUE(movie.GetObjectList().empty());
  // The counter must not have wrapped or moved.
  EXPECT_EQ(movie.NextCharacterId, 65530);
}

// ------------------------------------------------------------------------------------- video

class VideoPlacement : public ::testing::Test {
 protected:
  std::filesystem::path Flv(int videoFrames, int audioTags) {
    // The counts are part of the name, so files of different make-up do not overwrite each other
    // within a test.
    const auto path = dir_ / ("v" + std::to_string(videoFrames) + "a" + std::to_string(audioTags) + ".flv");
    testing_support::WriteBytes(path, builder_test::MakeFlv(videoFrames, audioTags));
    return path;
  }
  testing_support::TempDir dir_;
};

TEST_F(VideoPlacement, FramesLoopAndTheSoundKeepsStep) {
  // 44100 Hz at 12 frames per second: 3675 samples per frame, 1152 per MP3 frame, latency 219.
  TFlashMovie movie(0, 0, 200, 150, 12, true);
  TFlashVideo& video = movie.AddVideo(Flv(3, 10));
  EXPECT_EQ(video.GetWidth(), 128);
  EXPECT_EQ(video.GetHeight(), 96);
  // Video tags exist from SWF 6 on.
  EXPECT_EQ(video.GetMinVersion(), 6);
  TFlashPlaceVideo& placed = movie.PlaceVideo(video, 4);
  // Set by PlaceVideo from the file, which has audio tags.
  EXPECT_TRUE(placed.HasSound);
  EXPECT_EQ(placed.GetCharacterId(), video.GetCharacterId());
  EXPECT_EQ(movie.GetVideoCount(), 1u);
  // Four movie frames for three pictures, so the fourth has to start the video again.
  movie.ShowFrame(4);

  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  EXPECT_EQ(reader->Version(), 6);
  // In each frame the sound block comes first, then the picture, then the placement that shows it.
  // The stream head is written once, before the first block, and the fourth frame has no block
  // because the ten audio tags are used up.
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (Codes{kTagDefineVideoStream,
                   kTagSoundStreamHead, kTagSoundStreamBlock, kTagVideoFrame, kTagPlaceObject2, kTagShowFrame,
                   kTagSoundStreamBlock, kTagVideoFrame, kTagPlaceObject2, kTagShowFrame,
                   kTagSoundStreamBlock, kTagVideoFrame, kTagPlaceObject2, kTagShowFrame,
                   kTagVideoFrame, kTagPlaceObject2, kTagShowFrame, kTagEnd}));
  const auto* stream = builder_test::FindTag<TSWFDefineVideoStream>(*reader);
  ASSERT_NE(stream, nullptr);
  // The number of pictures in the file, not of movie frames in which they are shown.
  EXPECT_EQ(stream->NumFrames, 3);
  EXPECT_EQ(stream->CodecID, 2);
  EXPECT_EQ(stream->Width, 128);

  const auto* head = builder_test::FindTag<TSWFSoundStreamHead>(*reader);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->StreamSoundCompression, 2);
  EXPECT_EQ(head->StreamSoundRate, 3);
  EXPECT_EQ(head->StreamSoundSize, 1);
  EXPECT_EQ(head->StreamSoundType, 0);
  EXPECT_EQ(head->StreamSoundSampleCount, 3675);
  // 3675 - 3 x 1152 = 219 samples by which three MP3 frames fall short of one movie frame. The
  // same 219 is added to the seek from block to block.
  EXPECT_EQ(head->LatencySeek, 219);

  // Blocks: 3 + 1 frames (4608 samples, seek 0), then 3 (3456, seek 219), then the last three
  // audio tags (3456, seek 438); the fourth frame has no sound left.
  const std::vector<std::pair<std::string, int>> blocks{
      {"00 12 00 00", 4}, {"80 0D DB 00", 3}, {"80 0D B6 01", 3}};
  // Runs on over the blocks, because the size of an audio tag depends on its number in the file.
  int tag = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const auto* block = builder_test::FindTag<TSWFSoundStreamBlock>(*reader, b);
    ASSERT_NE(block, nullptr);
    const auto data = block->Data();
    // Sample count and seek, low byte first: 00 12 is 0x1200 = 4608, and B6 01 is 0x01B6 = 438.
    EXPECT_EQ(swf_test::ToHex(data.first(4)), blocks[b].first);
    std::size_t expectedSize = 4;
    // Audio tag k holds 4 + 4 + k bytes. Block 1 has tags 4, 5 and 6: 4 + 12 + 13 + 14 = 43 bytes.
    // A tag dropped or used twice would change the sizes that follow.
    for (int k = 0; k < blocks[b].second; ++k, ++tag) expectedSize += 4 + 4 + tag;
    EXPECT_EQ(data.size(), expectedSize);
  }

  for (std::size_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    const auto* frame = builder_test::FindTag<TSWFVideoFrame>(*reader, f);
    const auto* place = builder_test::FindTag<TSWFPlaceObject2>(*reader, f);
    ASSERT_TRUE(frame && place);
    EXPECT_EQ(frame->StreamID, video.GetCharacterId());
    // The picture number starts again with the loop: 0, 1, 2, 0.
    EXPECT_EQ(frame->FrameNum, f % 3);
    // The FLV tag's data after its flags byte: the picture header, then the byte i.
    EXPECT_EQ(frame->Data().back(), f % 3);
    EXPECT_EQ(place->Depth, 4);
    EXPECT_EQ(place->CharacterId(), video.GetCharacterId());
    // The first placement puts the video at its depth; the later ones change what is there, and so
    // does the one that starts the loop again.
    EXPECT_EQ(place->PlaceFlagMove, f != 0);
    EXPECT_TRUE(place->PlaceFlagHasRatio);
    // The ratio tells the player which picture of the stream to show, so it must match the
    // FrameNum written just before.
    EXPECT_EQ(place->Ratio(), f % 3);
  }
}

TEST_F(VideoPlacement, TheLastSoundBlockCarriesWhatIsLeft) {
  // Nine audio tags: after blocks of 4 and 3, the third frame would take 3 but 2 are left.
  TFlashMovie movie(0, 0, 200, 150, 12, true);
  movie.PlaceVideo(movie.AddVideo(Flv(3, 9)), 4);
  movie.ShowFrame(4);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  // Index 2 is the block of the third movie frame.
  const auto* last = builder_test::FindTag<TSWFSoundStreamBlock>(*reader, 2);
  ASSERT_NE(last, nullptr);
  // 2 x 1152 samples, seek 438; then the two tags' data (4 + 4 + tag bytes each, tags 7 and 8).
  EXPECT_EQ(swf_test::ToHex(last->Data().first(4)), "00 09 B6 01");
  EXPECT_EQ(last->Data().size(), 4u + (8 + 7) + (8 + 8));
  // The sound does not start again with the pictures: the fourth frame has a picture and no block.
  EXPECT_EQ(builder_test::FindTag<TSWFSoundStreamBlock>(*reader, 3), nullptr);
}

TEST_F(VideoPlacement, WithoutLoopFromALaterFrameAndInASprite) {
  TFlashMovie movie(0, 0, 200, 150, 12, true);
  TFlashVideo& video = movie.AddVideo(Flv(2, 0));
  // One frame is finished before the video is placed, so its pictures begin in frame 1.
  movie.ShowFrame();
  TFlashPlaceVideo& placed = movie.PlaceVideo(video, 1);
  EXPECT_EQ(placed.StartFrame, 1);
  EXPECT_FALSE(placed.HasSound);
  // Two pictures without loop: movie frames 1 and 2 show them, and the two frames after that get
  // neither a picture nor a placement.
  placed.Loop = false;
  std::vector<std::uint16_t> events;
  TFlashSprite& sprite = movie.AddSprite();
  TFlashPlaceVideo& inSprite = sprite.PlaceVideo(video, 2);
  EXPECT_EQ(sprite.GetVideoCount(), 1u);
  // The handler takes video and events by reference and runs during the save, so both must still
  // exist then.
  inSprite.OnWriteFrame = [&](TBitsEngine&, std::uint16_t frame, std::uint16_t id, std::uint16_t depth) {
    EXPECT_EQ(id, video.GetCharacterId());
    EXPECT_EQ(depth, 2);
    events.push_back(frame);
  };
  // Three frames for a video of two pictures. The handler gets the sprite's frame number, so the
  // third call reports 2 and not a picture number of 0 or 1.
  sprite.ShowFrame(3);
  movie.ShowFrame(4);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  // The sprite holds no video tags of its own at the top level, and the codes after it come from
  // the placement in the movie.
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (Codes{kTagDefineVideoStream, kTagShowFrame, kTagDefineSprite, kTagVideoFrame, kTagPlaceObject2,
                   kTagShowFrame, kTagVideoFrame, kTagPlaceObject2, kTagShowFrame, kTagShowFrame, kTagShowFrame,
                   kTagEnd}));
  // The sprite's own output was replaced by the event, one call per sprite frame.
  EXPECT_EQ(events, (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST_F(VideoPlacement, AVideoWithoutFramesWritesNothing) {
  TFlashMovie movie(0, 0, 200, 150, 12, true);
  TFlashVideo& video = movie.AddVideo(Flv(0, 5));
  EXPECT_EQ(video.Holder().VideoCount(), 0);
  TFlashPlaceVideo& placed = movie.PlaceVideo(video, 1);
  // Switched on by hand although there is no picture. Sound is written along with pictures, so
  // neither a stream head nor a block may appear.
  placed.HasSound = true;
  movie.ShowFrame(2);
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  // The definition stays, as it is an object of the movie; the placement adds nothing to the two
  // frames.
  EXPECT_EQ(builder_test::TagCodes(*reader),
            (Codes{kTagDefineVideoStream, kTagShowFrame, kTagShowFrame, kTagEnd}));

  // Nine bytes, as long as an FLV header, so the content and not the length is refused.
  testing_support::WriteBytes(dir_ / "text.flv", Bytes{'n', 'o', 't', ' ', 'f', 'l', 'v', '!', '!'});
  // Video files report a MediaError, whereas refused SWF files throw SwfError.
  EXPECT_THROW(movie.AddVideo(dir_ / "text.flv"), MediaError);
}

}  // namespace
}  // namespace swf
