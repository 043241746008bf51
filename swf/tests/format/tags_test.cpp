// The tag base, the control and display-list tags, the factory, error tags and MD5.
#include <crypt.h>
#include <gtest/gtest.h>

#include <memory>

#include "swf/action_tags.h"
#include "swf/control_tags.h"
#include "swf/md5.h"
#include "swf/place_object.h"
#include "swf/swf_error.h"
#include "swf/swf_object.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

TEST(TagCases, ControlTags) {
  {
    TSWFShowFrame tag;
    ExpectTagCase("ShowFrame", tag, "40 00", 1);
  }
  {
    TSWFEnd tag;
    ExpectTagCase("End", tag, "00 00", 1);
  }
  {
    TSWFSetBackgroundColor tag;
    tag.Color.SetRGB({0xFF, 0x80, 0x00});
    ExpectTagCase("SetBackgroundColor", tag, "43 02 FF 80 00", 1);
  }
  {
    TSWFFrameLabel tag("MovieEnd");
    ExpectTagCase("FrameLabel", tag, "C9 0A 4D 6F 76 69 65 45 6E 64 00", 3);
    tag.IsAnchor = true;
    ExpectTagCase("FrameLabel anchor", tag, "CA 0A 4D 6F 76 69 65 45 6E 64 00 01", 6);
  }
  {
    TSWFProtect tag;
    ExpectTagCase("empty Protect", tag, "00 06", 2);
    // A hash without a password (as read from a file) is written after the reserved UI16.
    tag.Hash = "$1$ab$x";
    ExpectTagCase("Protect with hash", tag, "0A 06 00 00 24 31 24 61 62 24 78 00", 5);
  }
  {
    TSWFEnableDebugger2 tag;
    tag.Hash = "h";
    ExpectTagCase("EnableDebugger2", tag, "04 10 00 00 68 00", 6);
    TSWFEnableDebugger debugger;
    ExpectTagCase("EnableDebugger", debugger, "80 0E", 5);
  }
  {
    TSWFExportAssets tag;
    tag.SetAsset("a", 1);
    tag.SetAsset("b", 2);
    tag.SetAsset("A", 3);  // names compare without case: replaces the id of "a"
    ASSERT_EQ(tag.Assets.size(), 2u);
    ExpectTagCase("ExportAssets", tag, "0A 0E 02 00 03 00 61 00 02 00 62 00", 5);
  }
  {
    TSWFImportAssets tag;
    tag.URL = "u";
    tag.SetAsset("c", 3);
    ExpectTagCase("ImportAssets", tag, "48 0E 75 00 01 00 03 00 63 00", 5);
  }
  {
    TSWFScriptLimits tag;
    tag.MaxRecursionDepth = 256;
    tag.ScriptTimeoutSeconds = 60;
    ExpectTagCase("ScriptLimits", tag, "44 10 00 01 3C 00", 7);
  }
  {
    TSWFSetTabIndex tag;
    tag.Depth = 1;
    tag.TabIndex = 2;
    ExpectTagCase("SetTabIndex: code 66, 4-byte body", tag, "84 10 01 00 02 00", 7);
  }
  {
    TSWFRemoveObject tag;
    tag.CharacterId = 1;
    tag.Depth = 2;
    ExpectTagCase("RemoveObject", tag, "44 01 01 00 02 00", 1);
    TSWFRemoveObject2 tag2;
    tag2.Depth = 3;
    ExpectTagCase("RemoveObject2", tag2, "02 07 03 00", 3);
  }
}

TEST(TagCases, ActionTags) {
  {
    TSWFDoAction tag;
    ExpectTagCase("empty DoAction", tag, "01 03 00", 3);
    tag.Actions().Add(std::make_shared<TSWFActionStop>());
    auto push = std::make_shared<TSWFActionPush>();
    push->AddValue(true);
    tag.Actions().Add(push);
    ExpectTagCase("DoAction needing 5", tag, "07 03 07 96 02 00 05 FF 00", 5);
  }
  {
    TSWFDoInitAction tag;
    tag.SpriteId = 3;
    ExpectTagCase("DoInitAction", tag, "C3 0E 03 00 00", 6);
    tag.Actions().Add(std::make_shared<TSWFActionTry>());
    EXPECT_EQ(tag.GetMinVersion(), 7);
  }
  {
    // A list the caller keeps owning.
    TSWFActionList list;
    list.Add(std::make_shared<TSWFActionPlay>());
    TSWFDoAction tag(list);
    EXPECT_FALSE(tag.OwnsActions());
    EXPECT_EQ(ToHex(WriteTag(tag)), "02 03 06 00");
  }
  // Without ParseActions the byte code stays one raw block and writes back unchanged.
  const Bytes bytes = Hex("06 03 07 96 01 00 0C 00");
  const auto raw = ReadTag(bytes, {6, false});
  const auto& rawTag = dynamic_cast<const TSWFDoAction&>(*raw);
  ASSERT_EQ(rawTag.Actions().Count(), 1u);
  EXPECT_EQ(rawTag.Actions()[0]->ActionCode(), kActionByteCode);
  EXPECT_EQ(ToHex(WriteTag(*raw)), ToHex(bytes));
}

TEST(TagCases, PlaceObject) {
  TSWFPlaceObject tag;
  tag.SetCharacterId(1);
  tag.Depth = 2;
  tag.Matrix.SetTranslate(20, -20);
  ExpectTagCase("PlaceObject", tag, "07 01 01 00 02 00 0C A5 80", 1);
  tag.ColorTransform.SetMultR(256);
  tag.ColorTransform.SetMultG(256);
  tag.ColorTransform.SetMultB(256);
  ExpectTagCase("PlaceObject with CXFORM", tag, "0C 01 01 00 02 00 0C A5 80 69 00 40 10 00", 1);
  // A body that ends right after the matrix has no colour transform and writes none.
  const auto read = ReadTag(Hex("07 01 01 00 02 00 0C A5 80"));
  EXPECT_FALSE(dynamic_cast<const TSWFPlaceObject&>(*read).HasColorTransform());
}

TEST(TagCases, PlaceObject2) {
  {
    TSWFPlaceObject2 tag;
    tag.PlaceFlagMove = true;
    tag.Depth = 1;
    tag.SetCharacterId(5);
    tag.GetMatrix();
    ExpectTagCase("PlaceObject2 move and matrix", tag, "86 06 07 01 00 05 00 00", 3);
  }
  {
    TSWFPlaceObject2 tag;
    tag.Depth = 1;
    tag.GetColorTransform().SetAddA(-128);
    tag.SetRatio(3);
    tag.SetName("n");
    tag.SetClipDepth(4);
    ExpectTagCase("PlaceObject2 optional fields", tag, "8F 06 78 01 00 A4 00 00 00 60 00 03 00 6E 00 04 00", 3);
    tag.SetName("");
    EXPECT_FALSE(tag.PlaceFlagHasName);
  }
  const auto clipTag = [](std::uint8_t version) {
    auto tag = std::make_unique<TSWFPlaceObject2>();
    tag->SWFVersion = version;
    tag->Depth = 1;
    tag->SetCharacterId(2);
    auto& clips = tag->GetClipActions();
    clips.AddRecord(ClipEventBit(ceLoad)).Add(std::make_shared<TSWFActionStop>());
    clips.AddRecord(ClipEventBit(ceEnterFrame)).Add(std::make_shared<TSWFActionPlay>());
    return tag;
  };
  {
    // SWF 3 is raised to 5: 16-bit event sets and a UI16 end flag.
    auto tag = clipTag(3);
    EXPECT_EQ(tag->GetMinVersion(), 5);
    ExpectTagCase("clip actions, version 3", *tag,
                  "9B 06 82 01 00 02 00 | 00 00 03 00 | 01 00 02 00 00 00 07 00 | 02 00 02 00 00 00 06 00 | 00 00", 5,
                  {5, true});
    EXPECT_EQ(tag->SWFVersion, 5);
  }
  {
    auto tag = clipTag(7);
    ExpectTagCase("clip actions, version 7", *tag,
                  "A3 06 82 01 00 02 00 | 00 00 03 00 00 00 | 01 00 00 00 02 00 00 00 07 00 |"
                  " 02 00 00 00 02 00 00 00 06 00 | 00 00 00 00",
                  7, {7, true});
  }
  {
    // A key code follows the record size, which counts it.
    TSWFPlaceObject2 tag;
    tag.SWFVersion = 6;
    tag.Depth = 1;
    tag.GetClipActions().AddRecord(0, 0x41).Add(std::make_shared<TSWFActionStop>());
    ExpectTagCase("key press", tag,
                  "98 06 80 01 00 | 00 00 00 00 02 00 | 00 00 02 00 03 00 00 00 41 07 00 | 00 00 00 00", 6,
                  {6, true});
  }
  {
    // Read without parsing, a record of size 10 with a key code keeps 9 bytes of actions.
    const Bytes bytes = Hex(
        "9F 06 80 01 00 | 00 00 00 00 02 00 | 00 00 02 00 0A 00 00 00 41 | 07 07 07 07 07 07 07 07 00 |"
        " 00 00 00 00");
    const auto read = ReadTag(bytes, {6, false});
    const auto& tag = dynamic_cast<const TSWFPlaceObject2&>(*read);
    const auto& record = tag.ClipActions()->GetRecord(0);
    EXPECT_EQ(record.KeyCode(), 0x41);
    EXPECT_EQ(dynamic_cast<const TSWFActionByteCode&>(*record[0]).DataSize(), 9u);
    EXPECT_EQ(ToHex(WriteTag(*read)), ToHex(bytes));
  }
}

TEST(TagCases, ReadOnlyFormsKeepTheirBytes) {
  // Protect-family tags read with only the reserved field write it back.
  for (const char* hex : {"02 06 00 00", "02 10 00 00", "00 06"}) {
    const Bytes bytes = Hex(hex);
    EXPECT_EQ(ToHex(WriteTag(*ReadTag(bytes))), ToHex(bytes)) << hex;
  }
}

TEST(TagCases, ShortBodiesRaise) {
  const char* bad[] = {
      "01 06 00",        // Protect: one byte cannot hold the reserved field
      "00 03",           // DoAction: no End action
      "C1 0E 03",        // DoInitAction: body shorter than the sprite id
      "02 0E 01 00",     // ExportAssets: one asset announced, none there
      "01 07 03",        // RemoveObject2: half a depth
      "83 06 80 01 00",  // PlaceObject2 with clip actions cut short
  };
  swf_test::ExpectReadRaises(bad, std::nullopt);
}

TEST(TagBase, HeaderForms) {
  const auto doActionWithBody = [](std::size_t bodySize) {
    TSWFDoAction tag;
    auto block = std::make_shared<TSWFActionByteCode>();
    block->Data.assign(bodySize - 1, 0x07);
    tag.Actions().Add(block);
    return WriteTag(tag);
  };
  // 62 bytes: short header (12 x 64 + 62).
  const Bytes shortForm = doActionWithBody(62);
  EXPECT_EQ(shortForm.size(), 64u);
  EXPECT_EQ(ToHex({shortForm.data(), 2}), "3E 03");
  // 63 bytes: long header.
  const Bytes longForm = doActionWithBody(63);
  EXPECT_EQ(longForm.size(), 69u);
  EXPECT_EQ(ToHex({longForm.data(), 6}), "3F 03 3F 00 00 00");
  // DefineBitsLossless always has the long header, also with a 10-byte body.
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  const Bytes body(10, 0xAB);
  WriteTagFromStream(engine, kTagDefineBitsLossless, body);
  EXPECT_EQ(ToHex({buffer.Data(), 6}), "3F 05 0A 00 00 00");
  EXPECT_EQ(buffer.Size(), 16u);

  TSWFShowFrame frame;
  frame.TagCode = 1024;
  EXPECT_THROW(WriteTag(frame), SwfError);
}

TEST(TagBase, AFailedWriteLeavesTheOutputAsItWas) {
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  TSWFShowFrame frame;
  frame.WriteToStream(engine);
  TSWFDoAction tag;
  auto jump = std::make_shared<TSWFActionJump>();
  jump->GetTargetMarker()->BackTarget = false;  // never placed
  tag.Actions().Add(jump);
  try {
    tag.WriteToStream(engine);
    ADD_FAILURE() << "no error";
  } catch (const SwfError& error) {
    EXPECT_EQ(error.TagCode(), kTagDoAction);
  }
  EXPECT_EQ(ToHex(buffer.Bytes()), "40 00");
}

TEST(TagBase, FactoryAndCopies) {
  for (std::uint16_t code = 0; code <= kMaxTagCode; ++code) {
    if (auto tag = CreateTagObject(code)) {
      EXPECT_EQ(tag->TagCode, code);
      EXPECT_EQ(tag->LibraryLevel(), 0);
      auto copy = tag->Clone();
      EXPECT_EQ(typeid(*copy), typeid(*tag));
    }
  }
  EXPECT_EQ(CreateTagObject(kTagError), nullptr);
  TSWFShowFrame frame;
  TSWFEnd end;
  EXPECT_THROW(frame.Assign(end), std::invalid_argument);
}

TEST(TagBase, ErrorTagsWriteTheOriginalBytes) {
  TSWFTagHeader header{kTagDefineShape, 5, true};
  const Bytes body = Hex("07 00 AA BB CC");
  auto tag = MakeErrorTag(header, body, "broken");
  EXPECT_EQ(tag->TagCode, kTagError);
  EXPECT_EQ(ToHex(WriteTag(*tag)), "BF 00 05 00 00 00 07 00 AA BB CC");

  struct Renumber final : TSWFCharacterIdVisitor {
    void Defines(std::uint16_t& id) override { id = static_cast<std::uint16_t>(id + 100); }
    void RefersTo(std::uint16_t&) override {}
  } renumber;
  tag->VisitCharacterIds(renumber);
  EXPECT_EQ(ToHex(WriteTag(*tag)), "BF 00 05 00 00 00 6B 00 AA BB CC");
  // A tag that defines nothing keeps its bytes.
  auto place = MakeErrorTag({kTagPlaceObject, 2, false}, Hex("07 00"), "short");
  place->VisitCharacterIds(renumber);
  EXPECT_EQ(ToHex(WriteTag(*place)), "02 01 07 00");
}

TEST(Md5, Rfc1321Vectors) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "D4 1D 8C D9 8F 00 B2 04 E9 80 09 98 EC F8 42 7E"},
      {"a", "0C C1 75 B9 C0 F1 B6 A8 31 C3 99 E2 69 77 26 61"},
      {"abc", "90 01 50 98 3C D2 4F B0 D6 96 3F 7D 28 E1 7F 72"},
      {"message digest", "F9 6B 69 7D 7C B7 93 8D 52 5A 2F 31 AA F1 61 D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3 FC D3 D7 61 92 E4 00 7D FB 49 6C CA 67 E1 3B"},
      {std::string(1000, 'A'), "76 44 67 2D 04 92 90 F0 39 0D 9C 99 3C 7D 34 3D"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(ToHex(Md5::Digest(text)), digest) << text.size();
  // Incremental additions give the same digest.
  Md5 md5;
  md5.Add("message ");
  md5.Add("digest");
  EXPECT_EQ(ToHex(md5.Finish()), "F9 6B 69 7D 7C B7 93 8D 52 5A 2F 31 AA F1 61 D0");
}

TEST(Md5, CryptMatchesTheSystemCrypt) {
  for (const char* password : {"password", "", "a", "0123456789abcdefghij-longer-than-sixteen"}) {
    const std::string ours = ComputeMd5Crypt(password, "ab");
    const char* system = crypt(password, "$1$ab$");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(ours, system) << password;
  }
  // "$1$" and six characters: only the first two are the salt.
  EXPECT_EQ(ComputeMd5Crypt("pw", "$1$xyzabc"), crypt("pw", "$1$xy$"));
  // No salt: two random alphabet characters.
  const std::string random = ComputeMd5Crypt("pw", "");
  ASSERT_EQ(random.size(), 3u + 2 + 1 + 22);
  EXPECT_EQ(random.substr(0, 3), "$1$");
  EXPECT_EQ(random[5], '$');
  EXPECT_EQ(random, crypt("pw", random.c_str()));

  // A Protect tag with a password writes a hash that checks against it.
  TSWFProtect protect;
  protect.Password = "secret";
  const Bytes bytes = WriteTag(protect);
  const auto read = ReadTag(bytes);
  const std::string hash = dynamic_cast<const TSWFProtect&>(*read).Hash;
  EXPECT_EQ(hash, crypt("secret", hash.c_str()));
}

TEST(CharacterIds, TagsReportWhatTheyDefineAndUse) {
  struct Collect final : TSWFCharacterIdVisitor {
    std::vector<int> defined, used;
    void Defines(std::uint16_t& id) override { defined.push_back(id); }
    void RefersTo(std::uint16_t& id) override { used.push_back(id); }
  };
  TSWFImportAssets import;
  import.SetAsset("x", 4);
  TSWFExportAssets exportTag;
  exportTag.SetAsset("y", 5);
  TSWFPlaceObject2 move;  // no character: nothing
  TSWFPlaceObject2 place;
  place.SetCharacterId(6);
  TSWFDoInitAction init;
  init.SpriteId = 7;
  TSWFRemoveObject remove;
  remove.CharacterId = 8;
  TSWFPlaceObject place1;
  place1.SetCharacterId(9);
  Collect collect;
  const std::initializer_list<TSWFObject*> tags = {&import, &exportTag, &move, &place, &init, &remove, &place1};
  for (TSWFObject* tag : tags) {
    tag->VisitCharacterIds(collect);
  }
  EXPECT_EQ(collect.defined, (std::vector<int>{4}));
  EXPECT_EQ(collect.used, (std::vector<int>{5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace swf

namespace swf {
namespace {

// A tag that holds tags, read the way a sprite reads its nested tags.
class NestingTag final : public TSWFObject {
 public:
  NestingTag() : TSWFObject(kTagDefineSprite) {}
  std::vector<std::unique_ptr<TSWFObject>> Children;
  void ReadFromStream(TBitsEngine& engine) override {
    ByteCursor& in = engine.Input();
    while (in.Remaining() > 0) {
      const TSWFTagHeader header = ReadTagHeader(in);
      Children.push_back(ReadTagObject(engine, header, {6, false}));
    }
  }
};

TEST(TagBase, NestedTagsReadInsideTheirBodyAndASpriteCannotNest) {
  // A ShowFrame and a DoAction inside the outer tag's body.
  const Bytes inner = Hex("40 00 | 02 03 07 00");
  ByteCursor cursor(inner);
  TSWFReadContext context;
  context.TagDepth = 1;  // as while the outer tag is read
  TBitsEngine engine(cursor, &context);
  NestingTag outer;
  outer.ReadFromStream(engine);
  ASSERT_EQ(outer.Children.size(), 2u);
  EXPECT_EQ(outer.Children[1]->TagCode, kTagDoAction);
  EXPECT_EQ(context.TagDepth, 1);

  // A DefineSprite header inside: refused before anything is read.
  const Bytes nested = Hex("40 00 | C4 09 01 00 01 00");
  ByteCursor nestedCursor(nested);
  TBitsEngine nestedEngine(nestedCursor, &context);
  NestingTag refusing;
  try {
    refusing.ReadFromStream(nestedEngine);
    ADD_FAILURE() << "a nested sprite was read";
  } catch (const SwfError& error) {
    EXPECT_EQ(error.TagCode(), kTagDefineSprite);
  }
  EXPECT_EQ(context.TagDepth, 1);
}

}  // namespace
}  // namespace swf
