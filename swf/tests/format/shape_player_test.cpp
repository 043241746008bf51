// Movies of shapes, bitmaps and morph shapes played by a real Flash-compatible player (swf-render):
// every character shows its colours at the expected pixels, also after the movie was read,
// renumbered and written again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "shape_movies.h"
#include "swf/swf_stream.h"
#include "swf_checkers.h"
#include "test_support.h"

namespace swf {
namespace {

using swf_shape_test::Bytes;
using swf_shape_test::ShapeMovie;

// Colours may differ this much per channel: JPEG coding, gradient steps and alpha rounding.
constexpr int kTolerance = 12;

// The movie read with tag objects, its ids renumbered from base, and written again.
ShapeMovie Renumbered(const ShapeMovie& movie, std::uint16_t base) {
  TSWFStreamReader reader;
  reader.LoadFromStream(movie.bytes);
  reader.ReadTags(true, false);
  reader.RenumberCharacterIds(base);
  reader.BuildBody();
  return {reader.SaveToBytes(), movie.probes};
}

TEST(ShapePlayer, CharactersShowTheirColours) {
  const ShapeMovie shapes = swf_shape_test::ShapesMovie();
  const ShapeMovie bitmaps = swf_shape_test::BitmapsMovie();
  const struct {
    const char* name;
    ShapeMovie movie;
  } movies[] = {
      {"shapes.swf", shapes},
      {"bitmaps.swf", bitmaps},
      {"shapes-renumbered.swf", Renumbered(shapes, 300)},
      {"bitmaps-renumbered.swf", Renumbered(bitmaps, 1000)},
  };

  testing_support::TempDir dir;
  std::vector<swf_test::PlayerRequest> requests;
  for (const auto& [name, movie] : movies) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.bytes.data()),
                                                static_cast<std::streamsize>(movie.bytes.size()));
    swf_test::ExpectSwfparserAccepts(path);
    swf_test::PlayerRequest request{path, 1, {}};
    for (const auto& probe : movie.probes) request.probes.emplace_back(probe.x, probe.y);
    requests.push_back(request);
  }

  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";
  const auto results = swf_test::PlayMovies(*swfRender, requests);
  for (std::size_t m = 0; m < std::size(movies); ++m) {
    SCOPED_TRACE(movies[m].name);
    const auto& result = results[m];
    ASSERT_EQ(result.exitCode, 0) << result.text;
    const auto& probes = movies[m].movie.probes;
    ASSERT_EQ(result.probes.size(), probes.size()) << result.text;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      EXPECT_TRUE(swf_test::CloseColors(result.probes[i], probes[i].color, kTolerance))
          << probes[i].what << " at (" << probes[i].x << ", " << probes[i].y << "): " << result.probes[i]
          << ", expected " << probes[i].color;
    }
  }
}

}  // namespace
}  // namespace swf
