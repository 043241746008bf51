// The final movie as the whole job writes it: a three-photo show without and with a theme, the
// control bar, replay and loop endings, read back by python3-yaswfp's parser and played in
// swf-render. The movies stay in $TAVRINO_TEST_OUTPUT when it is set.

#include <gtest/gtest.h>

#include "final_movie.h"
#include "job_test_support.h"
#include "platform/text.h"
#include "swf/swf_stream.h"
#include "swf_checkers.h"
#include "swf_timeline.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace bildex_test;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRate = 10;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

struct Variant {
  std::string name;
  std::u16string theme;  // empty: none
  bool bar = false;
  TExportOptions options{};
};

// Red, green and blue photos of 3 s each, cut one after the other.
void BuildShow(TestShow& show, const fs::path& folder, const Variant& variant) {
  show.SetSettings(kWidth, kHeight, kRate);
  ExportSettings settings = show.Settings();
  settings.control_flag = variant.bar ? 1 : 0;
  PDSetExportSettings(show.Project(), &settings);
  show.AddPhoto(SolidPhoto("#ff0000", 480, 360), 0, 3);
  show.AddPhoto(SolidPhoto("#00ff00", 480, 360), 3, 6);
  show.AddPhoto(SolidPhoto("#0000ff", 480, 360), 6, 9);
  PDSetExportPath(show.Project(), U16(folder).c_str());
  PDSetExportFileTitleName(show.Project(), platform::ToUtf16(variant.name).c_str());
  if (!variant.theme.empty()) {
    TemplateData data{};
    PDGetTemplateData(show.Project(), &data);
    platform::CopyCut(variant.theme, data.id);
    PDSetTemplateData(show.Project(), &data);
    PreludeData prelude{};
    PDGetPreludeData(show.Project(), &prelude);
    platform::CopyCut(u"Summer", prelude.title.text);
    PDSetPreludeData(show.Project(), &prelude);
  }
}

bildex::TJobParts RealParts() {
  bildex::TJobParts parts;
  parts.finalMovie = bildex::MakeFinalMovieStep();
  return parts;
}

std::uint16_t FrameCountOf(const fs::path& movie) {
  swf::TSWFStreamReader reader(movie);
  return reader.FrameCount;
}

class FinalMovieTest : public EnglishTextsTest {};

TEST_F(FinalMovieTest, ThreePhotoShowsPlayWithEveryEnding) {
  const fs::path output = OutputFolder("final_movies");
  TExportOptions replay{};
  replay.StopWithReplay = 1;
  TExportOptions loop{};
  loop.LoopToStart = 1;
  const std::vector<Variant> variants = {
      {"plain", u"", false, {}},
      {"bar_replay", u"", true, replay},
      {"bar_loop", u"", true, loop},
      {"theme_replay", u"BlueFrame", true, replay},
      {"wood_loop", u"WarmWood", false, loop},
  };
  std::vector<swf_test::PlayerRequest> requests;
  struct Expectation {
    std::size_t request;
    std::string colour;
    std::string what;
    bool bar;
  };
  std::vector<Expectation> expectations;
  for (const Variant& variant : variants) {
    TestShow show;
    BuildShow(show, output, variant);
    const JobRecord record = RunJob(show.Project(), RealParts(), variant.options);
    ASSERT_EQ(record.Terminal(), kFinished) << variant.name << ": " << Describe(record.messages);
    const fs::path movie = output / (variant.name + ".swf");
    ASSERT_TRUE(fs::exists(movie)) << movie;
    swf_test::ExpectSwfparserAccepts(movie);
    const int frames = FrameCountOf(movie);
    if (variant.theme.empty()) {
      // Frame 1 jumps to frame 2, where the pictures begin: photo k shows from 2 + 30 k.
      const std::pair<int, int> middle{kWidth / 2, kHeight / 3};
      for (const auto& [frame, colour] : std::vector<std::pair<int, std::string>>{{15, "ff0000"}, {45, "00ff00"}, {75, "0000ff"}}) {
        expectations.push_back({requests.size(), colour, variant.name + " frame " + std::to_string(frame), variant.bar});
        requests.push_back({movie, frame, {middle}});
      }
      // Frame 1, the picture movie's 94 frames, the frame after it, the ending.
      EXPECT_EQ(frames, 1 + 94 + 1 + (variant.options.LoopToStart || variant.options.StopWithReplay ? 1 : 0)) << variant.name;
    } else {
      // The page fills the first 9 s; then the photo shows in the theme's hole, framed.
      const int main = 1 + 9 * kRate;
      const std::pair<int, int> hole = variant.theme == u"BlueFrame" ? std::pair{360, 230} : std::pair{320, 210};
      expectations.push_back({requests.size(), "ff0000", variant.name + " first photo", variant.bar});
      requests.push_back({movie, main + 10, {hole, {5, 5}}});
      expectations.push_back({requests.size(), "0000ff", variant.name + " last photo", variant.bar});
      requests.push_back({movie, main + 75, {hole}});
    }
    if (variant.options.StopWithReplay) {
      // The replay button stands centred on the movie's middle line: (112, 120) at 320 x 240.
      const int x = variant.theme.empty() ? (kWidth - 96) / 2 : (720 - 96) / 2;
      const int y = variant.theme.empty() ? kHeight / 2 : 540 / 2;
      expectations.push_back({requests.size(), "285aaa", variant.name + " replay button", variant.bar});
      requests.push_back({movie, frames + 3, {{x + 36, y + 26}}});
    }
  }
  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";
  const auto results = swf_test::PlayMovies(*swfRender, requests);
  for (const Expectation& expected : expectations) {
    const swf_test::PlayerResult& result = results[expected.request];
    ASSERT_TRUE(result.loaded) << expected.what << "\n" << result.text;
    for (const std::string& line : result.log) {
      // Device fonts the player does not have fall back to its own; without the bar the picture
      // movie's scripts find no bar to update.
      const bool expectedWarning = line.starts_with("WARN Unknown device font") ||
                                   (!expected.bar && line.starts_with("WARN SetTarget failed: _root.tavGuide"));
      EXPECT_TRUE(expectedWarning) << expected.what << ": " << line;
    }
    EXPECT_TRUE(swf_test::CloseColors(result.probes.at(0), expected.colour, 40))
        << expected.what << ": " << result.probes.at(0) << "\n" << result.text;
  }
}

}  // namespace
