// The movie writer and reader: header, compression, loading, tag scanning, rebuilding, error tags,
// renumbering, saving to files, and round trips checked by python3-yaswfp's parser.
#include "swf/swf_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "swf/action_tags.h"
#include "swf/bitmap_tags.h"
#include "swf/control_tags.h"
#include "swf/font_tags.h"
#include "swf/place_object.h"
#include "swf/shape_tags.h"
#include "swf/swf_error.h"
#include "swf_checkers.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectSwfparserAccepts;
using swf_test::Hex;
using swf_test::TestMovie;
using swf_test::ToHex;

Bytes Inflated(std::span<const std::uint8_t> compressed, std::size_t size) {
  Bytes out(size);
  uLongf length = size;
  EXPECT_EQ(uncompress(out.data(), &length, compressed.data(), compressed.size()), Z_OK);
  out.resize(length);
  return out;
}

// A movie with every tag of the format layer, an unknown tag and unknown actions.
std::unique_ptr<TestMovie> EveryTagMovie(bool compressed, std::uint8_t version = 7) {
  auto movie = std::make_unique<TestMovie>(version, 550, 400, compressed);
  movie->Add<TSWFSetBackgroundColor>().Color.SetRGB({0x10, 0x20, 0x30});
  movie->Add<TSWFScriptLimits>().MaxRecursionDepth = 100;
  movie->Add<TSWFProtect>().Hash = "$1$ab$oKsM6dtDD2L1bKowOBX.7.";
  movie->Add<TSWFEnableDebugger2>().Hash = "$1$ab$oKsM6dtDD2L1bKowOBX.7.";
  movie->AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(1, 400, 400, 255, 0, 0));
  movie->AddRaw(kTagDefineSprite, swf_test::EmptySpriteBody(2));
  movie->AddRaw(777, Hex("01 02 03"));  // a tag code nobody knows
  auto& exports = movie->Add<TSWFExportAssets>();
  exports.SetAsset("clip", 2);
  auto& init = movie->Add<TSWFDoInitAction>();
  init.SpriteId = 2;
  init.Actions().Add(std::make_shared<TSWFActionStop>());
  auto& label = movie->Add(std::make_unique<TSWFFrameLabel>("start"));
  label.IsAnchor = true;
  auto& place = movie->Add<TSWFPlaceObject>();
  place.SetCharacterId(1);
  place.Depth = 1;
  place.Matrix.SetTranslate(200, 200);
  place.ColorTransform.SetAddG(255);
  auto& place2 = movie->Add<TSWFPlaceObject2>();
  place2.SWFVersion = version;
  place2.SetCharacterId(2);
  place2.Depth = 2;
  place2.SetName("clip");
  place2.GetMatrix().SetScale(2.0f, 0.5f);
  place2.GetColorTransform().SetMultA(128);
  place2.GetClipActions().AddRecord(ClipEventBit(ceLoad) | ClipEventBit(ceEnterFrame))
      .Add(std::make_shared<TSWFActionPlay>());
  auto& action = movie->Add<TSWFDoAction>();
  auto push = std::make_shared<TSWFActionPush>();
  push->AddValue(std::string("text"));
  push->AddValue(std::int64_t{-5});
  push->AddValue(0.1);
  push->AddValue(true);
  push->AddValue(TPushNull{});
  push->AddValue(std::monostate{});
  action.Actions().Add(push);
  auto jump = std::make_shared<TSWFActionJump>();
  auto target = jump->GetTargetMarker();
  target->BackTarget = false;
  action.Actions().Add(jump);
  auto unknown = std::make_shared<TSWFActionUnknown>(0xC7);  // an unknown action with data
  unknown->ExtraData = {0xAA, 0xBB};
  action.Actions().Add(unknown);
  action.Actions().Add(std::make_shared<TSWFActionUnknown>(0x7E));  // and one without
  action.Actions().Add(target);
  action.Actions().Add(std::make_shared<TSWFActionStop>());
  movie->ShowFrame();
  auto& remove = movie->Add<TSWFRemoveObject>();
  remove.CharacterId = 1;
  remove.Depth = 1;
  movie->Add<TSWFRemoveObject2>().Depth = 2;
  auto& tab = movie->Add<TSWFSetTabIndex>();
  tab.Depth = 3;
  movie->ShowFrame();
  movie->Add<TSWFEnd>();
  return movie;
}

TEST(MovieHeader, SizesAndVersionRules) {
  TestMovie movie(5, 550, 400);
  EXPECT_EQ(movie.MovieRect, (TRect{0, 0, 11000, 8000}));
  EXPECT_EQ(movie.GetMovieRect(), (TRect{0, 0, 550, 400}));
  EXPECT_EQ(movie.GetHeaderSize(), 21u);
  EXPECT_EQ(movie.GetFrameRate(), 12.0f);
  const Bytes bytes = movie.Save();
  EXPECT_EQ(movie.FileLength, movie.Body.Size() + 21);
  EXPECT_EQ(bytes.size(), movie.FileLength);
  // "FWS", version 5, length, RECT of 9 bytes, rate 12.0, one frame count of 0, then End.
  EXPECT_EQ(ToHex(bytes), "46 57 53 05 17 00 00 00 78 00 05 5F 00 00 0F A0 00 00 0C 00 00 00 00");
  ExpectSwfparserAccepts(bytes);

  TestMovie versions(5, 10, 10);
  versions.SetCompressed(true);
  EXPECT_EQ(versions.Version(), 6);
  versions.SetVersion(5);
  EXPECT_EQ(versions.Version(), 6);
  versions.SetCompressed(false);
  versions.SetVersion(5);
  EXPECT_EQ(versions.Version(), 5);
  EXPECT_THROW(versions.SetFrameRate(300.0f), SwfError);
  EXPECT_THROW(TestMovie(6, INT32_MAX / 10, 1), SwfError);
}

TEST(MovieHeader, CompressedFiles) {
  auto movie = EveryTagMovie(true);
  const Bytes bytes = movie->Save();
  EXPECT_EQ(ToHex({bytes.data(), 4}), "43 57 53 07");
  const std::uint32_t length = platform::LoadU32LE(bytes.data() + 4);
  EXPECT_EQ(length, movie->Body.Size() + movie->GetHeaderSize());
  const Bytes inflated = Inflated({bytes.data() + 8, bytes.size() - 8}, length - 8);
  ASSERT_EQ(inflated.size(), length - 8);
  // The inflated data is the rest of the header and the body.
  const auto bodyStart = inflated.end() - static_cast<std::ptrdiff_t>(movie->Body.Size());
  EXPECT_TRUE(std::equal(movie->Body.Data(), movie->Body.Data() + movie->Body.Size(), bodyStart));
  ExpectSwfparserAccepts(bytes);

  // A version below 6 is raised when saving compressed.
  TestMovie old(6, 10, 10, true);
  EXPECT_EQ(old.Save()[3], 6);
}

TEST(MovieHeader, CompressionProgressCountsTheInputConsumed) {
  TestMovie movie(6, 100, 100, true);
  // About 3 MB of incompressible-ish data in raw tags, so the compressor passes several blocks.
  Bytes noise(60000);
  std::uint32_t seed = 1;
  for (int tag = 0; tag < 50; ++tag) {
    for (auto& b : noise) {
      seed = seed * 1103515245 + 12345;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    movie.AddRaw(777, noise);
  }
  std::vector<int> percents;
  movie.OnProgress = [&](TBasedSWFStream& sender, int percent, TSWFProgressStage stage) {
    EXPECT_EQ(&sender, &movie);
    EXPECT_EQ(stage, spsCompress);
    percents.push_back(percent);
  };
  movie.Save();
  ASSERT_GT(percents.size(), 5u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GE(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
}

TEST(Loading, InvalidAndDamagedFiles) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Not a movie: invalid, empty, no error.
  for (const Bytes& bytes : {Hex("46 57 53"), Hex("58 57 53 06 00 00 00 00"), Bytes{}}) {
    TSWFStreamReader reader;
    EXPECT_NO_THROW(reader.LoadFromStream(bytes));
    EXPECT_FALSE(reader.IsValid());
    EXPECT_EQ(reader.Body.Size(), 0u);
  }
  const Bytes good = EveryTagMovie(true)->Save();
  Bytes shortLength = good;
  platform::StoreU32LE(shortLength.data() + 4, 7);  // below 8
  Bytes hugeLength = good;
  platform::StoreU32LE(hugeLength.data() + 4, 0xFFFFFFF0u);
  Bytes longerLength = good;
  platform::StoreU32LE(longerLength.data() + 4, platform::LoadU32LE(good.data() + 4) + 1);  // more than the data holds
  Bytes corrupt = good;
  corrupt[20] ^= 0xFF;
  corrupt[21] ^= 0xFF;
  const Case bad[] = {
      {"FileLength below 8", shortLength},
      {"FileLength beyond the cap", hugeLength},
      {"data shorter than FileLength", longerLength},
      {"corrupt zlib data", corrupt},
      {"cut compressed data", Bytes(good.begin(), good.begin() + 30)},
      {"header cut short", Hex("46 57 53 06 10 00 00 00 78")},
  };
  for (const Case& c : bad) {
    TSWFStreamReader reader;
    EXPECT_THROW(reader.LoadFromStream(c.bytes), SwfError) << c.name;
  }
  EXPECT_THROW(TSWFStreamReader("/nonexistent/movie.swf"), SwfError);
}

TEST(Scanning, EntriesFramesAndHeaders) {
  auto movie = EveryTagMovie(false);
  const Bytes bytes = movie->Save();
  TSWFStreamReader reader;
  reader.LoadFromStream(bytes);
  ASSERT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.Version(), 7);
  EXPECT_EQ(reader.FrameCount, 2);
  EXPECT_EQ(reader.MovieRect, (TRect{0, 0, 11000, 8000}));
  EXPECT_EQ(reader.FileLength, bytes.size());
  std::vector<int> percents;
  reader.OnProgress = [&](TBasedSWFStream&, int percent, TSWFProgressStage stage) {
    EXPECT_EQ(stage, spsReadTags);
    percents.push_back(percent);
  };
  reader.ReadTags(true, true);
  ASSERT_EQ(reader.TagList.size(), 19u);
  EXPECT_EQ(percents.size(), 19u);
  EXPECT_EQ(percents.front(), 0);
  const auto& first = reader.GetTagInfo(0);
  EXPECT_EQ(first.TagCode, kTagSetBackgroundColor);
  EXPECT_EQ(first.Position, 0u);
  EXPECT_EQ(first.Frame, 1);
  EXPECT_NE(dynamic_cast<TSWFSetBackgroundColor*>(first.TagObject.get()), nullptr);
  // The first ShowFrame belongs to frame 1, what follows to frame 2.
  EXPECT_EQ(reader.GetTagInfo(13).TagCode, kTagShowFrame);
  EXPECT_EQ(reader.GetTagInfo(13).Frame, 1);
  EXPECT_EQ(reader.GetTagInfo(14).Frame, 2);
  // Tags without a class have no object.
  EXPECT_EQ(reader.GetTagInfo(4).TagCode, kTagDefineShape);
  EXPECT_NE(dynamic_cast<TSWFDefineShape*>(reader.GetTagInfo(4).TagObject.get()), nullptr);
  EXPECT_EQ(reader.GetTagInfo(6).TagCode, 777);
  EXPECT_EQ(reader.GetTagInfo(6).TagObject, nullptr);
  const auto& clip = dynamic_cast<TSWFPlaceObject2&>(*reader.GetTagInfo(11).TagObject);
  EXPECT_EQ(clip.SWFVersion, 7);
  EXPECT_EQ(clip.ClipActions()->GetRecord(0).Events, ClipEventBit(ceLoad) | ClipEventBit(ceEnterFrame));

  // Without objects, the hooks: only DoAction objects are made.
  reader.OnProgress = nullptr;
  reader.OnCreateTagObject = [](TSWFTagInfo& entry, bool& create) { create = entry.TagCode == kTagDoAction; };
  reader.ReadTags(true, false);
  int objects = 0;
  for (const auto& entry : reader.TagList) objects += entry.TagObject != nullptr;
  EXPECT_EQ(objects, 1);
}

// A movie long enough for its tags to be read on several threads reads as in one pass: a broken
// tag among them becomes an error tag, and a DefineFontInfo far from its DefineFont still gets
// the font's glyph count.
TEST(Scanning, ManyTagsReadAsInOnePass) {
  constexpr int kFrames = 5000;
  Bytes movie = Hex("46 57 53 06 00 00 00 00 | 00 | 00 0C 01 00");
  swf_test::Append(movie, Hex("8A 02 | 01 00 | 04 00 06 00 | 10 00 | 10 00"));  // DefineFont, two glyphs
  for (int i = 0; i < kFrames; ++i) swf_test::Append(movie, Hex("40 00"));     // ShowFrame
  swf_test::Append(movie, Hex("81 06 | 06"));                                    // PlaceObject2 cut short
  swf_test::Append(movie, Hex("47 03 | 01 00 | 01 41 | 00 | 41 42"));            // DefineFontInfo
  swf_test::Append(movie, Hex("00 00"));
  platform::StoreU32LE(movie.data() + 4, static_cast<std::uint32_t>(movie.size()));

  TSWFStreamReader reader;
  reader.LoadFromStream(movie);
  reader.ReadTags(true, false);
  ASSERT_EQ(reader.TagList.size(), kFrames + 4u);
  for (int i = 1; i <= kFrames; ++i) {
    const TSWFTagInfo& frame = reader.GetTagInfo(static_cast<std::size_t>(i));
    ASSERT_NE(frame.TagObject, nullptr) << i;
    ASSERT_EQ(frame.TagObject->TagCode, kTagShowFrame) << i;
    ASSERT_EQ(frame.Frame, i) << i;
  }
  EXPECT_EQ(reader.GetTagInfo(kFrames + 1).TagCode, kTagError);
  const auto& info = dynamic_cast<const TSWFDefineFontInfo&>(*reader.GetTagInfo(kFrames + 2).TagObject);
  EXPECT_EQ(info.CodeTable, (std::vector<std::uint16_t>{0x41, 0x42}));
  EXPECT_EQ(reader.GetTagInfo(kFrames + 3).TagCode, kTagEnd);
}

TEST(RoundTrips, EveryFixtureWritesBackItsBytes) {
  struct Fixture {
    const char* name;
    Bytes bytes;
  };
  // Hand-made: a SetBackgroundColor with the long header form for a 3-byte body; a DoAction with
  // WaitForFrame2, a forward If, an unknown action with data; and bytes after the End tag.
  Bytes handMade = Hex("46 57 53 06 00 00 00 00 | 00 | 00 0C 01 00");
  swf_test::Append(handMade, Hex("7F 02 03 00 00 00 | 11 22 33"
                                 "| 0F 03 | 8D 01 00 07 | 9D 02 00 01 00 | 06 | C5 01 00 EE | 00"
                                 "| 40 00 | 00 00 | 41 41"));
  platform::StoreU32LE(handMade.data() + 4, static_cast<std::uint32_t>(handMade.size()));
  const std::vector<Fixture> fixtures = {
      {"every tag, plain", EveryTagMovie(false)->Save()},
      {"every tag, compressed", EveryTagMovie(true)->Save()},
      {"every tag, version 5", EveryTagMovie(false, 5)->Save()},
      {"hand-made", handMade},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    // The parser stops at the End tag, so the stray bytes of the hand-made file do not bother it.
    ExpectSwfparserAccepts(fixture.bytes);
    for (const auto& [objects, parse] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
      TSWFStreamReader reader;
      reader.LoadFromStream(fixture.bytes);
      reader.ReadTags(objects, parse);
      for (const auto& entry : reader.TagList) {
        EXPECT_NE(entry.TagCode, kTagError) << "tag at " << entry.Position;
      }
      reader.BuildBody();
      EXPECT_EQ(ToHex(reader.SaveToBytes()), ToHex(fixture.bytes)) << objects << parse;
      // Building again from the updated entries gives the same body.
      const Bytes body = reader.Body.ToVector();
      reader.BuildBody();
      EXPECT_EQ(reader.Body.ToVector(), body);
    }
  }
}

TEST(RoundTrips, DataViewsStayValidThroughRebuilds) {
  TestMovie movie(6, 100, 100);
  movie.AddRaw(kTagDefineBitsJPEG2, Hex("05 00 | FF D8 01 02 FF D9"));
  movie.ShowFrame();
  const Bytes bytes = movie.Save();
  TSWFStreamReader reader;
  reader.DataViews = true;
  reader.LoadFromStream(bytes);
  reader.ReadTags(true, false);
  ASSERT_FALSE(reader.TagList.empty());
  const auto* jpeg = dynamic_cast<const TSWFDefineBitsJPEG2*>(reader.TagList.front().TagObject.get());
  ASSERT_NE(jpeg, nullptr);
  EXPECT_FALSE(jpeg->OwnsData());  // the picture's bytes stay in the body
  EXPECT_TRUE(jpeg->Data().data() >= reader.Body.Data() && jpeg->Data().data() < reader.Body.Data() + reader.Body.Size());
  // Rebuilding replaces the body; the bytes the tag views stay readable (AddressSanitizer watches).
  reader.BuildBody();
  reader.BuildBody();
  EXPECT_EQ(ToHex(reader.SaveToBytes()), ToHex(bytes));
  EXPECT_EQ(ToHex(Bytes(jpeg->Data().begin(), jpeg->Data().end())), "01 02");  // between the markers
}

TEST(ErrorTags, KeepTheirBytesAndReadingGoesOn) {
  // A DoInitAction of one byte, a Protect of one byte, then a ShowFrame.
  const Bytes body = Hex("C1 0E 05 | 01 06 AA | 40 00 | 00 00");
  Bytes file = Hex("46 57 53 06 00 00 00 00 | 00 | 00 0C 01 00");
  swf_test::Append(file, body);
  platform::StoreU32LE(file.data() + 4, static_cast<std::uint32_t>(file.size()));
  TSWFStreamReader reader;
  reader.LoadFromStream(file);
  reader.ReadTags(true, true);
  ASSERT_EQ(reader.TagList.size(), 4u);
  for (int i : {0, 1}) {
    const auto& entry = reader.GetTagInfo(i);
    EXPECT_EQ(entry.TagCode, kTagError);
    const auto& error = dynamic_cast<const TSWFErrorTag&>(*entry.TagObject);
    EXPECT_EQ(error.SourceTagCode, i == 0 ? kTagDoInitAction : kTagProtect);
    EXPECT_NE(error.ErrorText.find("at offset"), std::string::npos) << error.ErrorText;
  }
  EXPECT_EQ(reader.GetTagInfo(2).TagCode, kTagShowFrame);
  reader.BuildBody();
  EXPECT_EQ(reader.SaveToBytes(), file);
}

TEST(Scanning, TruncatedTagsAndHugeLengths) {
  const auto load = [](const Bytes& body) {
    Bytes file = Hex("46 57 53 06 00 00 00 00 | 00 | 00 0C 01 00");
    swf_test::Append(file, body);
    auto reader = std::make_unique<TSWFStreamReader>();
    reader->LoadFromStream(file);
    reader->ReadTags(true, true);
    return reader;
  };
  {
    // A ShowFrame, then a DoAction announcing 20 bytes with 3 there.
    auto reader = load(Hex("40 00 | 14 03 07 06 00"));
    ASSERT_EQ(reader->TagList.size(), 2u);
    EXPECT_EQ(reader->GetTagInfo(1).BodyLength, 3u);
    EXPECT_NE(reader->GetTagInfo(1).TagObject, nullptr);
  }
  {
    // A long header announcing 2^31 + 5 bytes: cut to the 2 bytes there; the scan stops.
    auto reader = load(Hex("3F 03 05 00 00 80 07 00 | 40 00"));
    ASSERT_EQ(reader->TagList.size(), 1u);
    EXPECT_EQ(reader->GetTagInfo(0).BodyLength, 4u);
    // Raw copying keeps only bytes that exist.
    reader->GetTagInfo(0).TagObject.reset();
    reader->BuildBody();
    EXPECT_EQ(ToHex(reader->Body.Bytes()), "3F 03 05 00 00 80 07 00 40 00");
  }
  {
    // A header cut short ends the scan without an entry.
    auto reader = load(Hex("40 00 | 3F 03 05"));
    EXPECT_EQ(reader->TagList.size(), 1u);
  }
  {
    // What follows the End tag is one entry of its bytes, written back as they were.
    auto reader = load(Hex("40 00 | 00 00 | 40 00 12 34 00 00 FF"));
    ASSERT_EQ(reader->TagList.size(), 3u);
    const TSWFTagInfo& rest = reader->GetTagInfo(2);
    EXPECT_TRUE(rest.TrailingBytes);
    EXPECT_EQ(rest.TagCode, kNoTagCode);
    EXPECT_EQ(rest.BodyLength, 7u);
    EXPECT_EQ(rest.GetFullSize(), 7u);
    EXPECT_EQ(rest.TagObject, nullptr);
    reader->RenumberCharacterIds(1);
    reader->BuildBody();
    EXPECT_EQ(ToHex(reader->Body.Bytes()), "40 00 00 00 40 00 12 34 00 00 FF");
  }
}

// A small compressed file whose body is nothing but zeros: one End tag and the rest in one
// entry, not an entry for each two bytes.
TEST(Scanning, ABodyOfZerosIsOneEndTagAndItsRest) {
  const std::size_t bodyBytes = std::size_t{64} << 20;
  TestMovie movie(6, 10, 10, true);
  movie.Body.Clear();
  movie.Body.WriteZeros(bodyBytes);
  const Bytes file = movie.SaveToBytes();
  EXPECT_LT(file.size(), bodyBytes / 500);
  TSWFStreamReader reader;
  reader.LoadFromStream(file);
  reader.ReadTags(true, true);
  ASSERT_EQ(reader.TagList.size(), 2u);
  EXPECT_EQ(reader.GetTagInfo(0).TagCode, kTagEnd);
  EXPECT_EQ(reader.GetTagInfo(1).BodyLength, bodyBytes - 2);
  EXPECT_LT(reader.TagList.capacity(), 16u);
  reader.BuildBody();
  EXPECT_EQ(reader.Body.Size(), bodyBytes);
}

TEST(Renumbering, DefinedIdsAndTheirReferences) {
  TestMovie movie(6, 10, 10);
  auto& import = movie.Add<TSWFImportAssets>();  // defines 1 and 3 (and 1 again)
  import.URL = "lib.swf";
  import.Assets = {{"a", 1}, {"b", 3}, {"c", 1}};
  auto& place = movie.Add<TSWFPlaceObject2>();
  place.SetCharacterId(3);
  place.Depth = 1;
  auto& other = movie.Add<TSWFPlaceObject>();
  other.SetCharacterId(9);  // not defined here: left alone
  auto& exports = movie.Add<TSWFExportAssets>();
  exports.SetAsset("a", 1);
  auto& init = movie.Add<TSWFDoInitAction>();
  init.SpriteId = 3;
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(4, 20, 20, 0, 0, 0));  // defines 4
  movie.AddRaw(778, Hex("04 00"));  // no class: no object, nothing renumbered
  const Bytes bytes = movie.Save();

  TSWFStreamReader reader;
  reader.LoadFromStream(bytes);
  reader.ReadTags(true, true);
  EXPECT_EQ(reader.RenumberCharacterIds(10), 14);
  EXPECT_EQ(dynamic_cast<TSWFDefineShape&>(*reader.GetTagInfo(5).TagObject).ShapeId, 13);
  const auto& renamed = dynamic_cast<TSWFImportAssets&>(*reader.GetTagInfo(0).TagObject);
  EXPECT_EQ(renamed.Assets[0].CharacterId, 10);
  EXPECT_EQ(renamed.Assets[1].CharacterId, 11);
  EXPECT_EQ(renamed.Assets[2].CharacterId, 12);
  EXPECT_EQ(dynamic_cast<TSWFPlaceObject2&>(*reader.GetTagInfo(1).TagObject).CharacterId(), 11);
  EXPECT_EQ(dynamic_cast<TSWFPlaceObject&>(*reader.GetTagInfo(2).TagObject).CharacterId(), 9);
  EXPECT_EQ(dynamic_cast<TSWFExportAssets&>(*reader.GetTagInfo(3).TagObject).Assets[0].CharacterId, 10);
  EXPECT_EQ(dynamic_cast<TSWFDoInitAction&>(*reader.GetTagInfo(4).TagObject).SpriteId, 11);

  // Ids that would run past 65535 change nothing.
  EXPECT_THROW(reader.RenumberCharacterIds(65534), SwfError);
  EXPECT_EQ(renamed.Assets[0].CharacterId, 10);
  // The hook keeps a tag's own ids: only the shape is renumbered.
  reader.OnRenumberTag = [](TSWFObject& tag, bool& renumber) { renumber = tag.TagCode != kTagImportAssets; };
  EXPECT_EQ(reader.RenumberCharacterIds(100), 101);
  TSWFStreamReader empty;
  EXPECT_EQ(empty.RenumberCharacterIds(7), 7);
}

TEST(Renumbering, ErrorTagsOfDefiningTagsFollow) {
  // An error tag made by the reader for a defining tag keeps its leading id renumbered; the entry
  // is made here the way the reader makes it.
  TSWFStreamReader reader;
  reader.LoadFromStream(TestMovie(6, 10, 10).Save());
  TSWFTagInfo entry;
  entry.TagCode = kTagError;
  entry.TagObject = MakeErrorTag({kTagDefineShape, 4, false}, Hex("05 00 FF FF"), "bad");
  reader.TagList.push_back(std::move(entry));
  TSWFTagInfo place;
  auto placeObject = std::make_unique<TSWFPlaceObject>();
  placeObject->SetCharacterId(5);
  place.TagObject = std::move(placeObject);
  reader.TagList.push_back(std::move(place));
  EXPECT_EQ(reader.RenumberCharacterIds(20), 21);
  reader.BuildBody();
  EXPECT_EQ(ToHex({reader.Body.Data(), 6}), "84 00 14 00 FF FF");
  EXPECT_EQ(dynamic_cast<TSWFPlaceObject&>(*reader.TagList[1].TagObject).CharacterId(), 20);
}

TEST(SavingFiles, ReplacesTheTargetOnlyWhenComplete) {
  testing_support::TempDir dir;
  const auto target = dir / "movie.swf";
  testing_support::WriteString(target, "old movie");
  auto movie = EveryTagMovie(true);
  movie->BuildBody();
  // A failure while writing (here from the progress handler) leaves the old file and no leftovers.
  movie->OnProgress = [](TBasedSWFStream&, int, TSWFProgressStage) { throw SwfError("stopped"); };
  EXPECT_THROW(movie->SaveToFile(target), SwfError);
  EXPECT_EQ(testing_support::ReadString(target), "old movie");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  movie->OnProgress = nullptr;
  movie->SaveToFile(target);
  TSWFStreamReader reader(target);
  EXPECT_TRUE(reader.IsValid());
  EXPECT_TRUE(reader.Compressed());
  EXPECT_EQ(reader.Body.ToVector(), movie->Body.ToVector());
  EXPECT_THROW(movie->SaveToFile(dir / "missing" / "movie.swf"), SwfError);
}

TEST(Building, ProgressOfRebuilding) {
  TSWFStreamReader reader;
  reader.LoadFromStream(EveryTagMovie(false)->Save());
  reader.ReadTags(true, false);
  std::vector<int> percents;
  reader.OnProgress = [&](TBasedSWFStream&, int percent, TSWFProgressStage stage) {
    EXPECT_EQ(stage, spsBuildBody);
    percents.push_back(percent);
  };
  reader.BuildBody();
  ASSERT_EQ(percents.size(), reader.TagList.size());
  EXPECT_EQ(percents.back(), 100);
}

}  // namespace
}  // namespace swf
