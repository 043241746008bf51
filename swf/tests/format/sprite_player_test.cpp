// Movies with sprites, buttons and sounds, played by a real Flash-compatible player (swf-render,
// --strict): a sprite runs its own frames and stops where its script says, buttons show their
// states and colour transform and are reachable from a frame's script, event and streaming
// sounds load without a warning, and video frames made by ffmpeg play. ffprobe and ffmpeg read
// the same stream sound and video back from the movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "swf/action_tags.h"
#include "swf/button_tags.h"
#include "swf/control_tags.h"
#include "swf/flv.h"
#include "swf/mpeg_audio.h"
#include "swf/place_object.h"
#include "swf/sound_tags.h"
#include "swf/sprite_tag.h"
#include "swf/video_tags.h"
#include "swf_checkers.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::TestMovie;

constexpr int kTwips = 20;

// Appends trace(text).
void Trace(TSWFActionList& list, const std::string& text) {
  auto push = std::make_shared<TSWFActionPush>();
  push->AddValue(text);
  list.Add(push);
  list.Add(std::make_shared<TSWFActionTrace>());
}

TSWFPlaceObject2& Place(TSWFPlaceObject2& place, std::uint16_t depth, std::uint16_t id, int x, int y) {
  place.Depth = depth;
  place.SetCharacterId(id);
  place.GetMatrix().SetTranslate(x * kTwips, y * kTwips);
  return place;
}

void AddSquares(TestMovie& movie) {
  const int side = 20 * kTwips;
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(1, side, side, 255, 0, 0));
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(2, side, side, 0, 255, 0));
  movie.AddRaw(kTagDefineShape, swf_test::RectangleShapeBody(3, side, side, 0, 0, 255));
}

// Sprite 10 runs three frames on its own: a red square at (0, 0); the square moved to (40, 0)
// with a green one at (0, 40), and stop(); then (never reached) a blue square. The main timeline
// places it at (20, 20) and stops.
Bytes SpriteMovie() {
  TestMovie movie(6, 120, 100);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0xFF, 0xFF, 0xFF});
  AddSquares(movie);
  auto& sprite = movie.Add<TSWFDefineSprite>();
  sprite.SpriteId = 10;
  sprite.FrameCount = 3;
  Place(sprite.Add<TSWFPlaceObject2>(), 1, 1, 0, 0);
  Trace(sprite.Add<TSWFDoAction>().Actions(), "sprite 1");
  sprite.Add<TSWFShowFrame>();
  auto& move = sprite.Add<TSWFPlaceObject2>();
  move.PlaceFlagMove = true;
  move.Depth = 1;
  move.GetMatrix().SetTranslate(40 * kTwips, 0);
  Place(sprite.Add<TSWFPlaceObject2>(), 2, 2, 0, 40);
  auto& stop = sprite.Add<TSWFDoAction>();
  Trace(stop.Actions(), "sprite 2");
  stop.Actions().Add(std::make_shared<TSWFActionStop>());
  sprite.Add<TSWFShowFrame>();
  sprite.Add<TSWFRemoveObject2>().Depth = 1;
  Place(sprite.Add<TSWFPlaceObject2>(), 3, 3, 0, 0);
  Trace(sprite.Add<TSWFDoAction>().Actions(), "sprite 3");
  sprite.Add<TSWFShowFrame>();

  Place(movie.Add<TSWFPlaceObject2>(), 1, 10, 20, 20).SetName("clip");
  auto& main = movie.Add<TSWFDoAction>();
  Trace(main.Actions(), "main");
  main.Actions().Add(std::make_shared<TSWFActionStop>());
  movie.ShowFrame();
  return movie.Save();
}

// 16-bit mono samples of a short tone at 5.5 kHz.
Bytes ToneSamples(int count) {
  Bytes samples;
  for (int i = 0; i < count; ++i) {
    const auto value = static_cast<std::int16_t>(8000 * std::sin(i * 0.3));
    samples.push_back(static_cast<std::uint8_t>(value));
    samples.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
  }
  return samples;
}

// An event sound of a tone, uncompressed 16-bit mono at 5.5 kHz.
void AddTone(TestMovie& movie, std::uint16_t id, int samples) {
  auto& sound = movie.Add<TSWFDefineSound>();
  sound.SoundId = id;
  sound.SoundFormat = kSoundFormatUncompressedLE;
  sound.SoundSize = 1;
  sound.SoundSampleCount = static_cast<std::uint32_t>(samples);
  sound.SetData(ToneSamples(samples));
}

// Button 5 (DefineButton2): red in its up state, green over and down, with release and key
// conditions and a sound on press. Button 6 (DefineButton): green turned blue by its
// DefineButtonCxform, at (80, 20). The frame's script reads button 5's position.
Bytes ButtonMovie() {
  TestMovie movie(6, 120, 60);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0xFF, 0xFF, 0xFF});
  AddSquares(movie);
  AddTone(movie, 7, 200);

  auto& button = movie.Add<TSWFDefineButton2>();
  button.ButtonId = 5;
  TSWFButtonRecord& up = button.AddRecord(1);
  up.ButtonState = ButtonStateBit(bstUp) | ButtonStateBit(bstHitTest);
  up.Depth = 1;
  TSWFButtonRecord& over = button.AddRecord(2);
  over.ButtonState = ButtonStateBit(bstOver) | ButtonStateBit(bstDown);
  over.Depth = 2;
  Trace(button.AddCondAction(ButtonEventBit(beOverDownToOverUp)), "released");
  Trace(button.AddCondAction(0, 0x41), "key A");
  auto& sounds = movie.Add<TSWFDefineButtonSound>();
  sounds.ButtonId = 5;
  sounds.GetSndOverUpToOverDown().SoundId = 7;

  auto& old = movie.Add<TSWFDefineButton>();
  old.ButtonId = 6;
  TSWFButtonRecord& record = old.AddRecord(2);
  record.ButtonState = ButtonStateBit(bstUp) | ButtonStateBit(bstOver) | ButtonStateBit(bstDown) |
                       ButtonStateBit(bstHitTest);
  record.Depth = 1;
  old.Actions.Add(std::make_shared<TSWFActionPlay>());
  auto& cxform = movie.Add<TSWFDefineButtonCxform>();
  cxform.ButtonId = 6;
  cxform.ButtonColorTransform.SetMultG(0);
  cxform.ButtonColorTransform.SetMultR(256);
  cxform.ButtonColorTransform.SetMultB(256);
  cxform.ButtonColorTransform.SetAddB(255);

  Place(movie.Add<TSWFPlaceObject2>(), 1, 5, 20, 20).SetName("btn");
  Place(movie.Add<TSWFPlaceObject2>(), 2, 6, 80, 20);
  auto& script = movie.Add<TSWFDoAction>().Actions();
  // trace(btn._x)
  auto push = std::make_shared<TSWFActionPush>();
  push->AddValue(std::string("btn"));
  push->AddValue(std::int64_t{0});  // _x
  script.Add(push);
  script.Add(std::make_shared<TSWFActionGetProperty>());
  script.Add(std::make_shared<TSWFActionTrace>());
  script.Add(std::make_shared<TSWFActionStop>());
  movie.ShowFrame();
  return movie.Save();
}

// An event sound started on the first frame and a streaming sound head, both uncompressed.
Bytes SoundMovie() {
  TestMovie movie(6, 40, 40);
  auto& head = movie.Add<TSWFSoundStreamHead2>();
  head.PlaybackSoundRate = 0;
  head.PlaybackSoundSize = 1;
  head.StreamSoundCompression = kSoundFormatUncompressedLE;
  head.StreamSoundSize = 1;
  head.StreamSoundSampleCount = 458;  // 5512 Hz at 12 frames per second
  AddTone(movie, 1, 400);
  auto& start = movie.Add<TSWFStartSound>();
  start.SoundId = 1;
  start.SyncNoMultiple = true;
  start.SetLoopCount(2);
  start.HasEnvelope = true;
  start.SoundEnvelopes = {{0, 0, 0}, {4000, 32768, 32768}};
  auto& block = movie.Add<TSWFSoundStreamBlock>();
  block.SetData(ToneSamples(458));
  Trace(movie.Add<TSWFDoAction>().Actions(), "sounds");
  movie.ShowFrame();
  return movie.Save();
}

// The MP3 frames of a file without tags, each whole.
std::vector<Bytes> Mp3Frames(const Bytes& file) {
  std::vector<Bytes> frames;
  std::size_t at = 0;
  while (file.size() - at >= 4) {
    const std::span<const std::uint8_t, 4> header(file.data() + at, 4);
    if (!IsFrameHeader(header)) break;
    const auto length = static_cast<std::size_t>(MpegFrameLength(DecodeFrameHeader(header)));
    if (length == 0 || length > file.size() - at) break;
    frames.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                        file.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return frames;
}

constexpr int kMediaFrameRate = 12;
constexpr int kMp3SamplesPerFrame = 1152;

// A 32 x 32 red video (Sorenson H.263 from an FLV file) with a streaming MP3 sound (44.1 kHz
// mono), frame by frame: the blocks carry the MP3 frames due by the end of each movie frame.
Bytes MediaMovie(const FlvHolder& flv, const std::vector<Bytes>& mp3) {
  TestMovie movie(6, 40, 40);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0xFF, 0xFF, 0xFF});
  auto& head = movie.Add<TSWFSoundStreamHead2>();
  head.PlaybackSoundRate = 3;
  head.PlaybackSoundSize = 1;
  head.StreamSoundCompression = kSoundFormatMP3;
  head.StreamSoundRate = 3;
  head.StreamSoundSize = 1;
  head.StreamSoundSampleCount = 44100 / kMediaFrameRate;
  auto& video = movie.Add<TSWFDefineVideoStream>();
  video.CharacterID = 1;
  video.NumFrames = flv.VideoCount();
  video.Width = 32;
  video.Height = 32;
  video.CodecID = flv.VideoCodec();
  std::size_t nextMp3 = 0;
  for (std::uint16_t i = 0; i < flv.VideoCount(); ++i) {
    auto& frame = movie.Add<TSWFVideoFrame>();
    frame.StreamID = 1;
    frame.FrameNum = i;
    frame.SetData(flv.ReadTagData(flv.VideoTag(i)));
    auto& place = movie.Add<TSWFPlaceObject2>();
    place.Depth = 1;
    if (i == 0) {
      place.SetCharacterId(1);
    } else {
      place.PlaceFlagMove = true;
    }
    place.SetRatio(i);
    const std::size_t due = std::min<std::size_t>(
        mp3.size(), ((i + 1) * 44100 / kMediaFrameRate + kMp3SamplesPerFrame - 1) / kMp3SamplesPerFrame);
    if (nextMp3 < due) {
      auto& block = movie.Add<TSWFSoundStreamBlock>();
      block.StreamSoundCompression = kSoundFormatMP3;
      block.SampleCount = static_cast<std::uint16_t>((due - nextMp3) * kMp3SamplesPerFrame);
      Bytes data;
      for (; nextMp3 < due; ++nextMp3) data.insert(data.end(), mp3[nextMp3].begin(), mp3[nextMp3].end());
      block.SetData(std::move(data));
    }
    if (i + 1 == flv.VideoCount()) movie.Add<TSWFDoAction>().Actions().Add(std::make_shared<TSWFActionStop>());
    movie.ShowFrame();
  }
  return movie.Save();
}

// "key=value" lines of ffprobe's flat output.
std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  return values;
}

// Red within a codec's rounding.
bool IsRed(const std::string& hex) {
  if (hex.size() != 6) return false;
  const auto channel = [&](int i) { return std::stoi(hex.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16); };
  return channel(0) > 200 && channel(1) < 60 && channel(2) < 60;
}

TEST(SpritePlayer, MoviesPlayAsWritten) {
  testing_support::TempDir dir;
  const auto write = [&](const char* name, const Bytes& bytes) { return swf_test::WriteCheckedMovie(dir / name, bytes); };
  const auto spriteMovie = write("sprite.swf", SpriteMovie());
  const auto buttonMovie = write("button.swf", ButtonMovie());
  const auto soundMovie = write("sound.swf", SoundMovie());

  // Video and stream sound made by ffmpeg, read back by ffprobe and decoded by ffmpeg.
  std::optional<std::filesystem::path> mediaMovie;
  if (testing_support::HasProgram("ffmpeg") && testing_support::HasProgram("ffprobe")) {
    using testing_support::ShellQuote;
    const auto flvFile = dir / "red.flv";
    const auto mp3File = dir / "tone.mp3";
    std::string output;
    // No bit reservoir: a player that falls behind on a busy machine starts the stream at a later
    // block, and frames that lean on earlier ones would then make it warn.
    ASSERT_EQ(testing_support::RunCommand("ffmpeg -v error -y -f lavfi -i color=c=red:s=32x32:r=12:d=0.5 -c:v flv -an "
                                          "-f flv " + ShellQuote(flvFile.string()) +
                                          " && ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:"
                                          "duration=0.6 -ac 1 -c:a libmp3lame -reservoir 0 -b:a 64k -id3v2_version 0 "
                                          "-write_xing 0 "
                                          "-f mp3 " + ShellQuote(mp3File.string()) + " 2>&1",
                                          &output),
              0)
        << output;
    FlvHolder flv;
    flv.LoadFromFile(flvFile);
    ASSERT_EQ(flv.VideoCount(), 6);
    const std::vector<Bytes> mp3 = Mp3Frames(testing_support::ReadBytes(mp3File));
    ASSERT_GE(mp3.size(), 20u);
    mediaMovie = write("media.swf", MediaMovie(flv, mp3));

    output.clear();
    ASSERT_EQ(testing_support::RunCommand("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,"
                                          "channels -of flat " + ShellQuote(mediaMovie->string()) + " 2>&1",
                                          &output),
              0)
        << output;
    const auto values = KeyValues(output);
    std::map<std::string, std::string> streams;
    for (const auto& [key, value] : values) {
      if (key.find("codec_name") != std::string::npos) streams[value] = key.substr(0, key.rfind('.'));
    }
    ASSERT_TRUE(streams.contains("\"flv1\"") && streams.contains("\"mp3\"")) << output;
    EXPECT_EQ(values.at(streams["\"flv1\""] + ".width"), "32") << output;
    EXPECT_EQ(values.at(streams["\"flv1\""] + ".height"), "32") << output;
    EXPECT_EQ(values.at(streams["\"mp3\""] + ".sample_rate"), "\"44100\"") << output;
    EXPECT_EQ(values.at(streams["\"mp3\""] + ".channels"), "1") << output;
    // Every packet decodes, and every MP3 frame the blocks carry arrives: the blocks' MP3 fields
    // are skipped as the format says.
    const auto errors = dir / "decode.err";
    output.clear();
    ASSERT_EQ(testing_support::RunCommand("ffmpeg -v error -i " + ShellQuote(mediaMovie->string()) +
                                          " -map 0:a -f s16le - 2>" + ShellQuote(errors.string()) + " | wc -c",
                                          &output),
              0);
    const std::size_t carried =
        std::min<std::size_t>(mp3.size(), (6 * 44100 / kMediaFrameRate + kMp3SamplesPerFrame - 1) / kMp3SamplesPerFrame);
    EXPECT_EQ(std::stoul(output), carried * kMp3SamplesPerFrame * 2) << output;
    EXPECT_EQ(testing_support::ReadString(errors), "");
  }

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";

  std::vector<swf_test::PlayerRequest> requests = {
      {spriteMovie, 4, {{70, 30}, {30, 70}, {30, 30}, {5, 5}}},
      {buttonMovie, 2, {{30, 30}, {90, 30}, {5, 5}}},
      {soundMovie, 2, {}},
  };
  if (mediaMovie) requests.push_back({*mediaMovie, 6, {{16, 16}, {36, 36}}});
  const auto results = swf_test::PlayMovies(*swfRender, requests);

  // The sprite moved its square and stopped on its second frame; the main timeline ran once.
  const auto& sprite = results[0];
  ASSERT_EQ(sprite.exitCode, 0) << sprite.text;
  EXPECT_EQ(sprite.probes, (std::vector<std::string>{"FF0000", "00FF00", "FFFFFF", "FFFFFF"})) << sprite.text;
  std::vector<std::string> trace = sprite.trace;
  std::sort(trace.begin(), trace.end());
  EXPECT_EQ(trace, (std::vector<std::string>{"main", "sprite 1", "sprite 2"})) << sprite.text;

  // Buttons in their up state; the version 1 button recoloured by its transform.
  const auto& button = results[1];
  ASSERT_EQ(button.exitCode, 0) << button.text;
  EXPECT_EQ(button.probes, (std::vector<std::string>{"FF0000", "0000FF", "FFFFFF"})) << button.text;
  EXPECT_EQ(button.trace, (std::vector<std::string>{"20"})) << button.text;

  const auto& sound = results[2];
  ASSERT_EQ(sound.exitCode, 0) << sound.text;
  EXPECT_TRUE(sound.log.empty()) << sound.text;
  EXPECT_EQ(sound.trace, (std::vector<std::string>{"sounds"})) << sound.text;

  if (mediaMovie) {
    const auto& media = results[3];
    ASSERT_EQ(media.exitCode, 0) << media.text;
    ASSERT_EQ(media.probes.size(), 2u) << media.text;
    EXPECT_TRUE(IsRed(media.probes[0])) << media.text;
    EXPECT_EQ(media.probes[1], "FFFFFF") << media.text;
  }
}

}  // namespace
}  // namespace swf
