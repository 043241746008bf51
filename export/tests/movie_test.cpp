// The picture movie and the caption movie as the job writes them: read back by our reader and by
// python3-yaswfp's parser, played in swf-render, the narration taken out of "dubbing.swf" by
// ffmpeg. The movies stay in $TAVRINO_TEST_OUTPUT when it is set.

#include <gtest/gtest.h>

#include <cmath>

#include "flash_job.h"
#include "job_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "projara/project_for_export.h"
#include "sound_files.h"
#include "swf/flash_external_movie.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/swf_stream.h"
#include "swf/swf_tools.h"
#include "swf/text_tags.h"
#include "swf_checkers.h"
#include "swf_timeline.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace bildex_test;
using swf_test::MovieTimelines;
using swf_test::TimelineEvent;
using testing_support::ReadBytes;
using testing_support::ShellQuote;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// Keeps the movies and puts the picture and caption movies together into "show.swf" as the final
// movie will (the captions in their band at the foot), with empty stand-ins for the control bar's
// buttons that the picture movie's scripts set, to be looked at and played. Notes the job's start
// frames.
class ComposeShow final : public bildex::TFinalMovieStep {
 public:
  ComposeShow(fs::path folder, bildex::StartFrameTable& startFrames) : folder_(std::move(folder)), startFrames_(startFrames) {}

  bool Build(bildex::TFlash& job) override {
    KeepMovies(folder_).Build(job);
    startFrames_ = job.StartFrames;
    swf::TFlashMovie movie(0, 0, swf::ToTwips(job.MovieWidth), swf::ToTwips(job.MovieHeight),
                           static_cast<float>(job.FrameRate), false);
    movie.SetUsePixels(true);
    movie.SetVersion(6);
    movie.GetBackgroundColor().SetRGB({255, 255, 255});
    swf::TFlashSprite* pictures = movie.AddExternalMovie(job.TemporaryPath("TVR_TmpImgF.swf"), swf::emAsSprite, true).Sprite();
    swf::TFlashSprite* captions = movie.AddExternalMovie(job.TemporaryPath("TVR_TmpTextF.swf"), swf::emAsSprite, true).Sprite();
    movie.PlaceObject(pictures, 3);
    movie.PlaceObject(captions, 4).SetTranslate(job.TextArea[0], job.TextArea[1]);
    swf::TFlashSprite& guide = movie.AddSprite();
    int depth = 1;
    for (const char* button : {"bPrior", "bPause"}) {
      swf::TFlashSprite& stand_in = movie.AddSprite();
      stand_in.ShowFrame();
      guide.PlaceObject(&stand_in, static_cast<std::uint16_t>(depth++)).SetName(button);
    }
    guide.ShowFrame();
    movie.PlaceObject(&guide, 5).SetName("tavGuide");
    movie.ShowFrame(pictures->GetFrameCount());
    movie.GetFrameActions().Stop();
    movie.ShowFrame();
    movie.BuildBody();
    movie.SaveToFile(folder_ / "show.swf");
    return true;
  }

 private:
  fs::path folder_;
  bildex::StartFrameTable& startFrames_;
};

TextItem Caption(std::u16string_view text, int x, int y, std::u16string_view effect, std::int32_t color = 0x00FFFFFF) {
  TextItem item{};
  platform::CopyCut(text, item.text);
  platform::CopyCut(u"DejaVu Sans", item.font_name);
  platform::CopyCut(effect, item.effect);
  item.font_color = static_cast<std::int32_t>(0xFF000000u | static_cast<std::uint32_t>(color));  // as read from a file
  item.font_size = 24;
  item.area[0] = x;
  item.area[1] = y;
  return item;
}

void SetDescription(BaseElement* photo, std::u16string_view text) {
  TextItem item{};
  platform::CopyCut(text, item.text);
  IESetDescriptionTextItem(photo, &item);
}

// Three photos at 320 x 240: red with two captions and a description of three lines; green
// faded in and moving from left to right; blue cut in with a narration.
void BuildThreePhotoShow(TestShow& show, int frameRate, const fs::path& narration, double narrationSeconds) {
  show.SetSettings(320, 240, frameRate);
  BaseElement* red = show.AddPhoto(SolidPhoto("#ff0000", 480, 360), 0, 3);
  const TextItem first = Caption(u"Hello", 500, 500, u"Fly In");
  const TextItem second = Caption(u"World", 5000, 500, u"Typewriter", 0x0000FFFF);
  IEAddInterestText(red, &first);
  IEAddInterestText(red, &second);
  SetDescription(red, u"one\r\ntwo\r\nthree");
  BaseElement* green = show.AddPhoto(SolidPhoto("#00ff00", 480, 360), 2, 5);
  show.SetTransition(green, u"Fade", 1.0);
  IESetEffect(green, u"Left to Right", nullptr);
  BaseElement* blue = show.AddPhoto(SolidPhoto("#0000ff", 480, 360), 4, 7);
  AudioItem speech{};
  platform::CopyCut(U16(narration), speech.filename);
  speech.length = narrationSeconds;
  speech.volume = 100;
  IESetDubbing(blue, &speech);
  SetDescription(blue, u"The sea");
}

const TimelineEvent* FindPlacement(const swf_test::Timeline& timeline, const std::string& name) {
  for (const TimelineEvent& event : timeline.events) {
    if (event.kind == TimelineEvent::Kind::Place && event.name == name) return &event;
  }
  return nullptr;
}

// Where the DefineText tags of a movie stand (twips) and how many glyphs they hold, in order.
struct StaticText {
  std::int32_t left = 0, right = 0, top = 0;
  std::size_t glyphs = 0;
};
std::vector<StaticText> StaticTexts(const fs::path& movie) {
  swf::TSWFStreamReader reader(movie);
  reader.ReadTags(true, false);
  std::vector<StaticText> texts;
  for (const swf::TSWFTagInfo& entry : reader.TagList) {
    if (const auto* text = dynamic_cast<const swf::TSWFDefineText*>(entry.TagObject.get())) {
      StaticText found{text->TextBounds.Xmin(), text->TextBounds.Xmax(), text->TextBounds.Ymin(), 0};
      for (const auto& record : text->TextRecords) found.glyphs += record.GlyphEntries.size();
      texts.push_back(found);
    }
  }
  return texts;
}

// The decoded length of the sound ffmpeg takes out of a movie, in seconds.
double ExtractedSeconds(const fs::path& movie) {
  const fs::path sound = fs::path(movie).replace_extension(".extracted.mp3");
  std::string output;
  EXPECT_EQ(testing_support::RunCommand("ffmpeg -v error -y -i " + ShellQuote(movie.string()) + " -vn -c:a copy " +
                                            ShellQuote(sound.string()) + " 2>&1",
                                        &output),
            0)
      << output;
  return sound_files::Probe(sound).seconds;
}

class MovieTest : public EnglishTextsTest {};

TEST_F(MovieTest, ThreePhotoPictureMovie) {
  const double narrationSeconds = 1.5;
  const fs::path narration = NarrationMp3(narrationSeconds);
  const double spoken = sound_files::Probe(narration).seconds;
  for (const int frameRate : {15, 30}) {
    SCOPED_TRACE(std::to_string(frameRate) + " fps");
    TestShow show;
    BuildThreePhotoShow(show, frameRate, narration, narrationSeconds);
    const fs::path output = OutputFolder("three-photos-" + std::to_string(frameRate));
    bildex::StartFrameTable start{};
    bildex::TJobParts parts;
    parts.finalMovie = std::make_unique<ComposeShow>(output, start);
    const JobRecord record = RunJob(show.Project(), std::move(parts));
    ASSERT_EQ(record.Terminal(), kFinished) << Describe(record.messages);

    for (const char* name : {"TVR_TmpImgF.swf", "TVR_TmpTextF.swf", "dubbing.swf", "show.swf"}) {
      swf_test::ExpectSwfparserAccepts(output / name);
    }
    // The photos' start frames: each photo's transition, then its time alone. Red: no transition
    // (one frame), 2 s alone; green: 1 s of transition, 1 s alone; blue: 1 s, then 2 s alone.
    const int transition = frameRate;  // 1 s
    EXPECT_EQ(start[1], 1);
    EXPECT_EQ(start[2] - start[1], 1 + 2 * frameRate);
    EXPECT_EQ(start[3] - start[2], transition + frameRate);
    EXPECT_EQ(start[4] - start[3], transition + 2 * frameRate);

    const MovieTimelines pictures = swf_test::ReadTimelines(ReadBytes(output / "TVR_TmpImgF.swf"));
    EXPECT_EQ(pictures.main.headerFrames, start[4]) << "the photos' frames and the last one";
    // Captions of the red photo (base depth 15) and the narration of the blue one (25), each in
    // the first frame its photo stands alone.
    const struct {
      const char* name;
      int depth;
      int frame;
    } placements[] = {{"FunnyText1", 21, start[1] + 1}, {"FunnyText2", 22, start[1] + 1}, {"Dubbing", 45, start[3] + transition}};
    for (const auto& expected : placements) {
      const TimelineEvent* place = FindPlacement(pictures.main, expected.name);
      ASSERT_NE(place, nullptr) << expected.name;
      EXPECT_EQ(place->depth, expected.depth) << expected.name;
      EXPECT_EQ(place->frame, expected.frame) << expected.name;
    }
    // The control bar hears which photo runs.
    std::string actions;
    for (const std::string& action : swf_test::RunSwfparser(output / "TVR_TmpImgF.swf").Actions()) actions += action + "\n";
    for (const char* text : {"ftSwf", "1/3", "2/3", "3/3"}) EXPECT_NE(actions.find(text), std::string::npos) << text;

    // The narration comes out of its movie at its full length, within one frame.
    EXPECT_NEAR(ExtractedSeconds(output / "dubbing.swf"), spoken, 1.0 / frameRate + 0.01);

    if (frameRate != 15) continue;
    const auto swfRender = swf_test::FindSwfRender();
    if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";
    // Red standing still, green moving, blue cutting in (before its narration starts: the player
    // syncs a stream sound to its audio clock, and a stream it joins late makes its MP3 decoder
    // warn). One copy of the movie per frame: each render writes its picture beside its movie.
    const struct {
      const char* color;
      int frame;
    } photos[] = {{"ff0000", (start[1] + 1 + start[2]) / 2},
                  {"00ff00", (start[2] + transition + start[3]) / 2},
                  {"0000ff", start[3] + transition / 2}};
    std::vector<swf_test::PlayerRequest> requests;
    for (const auto& photo : photos) {
      const fs::path copy = output / ("show-" + std::string(photo.color) + ".swf");
      fs::copy_file(output / "show.swf", copy, fs::copy_options::overwrite_existing);
      requests.push_back({copy, photo.frame, {{160, 100}, {40, 150}}});
    }
    const auto results = swf_test::PlayMovies(*swfRender, requests);
    for (std::size_t i = 0; i < results.size(); ++i) {
      ASSERT_EQ(results[i].exitCode, 0) << results[i].text;
      ASSERT_EQ(results[i].probes.size(), 2u) << results[i].text;
      for (const std::string& probe : results[i].probes) {
        EXPECT_TRUE(swf_test::CloseColors(probe, photos[i].color, 16)) << probe << " at frame " << photos[i].frame;
      }
    }
  }
}

// Counts the description effects and fails the second after it added two frames.
int descriptionCalls = 0;
std::int32_t FailSecondDescription(const char16_t* name, tagTxtEffect effect) {
  if (++descriptionCalls != 2) return DoGlyphra(name, effect);
  effect.Movie->ShowFrame(2);
  return GLYPHRA_FAILED;
}
std::int32_t CountDescriptions(const char16_t* name, tagTxtEffect effect) {
  ++descriptionCalls;
  return DoGlyphra(name, effect);
}

TEST_F(MovieTest, CaptionMovieKeepsInStepWithThePhotos) {
  TestShow show;
  show.SetSettings(320, 240, 15);
  SetDescription(show.AddPhoto(SolidPhoto("#ff0000", 480, 360), 0, 3), u"one\r\ntwo\r\nthree");
  show.AddPhoto(SolidPhoto("#00ff00", 480, 360), 2.5, 5);  // no description
  SetDescription(show.AddPhoto(SolidPhoto("#0000ff", 480, 360), 4.5, 7), u"last");
  // Each photo's whole length in frames: its transition and its time alone, 2.5 s, 2 s and 2.5 s.
  const int segments[] = {38, 30, 38};

  struct Run {
    const char* name;
    std::int32_t (*effect)(const char16_t*, tagTxtEffect);
  };
  std::vector<MovieTimelines> timelines;
  for (const Run& run : {Run{"effects succeed", &CountDescriptions}, Run{"second effect fails", &FailSecondDescription}}) {
    SCOPED_TRACE(run.name);
    descriptionCalls = 0;
    const fs::path output = OutputFolder(std::string("captions-") + (timelines.empty() ? "good" : "failed"));
    bildex::TJobParts parts = KeepingParts(output);
    parts.effects.descriptionEffect = run.effect;
    const JobRecord record = RunJob(show.Project(), std::move(parts));
    ASSERT_EQ(record.Terminal(), kFinished) << Describe(record.messages);
    EXPECT_EQ(descriptionCalls, 3) << "one effect per photo, an empty description included";
    const fs::path movie = output / "TVR_TmpTextF.swf";
    swf_test::ExpectSwfparserAccepts(movie);
    timelines.push_back(swf_test::ReadTimelines(ReadBytes(movie)));
    EXPECT_EQ(timelines.back().main.headerFrames, segments[0] + segments[1] + segments[2] + 1);

    // Three lines of 17 pixels (13 points) in the 65-pixel band: tops at 7, 24 and 41, centred;
    // the empty description is one line holding a blank.
    const std::vector<StaticText> texts = StaticTexts(movie);
    ASSERT_EQ(texts.size(), 5u);
    const int tops[] = {7, 24, 41};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(texts[k].top, swf::ToTwips(tops[k])) << "line " << k + 1;
      EXPECT_NEAR((texts[k].left + texts[k].right) / 2.0, swf::ToTwips(160), swf::kTwipsPerPixel) << "line " << k + 1;
    }
    EXPECT_EQ(texts[3].glyphs, 1u);
    if (timelines.size() == 2) {
      bool logged = false;
      for (const std::u16string& line : JobLogLines()) logged = logged || line == Text(u"FE_EFFECTHASERR") + u"Fade";
      EXPECT_TRUE(logged);
    }
  }
  // The last description begins in the same frame whether or not the one before it failed.
  const auto firstPlacement = [](const MovieTimelines& movie, int depth) {
    for (const TimelineEvent& event : movie.main.events) {
      if (event.kind == TimelineEvent::Kind::Place && event.depth == depth) return static_cast<int>(event.frame);
    }
    return 0;
  };
  EXPECT_EQ(firstPlacement(timelines[0], 25), segments[0] + segments[1] + 1);
  EXPECT_EQ(firstPlacement(timelines[1], 25), segments[0] + segments[1] + 1);
}

// Step 3 on a copy that was not pre-processed, so the narration is still held as bytes: it is
// written into the job's folder; the captions past the tenth are left out, the narration stands
// above them; an unknown motion effect leaves the photo standing and an unknown transition cuts.
TEST_F(MovieTest, NarrationBytesCaptionsAndUnknownEffects) {
  TestShow show;
  show.SetSettings(320, 240, 15);
  BaseElement* first = show.AddPhoto(SolidPhoto("#ff0000", 384, 288), 0, 3);
  for (int k = 0; k < 11; ++k) {
    const TextItem caption = Caption(u"C" + platform::ToUtf16(std::to_string(k + 1)), 500, 500 + 700 * k, u"");
    IEAddInterestText(first, &caption);
  }
  const std::vector<std::uint8_t> recording = ReadBytes(NarrationMp3(1.0));
  AudioItem speech{};
  speech.data = recording.data();
  speech.data_size = static_cast<std::int32_t>(recording.size());
  speech.length = -1.0;
  IESetDubbing(first, &speech);
  IESetEffect(first, u"Spin", nullptr);
  BaseElement* second = show.AddPhoto(SolidPhoto("#0000ff", 384, 288), 2, 5);
  TransParam unknown{};
  platform::CopyCut(u"Twirl", unknown.strTransID);
  unknown.duration = 1.0;
  PDSetElementTransParam(show.Project(), second, &unknown);

  MessageRecorder recorder;
  bildex::JobControl control(recorder.Window());
  bildex::TJobParts parts;
  bildex::TFlash job(control, parts);
  ASSERT_TRUE(job.Init(show.Project(), {}));
  ASSERT_TRUE(job.ReadSettings() && job.ReadLayers());
  job.MakeExportFolder();
  ASSERT_TRUE(job.ReadTemplate() && job.CheckSizes() && job.PlanTimings());
  job.FillPhotoTable();
  EXPECT_TRUE(job.Photos[0].MotionEffect.empty()) << "an unknown motion effect is dropped";
  ASSERT_TRUE(job.BuildImageMovie());
  job.WaitForTemporaryMovies();
  EXPECT_TRUE(fs::exists(job.TemporaryPath("narration1.mp3")));
  const fs::path output = OutputFolder("narration-bytes");
  fs::copy_file(job.TemporaryPath("TVR_TmpImgF.swf"), output / "TVR_TmpImgF.swf", fs::copy_options::overwrite_existing);
  const auto startFrames = job.StartFrames;
  job.Cleanup();
  EXPECT_FALSE(fs::exists(job.JobFolder));

  swf_test::ExpectSwfparserAccepts(output / "TVR_TmpImgF.swf");
  const MovieTimelines movie = swf_test::ReadTimelines(ReadBytes(output / "TVR_TmpImgF.swf"));
  EXPECT_EQ(movie.main.headerFrames, startFrames[3]) << "the start frames hold";
  for (int k = 1; k <= 10; ++k) {
    const TimelineEvent* caption = FindPlacement(movie.main, "FunnyText" + std::to_string(k));
    ASSERT_NE(caption, nullptr) << k;
    EXPECT_EQ(caption->depth, 15 + 5 + k);
  }
  EXPECT_EQ(FindPlacement(movie.main, "FunnyText11"), nullptr);
  const TimelineEvent* narration = FindPlacement(movie.main, "Dubbing");
  ASSERT_NE(narration, nullptr);
  EXPECT_EQ(narration->depth, 35);
  // The first photo stands still at D + 1, scaled to the area; the second cuts in at its D.
  const auto standing = movie.main.DisplayAfter(static_cast<std::uint16_t>(startFrames[2] - 1));
  ASSERT_TRUE(standing.count(16));
  EXPECT_NEAR(standing.at(16).scaleX, 1 / 1.2, 1e-3);
  const auto cut = movie.main.DisplayAfter(static_cast<std::uint16_t>(startFrames[2]));
  EXPECT_TRUE(cut.count(20));
  std::vector<std::u16string> expected = {Text(u"FE_UNKNOWNEFFECT") + u"Spin", Text(u"FE_UNKNOWNEFFECT") + u"Twirl"};
  const std::vector<std::u16string> lines = JobLogLines();
  for (const std::u16string& line : expected) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << platform::ToUtf8(line);
  bool captionsLine = false;
  for (const std::u16string& line : lines) captionsLine = captionsLine || line.starts_with(Text(u"FE_TOOMANYCAPTIONS"));
  EXPECT_TRUE(captionsLine);
}

}  // namespace
