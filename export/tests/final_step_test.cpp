// The final step's background music and its failures, as whole jobs meet them: the music as the
// movie carries it (taken out and decoded by mpg123) with its loop count, and a table of what
// breaks the step (music, pictures, projector, EXE target, theme) with its log line and message,
// leaving the previous output as it was and nothing half written beside it.

#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <thread>

#include "bildex/bildex.h"
#include "final_movie.h"
#include "fonts/synthetic_font_source.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/font_reader.h"
#include "swf_timeline.h"
#include "title_pages.h"
#include "job_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "projara/project_for_export.h"
#include "sound_files.h"
#include "swf/control_tags.h"
#include "swf/sound_tags.h"
#include "swf/swf_stream.h"
#include "tessivo/tessivo.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace bildex_test;
using testing_support::ReadString;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// What the final step met: the mixed music (copied, as the job's folder goes with the job) and
// the loop count it wrote.
struct MusicNotes {
  fs::path mixedCopy;
  int loops = -1;
};

// The final step, given the music file to use in place of the mixed one (when set); notes into
// notes, which outlive the job.
class MusicProbe final : public bildex::TFinalMovieStep {
 public:
  MusicProbe(bildex::TOutputSources sources, std::optional<fs::path> music, fs::path keep, MusicNotes& notes)
      : step_(bildex::MakeFinalMovieStep(std::move(sources))), music_(std::move(music)), keep_(std::move(keep)),
        notes_(notes) {}

  bool Build(bildex::TFlash& job) override {
    if (music_) PDSetBackgndMusic(PFEGetProjectData(job.ExportCopy), U16(*music_).c_str());
    const fs::path mixed = platform::ToUtf8(platform::View16(PFEGetBackgndMusic(job.ExportCopy)));
    std::error_code error;
    if (!music_ && fs::is_regular_file(mixed, error)) {
      notes_.mixedCopy = keep_ / ("mixed" + mixed.extension().string());
      fs::copy_file(mixed, notes_.mixedCopy, fs::copy_options::overwrite_existing);
    }
    const bool built = step_->Build(job);
    notes_.loops = job.StartFrames[0];
    return built;
  }

 private:
  std::unique_ptr<bildex::TFinalMovieStep> step_;
  std::optional<fs::path> music_;
  fs::path keep_;
  MusicNotes& notes_;
};

struct Show {
  int exportType = kExportSwf;
  bool bar = false;
  bool music = false;
  std::u16string theme;  // empty: none
};
Show WithBar() {
  Show show;
  show.bar = true;
  return show;
}
Show AsExe() {
  Show show;
  show.exportType = kExportExe;
  return show;
}
Show Themed(std::u16string theme) {
  Show show;
  show.theme = std::move(theme);
  return show;
}
TExportOptions WithWebLink() {
  TExportOptions options{};
  options.AddWebLink = 1;
  return options;
}

// Two photos of 7.5 s at 160 x 120 and 5 fps (so the music is cut at 15 + 15 s), published as
// "show" into folder.
void BuildShow(TestShow& show, const fs::path& folder, const Show& kind) {
  show.SetSettings(160, 120, 5, kind.exportType);
  ExportSettings settings = show.Settings();
  settings.control_flag = kind.bar ? 1 : 0;
  PDSetExportSettings(show.Project(), &settings);
  show.AddPhoto(SolidPhoto("#ff0000", 160, 120), 0, 7.5);
  show.AddPhoto(SolidPhoto("#00ff00", 160, 120), 7.5, 15);
  PDSetExportPath(show.Project(), U16(folder).c_str());
  PDSetExportFileTitleName(show.Project(), u"show");
  if (kind.music) {
    AudioItem music{};
    platform::CopyCut(U16(NarrationMp3(30.0)), music.filename);
    music.length = -1.0;
    music.volume = 100;
    PDAddBkgndMusic(show.Project(), &music);
  }
  if (!kind.theme.empty()) {
    TemplateData data{};
    PDGetTemplateData(show.Project(), &data);
    platform::CopyCut(kind.theme, data.id);
    PDSetTemplateData(show.Project(), &data);
  }
}

// The resource folder of the programs with one file left out, as links.
fs::path ResourcesWithout(const fs::path& folder, const std::string& missing) {
  fs::create_directories(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(platform::ResourceDir())) {
    if (entry.path().filename() != missing) fs::create_symlink(entry.path(), folder / entry.path().filename());
  }
  return folder;
}

// The sound exported as "bksound": its format and data, when the movie has one.
struct ExportedSound {
  std::uint8_t format = 0;
  std::vector<std::uint8_t> data;
};
std::optional<ExportedSound> ExportedMusic(const fs::path& movie) {
  swf::TSWFStreamReader reader(movie);
  reader.ReadTags(true, false);
  std::optional<std::uint16_t> id;
  for (const swf::TSWFTagInfo& entry : reader.TagList) {
    if (const auto* assets = dynamic_cast<const swf::TSWFExportAssets*>(entry.TagObject.get())) {
      for (const swf::TSWFAsset& asset : assets->Assets) {
        if (asset.Name == "bksound") id = asset.CharacterId;
      }
    }
  }
  for (const swf::TSWFTagInfo& entry : reader.TagList) {
    const auto* sound = dynamic_cast<const swf::TSWFDefineSound*>(entry.TagObject.get());
    if (sound && id && sound->SoundId == *id) {
      return ExportedSound{sound->SoundFormat, {sound->Data().begin(), sound->Data().end()}};
    }
  }
  return std::nullopt;
}

class FinalStepTest : public EnglishTextsTest {};

TEST_F(FinalStepTest, TheMusicCoversTheShowAndLoops) {
  const fs::path output = OutputFolder("final_step_music");
  TestShow show;
  Show kind = WithBar();
  kind.music = true;
  BuildShow(show, output, kind);
  bildex::TJobParts parts;
  MusicNotes noted;
  parts.finalMovie = std::make_unique<MusicProbe>(bildex::TOutputSources::Installed(), std::nullopt, output, noted);
  const JobRecord record = RunJob(show.Project(), std::move(parts));
  ASSERT_EQ(record.Terminal(), kFinished) << Describe(record.messages);
  // 30 s of music for 15 + 15 s: Round(1.0) + 100.
  EXPECT_EQ(noted.loops, 101);

  const std::optional<ExportedSound> music = ExportedMusic(output / "show.swf");
  ASSERT_TRUE(music) << "no sound exported as bksound";
  ASSERT_EQ(music->format, swf::kSoundFormatMP3);
  const fs::path taken = output / "bksound.mp3";
  testing_support::WriteBytes(taken, music->data);
  const fs::path decoded = output / "bksound.wav";
  sound_files::DecodeToWav("mpg123", taken, decoded);
  ASSERT_FALSE(noted.mixedCopy.empty());
  const double mixedSeconds = sound_files::Probe(noted.mixedCopy).seconds;
  EXPECT_NEAR(mixedSeconds, 30.0, 0.2);
  EXPECT_NEAR(sound_files::SoxiSeconds(decoded), mixedSeconds, 0.1);
}

struct FailureCase {
  std::string name;
  Show show;
  TExportOptions options{};
  std::string missingResource;         // left out of the resource folder
  bool noProjector = false;            // the projector program is missing
  std::optional<fs::path> music;       // in place of the mixed music
  std::string previous = "show.swf";   // the earlier output that must stay
  bool previousIsFolder = false;       // it is a folder, so nothing can be written there
  Message terminal;
  const char16_t* logId;
  std::function<std::u16string()> detail;  // what follows the log text
};

TEST_F(FinalStepTest, FailuresLeaveThePreviousOutput) {
  const fs::path base = OutputFolder("final_step_failures");
  const fs::path media = base / "media";
  fs::create_directories(media);
  const fs::path noise = media / "noise.mp3";
  testing_support::WriteString(noise, std::string(4000, 'x'));
  // A WAV header of 22050 Hz mono 16-bit announcing no samples.
  const fs::path silent = media / "empty.wav";
  testing_support::WriteString(silent, std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0"
                                                   "\x44\xAC\0\0\x02\0\x10\0data\0\0\0\0", 44));
  const fs::path themes = base / "themes";
  fs::create_directories(themes / "BrokenPage");
  for (const char* file : {"theme.xml", "main.swf", "endtitle.swf"}) {
    fs::copy_file(platform::ResourceDir() / "themes" / "BlueFrame" / file, themes / "BrokenPage" / file,
                  fs::copy_options::overwrite_existing);
  }
  testing_support::WriteString(themes / "BrokenPage" / "prelude.swf", "FWS\x06 not a movie");
  ASSERT_TRUE(SetThemeFolder(U16(themes).c_str()));

  fs::path resources;  // of the case being built
  fs::path projector;
  const std::vector<FailureCase> cases = {
      {"music missing", {}, {}, "", false, media / "gone.mp3", "show.swf", false,
       ExportError(EXPORT_ERR_MUSIC), u"FE_FILENOTFIND", [&] { return U16(media / "gone.mp3"); }},
      {"music without samples", {}, {}, "", false, silent, "show.swf", false,
       ExportError(EXPORT_ERR_MUSIC), u"FE_FILENOTFIND", [&] { return U16(silent); }},
      {"music unreadable", {}, {}, "", false, noise, "show.swf", false,
       ExportError(EXPORT_ERR_MUSIC), u"FE_FILENOTFIND", [&] { return U16(noise); }},
      {"replay picture missing", {}, {}, "replay_o.bmp", false, {}, "show.swf", false,
       ExportError(EXPORT_ERR_OTHER), u"FE_FILENOTFIND", [&] { return U16(resources / "replay_n.bmp"); }},
      {"bar picture missing", WithBar(), {}, "AudioStop.jpg", false, {}, "show.swf", false,
       ExportError(EXPORT_ERR_OTHER), u"FE_FILENOTFIND", [&] { return U16(resources / "AudioStop.jpg"); }},
      {"web-link picture missing", {}, WithWebLink(), "WaterMark_b.bmp", false, {}, "show.swf", false,
       ExportError(EXPORT_ERR_OTHER), u"FE_FILENOTFIND", [&] { return U16(resources / "WaterMark_b.bmp"); }},
      {"projector missing", AsExe(), {}, "", true, {}, "show.exe", false,
       ExportError(EXPORT_ERR_OTHER), u"FE_FILENOTFIND", [&] { return U16(projector); }},
      {"EXE not creatable", AsExe(), {}, "", false, {}, "show.exe", true,
       ExportError(EXPORT_ERR_WRITE_EXE), u"FE_CANNOTWRITEFILE", [&] { return U16(base / "EXE not creatable" / "out" / "show.exe"); }},
      {"theme page broken", Themed(u"BrokenPage"), {}, "", false, {}, "show.swf", false,
       ExportError(EXPORT_ERR_OTHER), u"FE_FILENOTFIND", [&] { return U16(themes / "BrokenPage" / "prelude.swf"); }},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.name);
    const fs::path folder = base / failure.name;
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    resources = ResourcesWithout(folder / "res", failure.missingResource);
    projector = failure.noProjector ? folder / "TavPlayer" : bildex::ProjectorProgram();
    const fs::path out = folder / "out";
    const fs::path previous = out / failure.previous;
    if (failure.previousIsFolder) {
      fs::create_directories(previous);
    } else {
      testing_support::WriteString(previous, "the previous output");
    }
    TestShow show;
    BuildShow(show, out, failure.show);
    bildex::TJobParts parts;
    MusicNotes notes;
    parts.finalMovie =
        std::make_unique<MusicProbe>(bildex::TOutputSources{resources, projector}, failure.music, folder, notes);
    const JobRecord record = RunJob(show.Project(), std::move(parts), failure.options);
    EXPECT_EQ(record.Terminal(), failure.terminal) << Describe(record.messages);

    const std::u16string line = Text(failure.logId) + failure.detail();
    const std::vector<std::u16string> log = JobLogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << platform::ToUtf8(line);

    // The earlier output as it was, and nothing beside it.
    if (failure.previousIsFolder) {
      EXPECT_TRUE(fs::is_directory(previous));
    } else {
      EXPECT_TRUE(ReadString(previous) == "the previous output") << "the previous output was replaced";
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{failure.previous});
  }
  SetThemeFolder(u"");
}

// Where the caption preview placed "FunnyText", in pixels; nullopt when it placed nothing.
std::optional<std::pair<int, int>> PreviewPlacement(const fs::path& file, int width, int height, const char16_t* text,
                                                    const char16_t* fontName, int fontSize) {
  tagFTxtEffect effect{};
  platform::CopyCut(u"Fade", effect.EffectName);
  effect.Text = text;
  effect.FontName = fontName;
  effect.FontSize = fontSize;
  effect.FrameCount = 5;
  effect.Number = 1;
  if (!PreviewFunnyText(U16(file).c_str(), width, height, effect)) return std::nullopt;
  const swf_test::MovieTimelines timelines = swf_test::ReadTimelines(testing_support::ReadBytes(file));
  for (const swf_test::TimelineEvent& event : timelines.main.events) {
    if (event.kind == swf_test::TimelineEvent::Kind::Place && event.name == "FunnyText") {
      return std::pair{event.translateX / 20, event.translateY / 20};
    }
  }
  return std::nullopt;
}

// The caption's extent in twips as the preview measures it.
std::pair<int, int> MeasuredTwips(const char16_t* text, const char* fontName, int fontSize) {
  swf::TFlashMovie movie(0, 0, 6400, 4800, 15, false);
  movie.SetUsePixels(true);
  swf::TFlashFont& font = movie.AddFont();
  font.Name = fontName;
  font.SetSize(fontSize);
  const fonts::TextSize extent = font.GetTextExtentW(text);
  return {extent.Width, extent.Height};
}

TEST_F(FinalStepTest, TheCaptionPreviewIsCentredWhileAJobBuildsFonts) {
  testing_support::TempDir folder;
  {
    // Made-up glyphs of known widths: "hhhhhdd" at 14 pixels is 1012 x 301 twips, 50 x 15
    // pixels: (135, 112) in 320 x 240, 112.5 cut.
    swf::SetFontSource(std::make_shared<fonts::SyntheticFontSource>());
    EXPECT_EQ(MeasuredTwips(u"hhhhhdd", "Synthetic Sans", 14), (std::pair{1012, 301}));
    EXPECT_EQ(PreviewPlacement(folder / "known.swf", 320, 240, u"hhhhhdd", u"Synthetic Sans", 14),
              (std::pair{135, 112}));
    swf::SetFontSource(nullptr);
  }

  // The installed fonts, shared with a job that builds the fonts of its captions meanwhile.
  // "Happy days" in DejaVu Sans advances 12092 of its 2048 units an em, its ascent and descent
  // are 1901 + 483: at 24 pixels 141.7 x 27.9, whole 141 x 27, so (89, 106) with halves cut.
  const std::pair<int, int> expected{89, 106};
  const fs::path output = OutputFolder("final_step_preview");
  TestShow show;
  BuildShow(show, output, {});
  for (int i = 0; i < 2; ++i) {
    BaseElement* photo = show.AddPhoto(SolidPhoto(i == 0 ? "#ff0000" : "#0000ff", 160, 120), 15 + 5 * i, 20 + 5 * i);
    for (int c = 0; c < 5; ++c) {
      TextItem caption{};
      platform::CopyCut(u"Caption \u00e9t\u00e9 " + platform::ToUtf16(std::to_string(c)), caption.text);
      platform::CopyCut(c % 2 ? u"DejaVu Serif" : u"DejaVu Sans", caption.font_name);
      platform::CopyCut(c % 2 ? u"Typewriter" : u"Fly In", caption.effect);
      caption.font_size = 12 + 4 * c;
      caption.font_color = static_cast<std::int32_t>(0xFF000000u);
      IEAddInterestText(photo, &caption);
    }
  }
  std::atomic<bool> jobRunning{true};
  std::vector<std::optional<std::pair<int, int>>> placements;
  std::thread previews([&] {
    for (int i = 0; jobRunning.load() || i < 3; ++i) {
      placements.push_back(
          PreviewPlacement(folder.Path() / ("preview" + std::to_string(i % 2) + ".swf"), 320, 240, u"Happy days", u"DejaVu Sans", 24));
    }
  });
  const JobRecord record = RunJob(show.Project(), KeepingParts(output));
  jobRunning.store(false);
  previews.join();
  EXPECT_EQ(record.Terminal(), kFinished) << Describe(record.messages);
  ASSERT_FALSE(placements.empty());
  for (const auto& placement : placements) EXPECT_EQ(placement, expected);
}

}  // namespace
