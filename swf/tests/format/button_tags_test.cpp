// Button tags: records, DefineButton, DefineButton2 with its conditions, DefineButtonCxform and
// DefineButtonSound, as byte tables; copies; actions without an End; character ids.
#include <gtest/gtest.h>

#include <memory>

#include "swf/button_tags.h"
#include "swf/swf_error.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

constexpr TSWFButtonStates kAllStates =
    ButtonStateBit(bstUp) | ButtonStateBit(bstOver) | ButtonStateBit(bstDown) | ButtonStateBit(bstHitTest);

TEST(ButtonTags, DefineButton) {
  TSWFDefineButton tag;
  tag.ButtonId = 3;
  TSWFButtonRecord& record = tag.AddRecord(1);
  record.ButtonState = kAllStates;
  record.Depth = 1;
  tag.Actions.Add(std::make_shared<TSWFActionStop>());
  ExpectTagCase("DefineButton", tag, "CB 01 | 03 00 | 0F 01 00 01 00 00 | 00 | 07 | 00", 3);

  // Its version follows its actions.
  auto push = std::make_shared<TSWFActionPush>();
  push->AddValue(true);
  tag.Actions.Add(push);
  EXPECT_EQ(tag.GetMinVersion(), 5);

  // A version 1 record has no colour transform: one set on it is not written.
  record.GetColorTransform().SetMultR(0);
  EXPECT_EQ(ToHex(WriteTag(tag)), "D0 01 03 00 0F 01 00 01 00 00 00 07 96 02 00 05 FF 00");

  // A copy has the source's actions.
  const auto copy = tag.Clone();
  const auto& button = dynamic_cast<const TSWFDefineButton&>(*copy);
  ASSERT_EQ(button.Actions.Count(), 2u);
  EXPECT_EQ(button.GetAction(0)->ActionCode(), 0x07);
  EXPECT_EQ(button.GetAction(1)->ActionCode(), 0x96);
  EXPECT_EQ(button.GetRecord(0).CharacterID, 1);
}

TEST(ButtonTags, DefineButtonReadWithoutParsing) {
  // The bytes before the End action become one block, written back unchanged; no actions at all
  // give an empty block.
  for (const char* hex : {"CC 01 03 00 01 01 00 01 00 00 00 07 06 00", "CA 01 03 00 01 01 00 01 00 00 00 00"}) {
    const Bytes bytes = Hex(hex);
    const auto read = ReadTag(bytes, {6, false});
    const auto& button = dynamic_cast<const TSWFDefineButton&>(*read);
    ASSERT_EQ(button.Actions.Count(), 1u) << hex;
    EXPECT_EQ(button.GetAction(0)->ActionCode(), kActionByteCode);
    EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(bytes));
  }
}

TEST(ButtonTags, DefineButton2Conditions) {
  {
    // No conditions: ActionOffset 0 and nothing after the records' end byte; a record without a
    // colour transform carries the single CXFORMWITHALPHA byte 0x00.
    TSWFDefineButton2 tag;
    tag.ButtonId = 4;
    TSWFButtonRecord& record = tag.AddRecord(1);
    record.ButtonState = ButtonStateBit(bstUp);
    record.Depth = 1;
    ExpectTagCase("no conditions", tag, "8D 08 | 04 00 | 00 | 00 00 | 01 01 00 01 00 00 00 | 00", 3);
    EXPECT_TRUE(record.HasColorTransform);
  }
  {
    // Two conditions: the first gets its size, the second (last) keeps 0. The event bits stand as
    // the format orders them; the key code shares its byte with OverDownToIdle.
    TSWFDefineButton2 tag;
    tag.ButtonId = 4;
    tag.TrackAsMenu = true;
    TSWFButtonRecord& record = tag.AddRecord(1);
    record.ButtonState = ButtonStateBit(bstUp);
    record.Depth = 1;
    tag.AddCondAction(ButtonEventBit(beOverDownToOverUp)).Add(std::make_shared<TSWFActionStop>());
    tag.AddCondAction(ButtonEventBit(beIdleToOverUp) | ButtonEventBit(beOverDownToIdle), 0x41)
        .Add(std::make_shared<TSWFActionPlay>());
    ExpectTagCase("two conditions", tag,
                  "99 08 | 04 00 | 01 | 0A 00 | 01 01 00 01 00 00 00 | 00 |"
                  " 06 00 08 00 07 00 | 00 00 01 83 06 00",
                  3);
    // Read without parsing, each condition's actions are one block.
    ExpectTagCase("two conditions, raw", tag,
                  "99 08 | 04 00 | 01 | 0A 00 | 01 01 00 01 00 00 00 | 00 |"
                  " 06 00 08 00 07 00 | 00 00 01 83 06 00",
                  3, {6, false});
    const auto read = ReadTag(WriteTag(tag));
    const auto& button = dynamic_cast<const TSWFDefineButton2&>(*read);
    ASSERT_EQ(button.Actions.size(), 2u);
    EXPECT_TRUE(button.TrackAsMenu);
    EXPECT_EQ(button.GetCondAction(0).Conditions, ButtonEventBit(beOverDownToOverUp));
    EXPECT_EQ(button.GetCondAction(1).Conditions, ButtonEventBit(beIdleToOverUp) | ButtonEventBit(beOverDownToIdle));
    EXPECT_EQ(button.GetCondAction(1).KeyCode, 0x41);
    // Its actions are not looked at for the version.
    auto push = std::make_shared<TSWFActionPush>();
    push->AddValue(true);
    tag.GetCondAction(0).Add(push);
    EXPECT_EQ(tag.GetMinVersion(), 3);
  }
  {
    // Each event in its place: the first byte from the top IdleToOverDown, OutDownToIdle,
    // OutDownToOverDown, OverDownToOutDown, OverDownToOverUp, OverUpToOverDown, OverUpToIdle,
    // IdleToOverUp.
    const std::pair<TSWFButtonEvent, const char*> events[] = {
        {beIdleToOverDown, "80 00"},    {beOutDownToIdle, "40 00"},    {beOutDownToOverDown, "20 00"},
        {beOverDownToOutDown, "10 00"}, {beOverDownToOverUp, "08 00"}, {beOverUpToOverDown, "04 00"},
        {beOverUpToIdle, "02 00"},      {beIdleToOverUp, "01 00"},     {beOverDownToIdle, "00 01"},
    };
    for (const auto& [event, hex] : events) {
      TSWFDefineButton2 tag;
      tag.AddCondAction(ButtonEventBit(event));
      const Bytes bytes = WriteTag(tag);
      ASSERT_EQ(bytes.size(), 2u + 6 + 5);
      EXPECT_EQ(ToHex({bytes.data() + 10, 2}), hex) << int(event);
      const auto read = ReadTag(bytes);
      EXPECT_EQ(dynamic_cast<const TSWFDefineButton2&>(*read).GetCondAction(0).Conditions, ButtonEventBit(event));
    }
  }
  {
    // A record's colour transform as CXFORMWITHALPHA; a copy keeps it.
    TSWFDefineButton2 tag;
    TSWFButtonRecord& record = tag.AddRecord(2);
    record.ButtonState = ButtonStateBit(bstDown);
    record.GetColorTransform().SetAddR(255);
    ExpectTagCase("record transform", tag, "92 08 | 00 00 | 00 | 00 00 | 04 02 00 00 00 00 A5 FE 00 00 00 00 | 00", 3);
  }
  {
    // A key code wider than 7 bits cannot be written.
    TSWFDefineButton2 tag;
    tag.AddCondAction(0, 0x80);
    EXPECT_THROW(WriteTag(tag), SwfError);
  }
}

TEST(ButtonTags, RecordStates) {
  // The state byte's low bits map to the states; upper bits are kept as read, so a record with
  // only those never writes as the list's end byte.
  const Bytes bytes = Hex("CA 01 | 00 00 | 1A 01 00 02 00 00 | 00 | 00");
  const auto read = ReadTag(bytes);
  const auto& record = dynamic_cast<const TSWFDefineButton&>(*read).GetRecord(0);
  EXPECT_EQ(record.ButtonState, ButtonStateBit(bstHitTest) | ButtonStateBit(bstOver));
  EXPECT_EQ(record.Depth, 2);
  EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(bytes));

  // A record built without any state would end the list early: refused.
  TSWFDefineButton tag;
  tag.AddRecord(1);
  EXPECT_THROW(WriteTag(tag), SwfError);
}

TEST(ButtonTags, ActionsWithoutAnEndRaise) {
  const char* bad[] = {
      "CA 01 03 00 01 01 00 01 00 00 00 07",  // DefineButton: Stop, then the data ends
      "C2 01 03 00",  // DefineButton: no record end byte
      // DefineButton2: a condition whose actions run out.
      "92 08 04 00 00 05 00 01 01 00 01 00 00 00 00 00 00 00 00 07",
      // DefineButton2: a first condition with a size, then the data ends.
      "93 08 04 00 00 05 00 01 01 00 01 00 00 00 00 06 00 08 00 07 00",
  };
  for (const bool parse : {false, true}) {
    swf_test::ExpectReadRaises(bad, std::nullopt, {6, parse});
  }
}

TEST(ButtonTags, DefineButtonCxform) {
  TSWFDefineButtonCxform tag;
  tag.ButtonId = 4;
  tag.ButtonColorTransform.SetMultR(256);
  tag.ButtonColorTransform.SetMultG(256);
  tag.ButtonColorTransform.SetMultB(256);
  ExpectTagCase("cxform", tag, "C7 05 | 04 00 | 69 00 40 10 00", 2);
  // The format holds a CXFORM only: alpha terms are not written.
  tag.ButtonColorTransform.SetMultA(128);
  EXPECT_EQ(ToHex(WriteTag(tag)), "C7 05 04 00 69 00 40 10 00");
}

TEST(ButtonTags, DefineButtonSound) {
  {
    // Only the release sound: the id, three UI16 0 and that sound's body.
    TSWFDefineButtonSound tag;
    tag.ButtonId = 4;
    tag.GetSndOverDownToOverUp().SoundId = 1;
    ExpectTagCase("release only", tag, "4B 04 | 04 00 | 00 00 | 00 00 | 00 00 | 01 00 00", 2);
  }
  {
    TSWFDefineButtonSound tag;
    tag.ButtonId = 4;
    tag.GetSndOverUpToIdle().SoundId = 1;
    TSWFStartSound& press = tag.GetSndOverUpToOverDown();
    press.SoundId = 2;
    press.SetLoopCount(2);
    tag.GetSndIdleToOverUp();  // a holder whose SoundId is 0 counts as absent
    ExpectTagCase("two sounds", tag, "4E 04 | 04 00 | 01 00 00 | 00 00 | 02 00 04 02 00 | 00 00", 2);
    const auto read = ReadTag(WriteTag(tag));
    const auto& sounds = dynamic_cast<const TSWFDefineButtonSound&>(*read);
    EXPECT_TRUE(sounds.HasOverUpToIdle);
    EXPECT_FALSE(sounds.HasIdleToOverUp);
    EXPECT_EQ(sounds.SndIdleToOverUp(), nullptr);
    ASSERT_NE(sounds.SndOverUpToOverDown(), nullptr);
    EXPECT_EQ(sounds.SndOverUpToOverDown()->LoopCount(), 2);
    // The copy takes only the present holders.
    const auto copy = tag.Clone();
    EXPECT_EQ(dynamic_cast<const TSWFDefineButtonSound&>(*copy).SndIdleToOverUp(), nullptr);
  }
  // A sound-info record cut short.
  EXPECT_THROW(ReadTag(Hex("45 04 04 00 01 00 01")), SwfError);
}

TEST(ButtonTags, CharacterIds) {
  struct Collect final : TSWFCharacterIdVisitor {
    std::vector<int> defined, used;
    void Defines(std::uint16_t& id) override { defined.push_back(id); }
    void RefersTo(std::uint16_t& id) override { used.push_back(id); }
  } collect;
  TSWFDefineButton button;
  button.ButtonId = 1;
  button.AddRecord(2);
  button.AddRecord(3);
  TSWFDefineButton2 button2;
  button2.ButtonId = 4;
  button2.AddRecord(5);
  TSWFDefineButtonCxform cxform;
  cxform.ButtonId = 6;
  TSWFDefineButtonSound sounds;
  sounds.ButtonId = 7;
  sounds.GetSndOverUpToIdle().SoundId = 8;
  sounds.GetSndOverDownToOverUp().SoundId = 9;
  sounds.GetSndIdleToOverUp();  // absent: no id
  for (TSWFObject* tag : std::initializer_list<TSWFObject*>{&button, &button2, &cxform, &sounds}) {
    tag->VisitCharacterIds(collect);
  }
  EXPECT_EQ(collect.defined, (std::vector<int>{1, 4}));
  EXPECT_EQ(collect.used, (std::vector<int>{2, 3, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace swf
