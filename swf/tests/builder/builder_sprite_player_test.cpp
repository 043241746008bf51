// Sprites, buttons, embedded movies, masked placements and video played by a real
// Flash-compatible player (swf-render), and the video movie read by ffprobe: each shows its
// pixels where the movie puts it.
#include <gtest/gtest.h>

#include "builder_test_support.h"
#include "sprite_test_files.h"
#include "swf/flash_button.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_video.h"
#include "swf_checkers.h"
#include "test_support.h"

namespace swf {
namespace {

using testing_support::ShellQuote;

// Colours may differ this much per channel: video coding and anti-aliased edges.
constexpr int kTolerance = 24;

struct Probe {
  int x, y;
  std::string color;
  std::string what;
};

std::unique_ptr<TFlashMovie> Stage() {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 200, 150, 12, true);
  movie->GetBackgroundColor().SetRGB({255, 255, 255});
  return movie;
}

TFlashShape& Filled(TFlashShape& shape, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  shape.SetSolidColor(r, g, b, 255);
  return shape;
}

// One movie with every kind of object:
// - a sprite holding a red 30 x 20 rectangle, placed at (10, 10);
// - a sprite made before its green rectangle, placed at (60, 10) (the rectangle moves before it);
// - an advanced button whose blue rectangle shows in the up state (states 11), placed at (110, 10);
// - the embedded test movie as a sprite at (10, 60): its yellow square at (5, 5)-(25, 25), its own
//   sprite's magenta square at (30, 5)-(50, 25) and its button's cyan square at (50, 30)-(60, 40);
// - a cyan 60 x 40 rectangle masked by a circle of radius 10 at its centre, placed at (120, 60).
std::unique_ptr<TFlashMovie> ObjectsMovie(const std::filesystem::path& embedded, std::vector<Probe>& probes) {
  auto movie = Stage();
  TFlashShape& red = Filled(movie->AddRectangle(0, 0, 30, 20), 255, 0, 0);
  movie->PlaceObject(&movie->AddSprite(&red), 1).SetTranslate(10, 10);
  TFlashSprite& early = movie->AddSprite();
  TFlashShape& green = Filled(movie->AddRectangle(0, 0, 30, 20), 0, 255, 0);
  early.PlaceObject(&green, 1);
  movie->PlaceObject(&early, 2).SetTranslate(60, 10);
  TFlashShape& blue = Filled(movie->AddRectangle(0, 0, 30, 20), 0, 0, 255);
  TFlashButton& button = movie->AddButton(false, true);
  button.AddRecord(blue, 11, 1);
  button.GetOnReleaseActions().Stop();
  movie->PlaceObject(&button, 3).SetTranslate(110, 10);
  TFlashExternalMovie& external = movie->AddExternalMovie(embedded, emAsSprite, true);
  movie->PlaceObject(external.Sprite(), 4).SetTranslate(10, 60);
  TFlashShape& cyan = Filled(movie->AddRectangle(0, 0, 60, 40), 0, 255, 255);
  TFlashShape& mask = Filled(movie->AddCircle(30, 20, 10), 0, 0, 0);
  movie->PlaceMasked(&cyan, mask, 5).SetTranslate(120, 60);
  movie->ShowFrame();
  probes = {{25, 20, "FF0000", "red rectangle in a sprite"},
            {45, 20, "FFFFFF", "right of the red sprite"},
            {75, 20, "00FF00", "green rectangle placed after its sprite was made"},
            {125, 20, "0000FF", "button in its up state"},
            {25, 75, "FFFF00", "embedded movie's yellow square"},
            {50, 75, "FF00FF", "embedded movie's sprite"},
            {65, 95, "00FFFF", "embedded movie's button"},
            {40, 100, "FFFFFF", "below the embedded movie's squares"},
            {150, 80, "00FFFF", "masked rectangle inside the mask"},
            {125, 65, "FFFFFF", "masked rectangle outside the mask"}};
  return movie;
}

// A 64 x 48 red video at (20, 20) with MP3 sound, from an FLV file made by ffmpeg.
std::unique_ptr<TFlashMovie> VideoMovie(const std::filesystem::path& flv, std::vector<Probe>& probes) {
  auto movie = Stage();
  TFlashVideo& video = movie->AddVideo(flv);
  EXPECT_EQ(video.GetWidth(), 64);
  EXPECT_EQ(video.GetHeight(), 48);
  TFlashPlaceVideo& placed = movie->PlaceVideo(video, 1);
  EXPECT_TRUE(placed.HasSound);
  placed.SetTranslate(20, 20);
  movie->ShowFrame(6);
  probes = {{50, 40, "FF0000", "video frame"}, {120, 100, "FFFFFF", "beside the video"}};
  return movie;
}

TEST(BuilderSpritePlayer, ObjectsAndVideoShowWhereTheMoviePutsThem) {
  if (!testing_support::HasProgram("ffmpeg") || !testing_support::HasProgram("ffprobe")) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  testing_support::TempDir dir;
  const auto embedded = dir / "embedded.swf";
  testing_support::WriteBytes(embedded, builder_test::MakeEmbeddedMovie());
  const auto flv = dir / "red.flv";
  ASSERT_EQ(testing_support::RunCommand("ffmpeg -v error -f lavfi -i color=c=red:s=64x48:r=12:d=1 -f lavfi -i "
                                        "sine=frequency=440:sample_rate=22050:duration=1 -c:v flv1 -g 12 -c:a "
                                        "libmp3lame -ar 22050 -b:a 32k " +
                                        ShellQuote(flv.string())),
            0);

  std::vector<std::string> names;
  std::vector<std::vector<Probe>> expected(2);
  std::vector<swf_test::PlayerRequest> requests;
  const auto add = [&](const std::string& name, TFlashMovie& movie, const std::vector<Probe>& probes, int frames) {
    const auto path = dir / name;
    testing_support::WriteBytes(path, builder_test::SaveChecked(movie));
    swf_test::PlayerRequest request{path, frames, {}};
    for (const auto& probe : probes) request.probes.emplace_back(probe.x, probe.y);
    requests.push_back(request);
    names.push_back(name);
  };
  const auto objects = ObjectsMovie(embedded, expected[0]);
  add("objects.swf", *objects, expected[0], 1);
  const auto video = VideoMovie(flv, expected[1]);
  add("video.swf", *video, expected[1], 3);

  // ffprobe reads the video stream and its sound from the movie.
  std::string streams;
  ASSERT_EQ(testing_support::RunCommand("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height "
                                        "-of csv=p=0 " +
                                            ShellQuote((dir / "video.swf").string()),
                                        &streams),
            0)
      << streams;
  EXPECT_NE(streams.find("flv1,video,64,48"), std::string::npos) << streams;
  EXPECT_NE(streams.find("mp3,audio"), std::string::npos) << streams;

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";
  const auto results = swf_test::PlayMovies(*swfRender, requests);
  for (std::size_t m = 0; m < names.size(); ++m) {
    SCOPED_TRACE(names[m]);
    const auto& result = results[m];
    ASSERT_EQ(result.exitCode, 0) << result.text;
    ASSERT_EQ(result.probes.size(), expected[m].size()) << result.text;
    for (std::size_t i = 0; i < expected[m].size(); ++i) {
      const Probe& probe = expected[m][i];
      EXPECT_TRUE(swf_test::CloseColors(result.probes[i], probe.color, kTolerance))
          << probe.what << " at (" << probe.x << ", " << probe.y << "): " << result.probes[i] << ", expected "
          << probe.color;
    }
  }
}

}  // namespace
}  // namespace swf
