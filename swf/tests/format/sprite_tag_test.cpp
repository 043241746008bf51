// DefineSprite: nested tag bodies as byte tables, the End rules, read options handed to nested
// tags, read errors (a nested sprite, an unknown or broken nested tag, a missing End), copies; and
// a movie of every sound, video, button and sprite tag read, renumbered, rebuilt and checked by an
// independent parser.
#include <gtest/gtest.h>

#include <memory>

#include "swf/action_tags.h"
#include "swf/button_tags.h"
#include "swf/control_tags.h"
#include "swf/place_object.h"
#include "swf/sound_tags.h"
#include "swf/sprite_tag.h"
#include "swf/swf_error.h"
#include "swf/swf_stream.h"
#include "swf/video_tags.h"
#include "swf_checkers.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

// A builder object (not a tag object) that writes a ShowFrame tag.
class BuilderFrame final : public TBasedSWFObject {
 public:
  void Assign(const TBasedSWFObject&) override {}
  int LibraryLevel() const override { return 1; }
  void WriteToStream(TBitsEngine& engine) override { TSWFShowFrame().WriteToStream(engine); }
};

// Sprite 5 with two frames: a placement of character 1, then a stop().
TSWFDefineSprite& FillTwoFrameSprite(TSWFDefineSprite& sprite) {
  sprite.SpriteId = 5;
  sprite.FrameCount = 2;
  auto& place = sprite.Add<TSWFPlaceObject2>();
  place.SetCharacterId(1);
  place.Depth = 1;
  sprite.Add<TSWFShowFrame>();
  sprite.Add<TSWFDoAction>().Actions().Add(std::make_shared<TSWFActionStop>());
  sprite.Add<TSWFShowFrame>();
  return sprite;
}

constexpr const char* kTwoFrameSprite =
    "D5 09 | 05 00 | 02 00 | 85 06 02 01 00 01 00 | 40 00 | 02 03 07 00 | 40 00 | 00 00";

TEST(SpriteTag, BodiesAndTheEndTag) {
  TSWFDefineSprite sprite;
  FillTwoFrameSprite(sprite);
  // Built without an End tag: one End header is appended.
  ExpectTagCase("two frames", sprite, kTwoFrameSprite, 3);

  // Read, the list ends with the End tag object; written again there is still one End header.
  const auto read = ReadTag(Hex(kTwoFrameSprite));
  const auto& readSprite = dynamic_cast<const TSWFDefineSprite&>(*read);
  ASSERT_EQ(readSprite.ControlTags.size(), 5u);
  EXPECT_EQ(dynamic_cast<const TSWFObject&>(readSprite.GetControlTag(4)).TagCode, kTagEnd);
  EXPECT_EQ(read->NestedTags().size(), 5u);
  EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(Hex(kTwoFrameSprite)));

  // FrameCount is written as stored, not counted.
  sprite.FrameCount = 7;
  EXPECT_EQ(ToHex(WriteTag(sprite)).substr(0, 17), "D5 09 05 00 07 00");

  // A trailing builder object gets an End header after it.
  TSWFDefineSprite built;
  built.SpriteId = 6;
  built.FrameCount = 1;
  built.Add(std::make_unique<BuilderFrame>());
  EXPECT_EQ(ToHex(WriteTag(built)), "C8 09 06 00 01 00 40 00 00 00");
  EXPECT_TRUE(built.NestedTags().empty());
  // Only tag objects can be copied.
  EXPECT_THROW(built.Clone(), std::invalid_argument);

  // An empty sprite is its id, frame count and End.
  TSWFDefineSprite empty;
  ExpectTagCase("empty", empty, "C6 09 | 00 00 | 00 00 | 00 00", 3);
}

TEST(SpriteTag, CopiesHoldTheirOwnNestedTags) {
  TSWFDefineSprite sprite;
  FillTwoFrameSprite(sprite);
  sprite.SWFVersion = 6;
  const auto copy = sprite.Clone();
  auto& copied = dynamic_cast<TSWFDefineSprite&>(*copy);
  EXPECT_EQ(copied.SWFVersion, 6);
  ASSERT_EQ(copied.ControlTags.size(), 4u);
  EXPECT_NE(copied.ControlTags[0].get(), sprite.ControlTags[0].get());
  static_cast<TSWFPlaceObject2&>(*copied.ControlTags[0]).Depth = 9;
  EXPECT_EQ(static_cast<TSWFPlaceObject2&>(*sprite.ControlTags[0]).Depth, 1);
}

TEST(SpriteTag, NestedTagsGetTheReadOptions) {
  // A placement with a version 6 clip event (32-bit sets) and a DoAction inside the sprite.
  TSWFDefineSprite sprite;
  sprite.SpriteId = 2;
  sprite.FrameCount = 1;
  auto& place = sprite.Add<TSWFPlaceObject2>();
  place.SWFVersion = 6;
  place.Depth = 1;
  place.SetCharacterId(1);
  place.GetClipActions().AddRecord(ClipEventBit(ceLoad)).Add(std::make_shared<TSWFActionStop>());
  sprite.Add<TSWFDoAction>().Actions().Add(std::make_shared<TSWFActionPlay>());
  sprite.Add<TSWFShowFrame>();
  const Bytes bytes = WriteTag(sprite);

  for (const bool parse : {false, true}) {
    const auto read = ReadTag(bytes, {6, parse});
    const auto& readSprite = dynamic_cast<const TSWFDefineSprite&>(*read);
    EXPECT_EQ(readSprite.SWFVersion, 6);
    const auto& readPlace = dynamic_cast<const TSWFPlaceObject2&>(readSprite.GetControlTag(0));
    EXPECT_EQ(readPlace.SWFVersion, 6);
    EXPECT_EQ(readPlace.ParseActions, parse);
    const auto& action = dynamic_cast<const TSWFDoAction&>(readSprite.GetControlTag(1));
    ASSERT_EQ(action.Actions().Count(), 1u);
    EXPECT_EQ(action.Actions()[0]->ActionCode(), parse ? 0x06 : kActionByteCode);
    EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(bytes));
  }
}

TEST(SpriteTag, ReadErrors) {
  const std::pair<const char*, std::uint16_t> bad[] = {
      // A DefineSprite inside the sprite (the reader refuses it before reading it).
      {"CE 09 | 02 00 01 00 | C6 09 03 00 01 00 00 00 | 00 00", kTagDefineSprite},
      // A nested tag of a code without a class.
      {"C8 09 | 02 00 01 00 | 00 FA | 00 00", 1000},
      // A nested DoAction without its End action.
      {"C8 09 | 02 00 01 00 | 00 03 | 00 00", kTagDoAction},
      // A nested body that runs past the sprite's.
      {"C7 09 | 02 00 01 00 | 44 01 01", kTagRemoveObject},
      // The data end before the End tag.
      {"C6 09 | 02 00 01 00 | 40 00", kTagDefineSprite},
  };
  for (const auto& [hex, code] : bad) {
    try {
      ReadTag(Hex(hex));
      ADD_FAILURE() << hex << " read without error";
    } catch (const SwfError& error) {
      EXPECT_EQ(error.TagCode(), code) << hex << ": " << error.what();
    }
  }
}

TEST(SpriteTag, TheReaderKeepsABrokenSpriteWhole) {
  // A sprite holding a sprite: an error tag that keeps the bytes (its id renumbered), and reading
  // goes on with the next tag.
  const Bytes nested = Hex("02 00 01 00 | C6 09 03 00 01 00 00 00 | 00 00");
  swf_test::TestMovie movie(6, 100, 100);
  movie.AddRaw(kTagDefineSprite, nested);
  movie.ShowFrame();
  const Bytes file = movie.Save();

  TSWFStreamReader reader;
  reader.LoadFromStream(file);
  const Bytes body = reader.Body.ToVector();
  reader.ReadTags(true, true);
  ASSERT_EQ(reader.TagList.size(), 3u);
  EXPECT_EQ(reader.GetTagInfo(0).TagCode, kTagError);
  const auto& error = dynamic_cast<const TSWFErrorTag&>(*reader.GetTagInfo(0).TagObject);
  EXPECT_EQ(error.SourceTagCode, kTagDefineSprite);
  EXPECT_EQ(reader.GetTagInfo(1).TagCode, kTagShowFrame);
  reader.BuildBody();
  EXPECT_EQ(ToHex(reader.Body.Bytes()), ToHex(body));
  EXPECT_EQ(reader.RenumberCharacterIds(30), 31);
  reader.BuildBody();
  EXPECT_EQ(ToHex({reader.Body.Data(), 6}), "CE 09 1E 00 01 00");
}

// A movie with every tag of sounds, video, buttons and sprites, with cross references.
Bytes CharacterMovie() {
  swf_test::TestMovie movie(6, 100, 100);
  auto& sound = movie.Add<TSWFDefineSound>();
  sound.SoundId = 1;
  sound.SoundFormat = kSoundFormatUncompressedLE;
  sound.SoundSize = 1;
  sound.SoundSampleCount = 2;
  sound.SetData(Hex("00 10 00 F0"));

  auto& clip = movie.Add<TSWFDefineSprite>();
  clip.SpriteId = 2;
  clip.FrameCount = 1;
  clip.Add<TSWFStartSound>().SoundId = 1;
  clip.Add<TSWFShowFrame>();

  auto& button2 = movie.Add<TSWFDefineButton2>();
  button2.ButtonId = 3;
  TSWFButtonRecord& record2 = button2.AddRecord(2);
  record2.ButtonState = ButtonStateBit(bstUp) | ButtonStateBit(bstHitTest);
  record2.Depth = 1;
  button2.AddCondAction(ButtonEventBit(beOverDownToOverUp)).Add(std::make_shared<TSWFActionStop>());
  button2.AddCondAction(ButtonEventBit(beIdleToOverUp)).Add(std::make_shared<TSWFActionPlay>());

  auto& button = movie.Add<TSWFDefineButton>();
  button.ButtonId = 4;
  TSWFButtonRecord& record = button.AddRecord(2);
  record.ButtonState = ButtonStateBit(bstUp);
  record.GetMatrix().SetTranslate(100, -100);
  button.Actions.Add(std::make_shared<TSWFActionPlay>());
  auto& cxform = movie.Add<TSWFDefineButtonCxform>();
  cxform.ButtonId = 4;
  cxform.ButtonColorTransform.SetAddG(-20);
  auto& sounds = movie.Add<TSWFDefineButtonSound>();
  sounds.ButtonId = 3;
  sounds.GetSndOverUpToOverDown().SoundId = 1;

  auto& video = movie.Add<TSWFDefineVideoStream>();
  video.CharacterID = 5;
  video.NumFrames = 1;
  video.Width = 16;
  video.Height = 16;
  video.CodecID = 2;
  auto& head = movie.Add<TSWFSoundStreamHead2>();
  head.StreamSoundCompression = kSoundFormatMP3;
  head.StreamSoundSampleCount = 576;

  auto& holder = movie.Add<TSWFDefineSprite>();
  holder.SpriteId = 6;
  holder.FrameCount = 2;
  auto& placeButton = holder.Add<TSWFPlaceObject2>();
  placeButton.Depth = 1;
  placeButton.SetCharacterId(3);
  auto& placeOld = holder.Add<TSWFPlaceObject>();
  placeOld.Depth = 2;
  placeOld.SetCharacterId(4);
  holder.Add<TSWFShowFrame>();
  auto& remove = holder.Add<TSWFRemoveObject>();
  remove.Depth = 2;
  remove.CharacterId = 4;
  holder.Add<TSWFStartSound>().SoundId = 1;
  holder.Add<TSWFShowFrame>();

  auto& place = movie.Add<TSWFPlaceObject2>();
  place.Depth = 1;
  place.SetCharacterId(6);
  auto& start = movie.Add<TSWFStartSound>();
  start.SoundId = 1;
  start.SetLoopCount(2);
  auto& frame = movie.Add<TSWFVideoFrame>();
  frame.StreamID = 5;
  frame.SetData(Hex("00 01 02"));
  auto& block = movie.Add<TSWFSoundStreamBlock>();
  block.StreamSoundCompression = kSoundFormatMP3;
  block.SampleCount = 576;
  block.SetData(Hex("FF FB 90 00"));
  // A button without conditions.
  auto& plain = movie.Add<TSWFDefineButton2>();
  plain.ButtonId = 7;
  plain.AddRecord(6).ButtonState = ButtonStateBit(bstUp);
  movie.ShowFrame();
  return movie.Save();
}

template <class T>
T& TagAt(TSWFStreamReader& reader, std::size_t index) {
  return dynamic_cast<T&>(*reader.GetTagInfo(index).TagObject);
}

template <class T>
T& NestedAt(TSWFDefineSprite& sprite, std::size_t index) {
  return dynamic_cast<T&>(*sprite.ControlTags.at(index));
}

TEST(CharacterMovie, ReadsAndWritesBackUnchanged) {
  const Bytes file = CharacterMovie();
  swf_test::ExpectSwfparserAccepts(file);
  for (const bool parse : {false, true}) {
    TSWFStreamReader reader;
    reader.LoadFromStream(file);
    const Bytes body = reader.Body.ToVector();
    reader.ReadTags(true, parse);
    for (const TSWFTagInfo& entry : reader.TagList) {
      EXPECT_NE(entry.TagCode, kTagError) << dynamic_cast<const TSWFErrorTag&>(*entry.TagObject).ErrorText;
    }
    // A sprite's entry lists its nested tags, the End tag included.
    ASSERT_EQ(reader.GetTagInfo(1).SpriteTags.size(), 3u);
    EXPECT_EQ(reader.GetTagInfo(1).SpriteTags[0].TagCode, kTagStartSound);
    EXPECT_EQ(reader.GetTagInfo(1).SpriteTags[2].TagCode, kTagEnd);
    reader.BuildBody();
    EXPECT_EQ(ToHex(reader.Body.Bytes()), ToHex(body)) << "parse actions " << parse;
  }
}

TEST(CharacterMovie, RenumbersEveryDefinitionAndReference) {
  TSWFStreamReader reader;
  reader.LoadFromStream(CharacterMovie());
  reader.ReadTags(true, false);
  EXPECT_EQ(reader.RenumberCharacterIds(100), 107);

  const auto check = [](TSWFStreamReader& r) {
    EXPECT_EQ(TagAt<TSWFDefineSound>(r, 0).SoundId, 100);
    auto& clip = TagAt<TSWFDefineSprite>(r, 1);
    EXPECT_EQ(clip.SpriteId, 101);
    EXPECT_EQ(NestedAt<TSWFStartSound>(clip, 0).SoundId, 100);
    auto& button2 = TagAt<TSWFDefineButton2>(r, 2);
    EXPECT_EQ(button2.ButtonId, 102);
    EXPECT_EQ(button2.GetRecord(0).CharacterID, 101);
    auto& button = TagAt<TSWFDefineButton>(r, 3);
    EXPECT_EQ(button.ButtonId, 103);
    EXPECT_EQ(button.GetRecord(0).CharacterID, 101);
    EXPECT_EQ(TagAt<TSWFDefineButtonCxform>(r, 4).ButtonId, 103);
    auto& sounds = TagAt<TSWFDefineButtonSound>(r, 5);
    EXPECT_EQ(sounds.ButtonId, 102);
    ASSERT_NE(sounds.SndOverUpToOverDown(), nullptr);
    EXPECT_EQ(sounds.SndOverUpToOverDown()->SoundId, 100);
    EXPECT_EQ(TagAt<TSWFDefineVideoStream>(r, 6).CharacterID, 104);
    auto& holder = TagAt<TSWFDefineSprite>(r, 8);
    EXPECT_EQ(holder.SpriteId, 105);
    EXPECT_EQ(NestedAt<TSWFPlaceObject2>(holder, 0).CharacterId(), 102);
    EXPECT_EQ(NestedAt<TSWFPlaceObject>(holder, 1).CharacterId(), 103);
    EXPECT_EQ(NestedAt<TSWFRemoveObject>(holder, 3).CharacterId, 103);
    EXPECT_EQ(NestedAt<TSWFStartSound>(holder, 4).SoundId, 100);
    EXPECT_EQ(TagAt<TSWFPlaceObject2>(r, 9).CharacterId(), 105);
    EXPECT_EQ(TagAt<TSWFStartSound>(r, 10).SoundId, 100);
    EXPECT_EQ(TagAt<TSWFVideoFrame>(r, 11).StreamID, 104);
    EXPECT_EQ(TagAt<TSWFDefineButton2>(r, 13).ButtonId, 106);
    EXPECT_EQ(TagAt<TSWFDefineButton2>(r, 13).GetRecord(0).CharacterID, 105);
  };
  check(reader);

  // Written and read again, the new ids stand in the file.
  reader.BuildBody();
  const Bytes renumbered = reader.SaveToBytes();
  swf_test::ExpectSwfparserAccepts(renumbered);
  TSWFStreamReader again;
  again.LoadFromStream(renumbered);
  again.ReadTags(true, true);
  check(again);
}

}  // namespace
}  // namespace swf
