// The export copy: copying, the picture and music stages through PFEPreProcess, their progress
// and failure reports, the stop from another thread and the temporary files left behind.
// Pictures are made by ImageMagick and sounds by sox at run time; the results are checked with
// identify, compare, ffmpeg and sox.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "image_test_support.h"
#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "project_for_export.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"
#include "sonerra/sonerra.h"
#include "sound_files.h"
#include "test_project.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using image_testing::Identify;
using image_testing::SharedPicture;
using projara_test::MakeAudioItem;
using projara_test::MakeFilter;
using projara_test::U16;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteString;

using Calls = std::vector<std::pair<int, int>>;

// Records PFECallback calls and the thread they came on; react runs inside a call.
struct Recorder {
  Calls calls;
  std::thread::id expectedThread = std::this_thread::get_id();
  int callsOffThread = 0;
  std::function<void(int kind, int value)> react;

  static void Callback(void* userData, std::int32_t kind, std::int32_t value, std::int32_t reserved) {
    auto& self = *static_cast<Recorder*>(userData);
    EXPECT_EQ(reserved, 0);
    if (std::this_thread::get_id() != self.expectedThread) ++self.callsOffThread;
    self.calls.emplace_back(kind, value);
    if (self.react) self.react(kind, value);
  }
  std::vector<int> Values(int kind) const {
    std::vector<int> values;
    for (const auto& [k, v] : calls) {
      if (k == kind) values.push_back(v);
    }
    return values;
  }
  int Failures() const { return static_cast<int>(Values(PFECB_FAILED).size()); }
};

std::u16string Text(const char16_t* key) { return MLGetText(key) ? MLGetText(key) : u""; }

// The file names in a folder.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

const std::set<std::string> kSnapshots{"~~~Export.tvp", "~~~ExportSrc.tvp"};

class ExportCopyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(MLInit(u"Language"), 1);
    ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
  }

  ExportCopyTest() {
    // Each test gets its own private temporary folder, so what is left there can be counted.
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    log = LogFileCreate(U16(dir / "ExportError.log").c_str(), 0, 1, 0);
    PFESetCallbackHandle(pfe, &Recorder::Callback, &recorder);
  }
  ~ExportCopyTest() override {
    PFEDestroy(pfe);
    PFDestroy(file);
    LogFileDestroy(log);
  }

  ProjectData* Source() const { return PFGetProjectData(file); }
  ProjectData* Copy() const { return PFEGetProjectData(pfe); }
  static fs::path Private() { return platform::PrivateTempDir(); }

  BaseElement* AddPhoto(const fs::path& path, std::vector<FilterParam> filters = {}, std::int32_t layer = 0) {
    BaseElement* photo = PDInsertElement(Source(), layer, 0, nullptr);
    IESetFileName(photo, U16(path).c_str());
    for (const FilterParam& filter : filters) IEAddFilter(photo, &filter);
    return photo;
  }
  void AddMusic(const fs::path& path, double length, double offset = 0.0, std::int32_t volume = 100) {
    AudioItem item = MakeAudioItem(U16(path));
    item.length = length;
    item.offset = offset;
    item.volume = volume;
    PDAddBkgndMusic(Source(), &item);
  }

  // Copies the edited project and pre-processes the copy.
  std::int32_t PreProcess(int width, int height, double musicSeconds = -1.0) {
    EXPECT_EQ(PFELoadFromObject(pfe, Source()), 1);
    return PFEPreProcess(pfe, width, height, musicSeconds, log, 0);
  }

  // The path of a photo of the copy after pre-processing.
  fs::path CopiedPhoto(std::int32_t layer, std::int32_t index) const {
    return platform::ToUtf8(IEGetFileName(PFEGetElement(pfe, layer, index)));
  }

  // The job log's lines without their time stamps; closes the log.
  std::vector<std::u16string> JobLog() {
    LogFileDestroy(log);
    log = nullptr;
    std::vector<std::u16string> lines;
    char16_t* buffer = ReadLogFileBuffer(U16(dir / "ExportError.log").c_str());
    if (!buffer) return lines;
    std::u16string_view text(buffer);
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find(u"\r\n", start);
      if (end == std::u16string_view::npos) end = text.size();
      std::u16string_view line = text.substr(start, end - start);
      // "#date time#  text"
      const std::size_t stamp = line.find(u"#  ", 1);
      lines.emplace_back(stamp == std::u16string_view::npos ? line : line.substr(stamp + 3));
      start = end + 2;
    }
    ReleaseLogFileBuffer(buffer);
    return lines;
  }

  TempDir tmp;  // $TMPDIR of the test; the private temporary folder lies inside
  TempDir dir;  // pictures, sounds and the job log
  ProjectFile* file = PFCreate();
  ProjectForExport* pfe = PFECreate();
  LogFile* log = nullptr;
  Recorder recorder;
};

// ---- The picture stage.

TEST_F(ExportCopyTest, PhotosAreShrunkFilteredAndSavedAsBaselineJpegs) {
  const fs::path landscape = SharedPicture(1600, 1200, "-quality 92", "", "landscape.jpg");
  const fs::path portrait = SharedPicture(1200, 1600, "-quality 92", "", "portrait.jpg");
  const fs::path small = SharedPicture(320, 240, "-quality 92", "", "small.jpg");
  FilterParam crop = MakeFilter(u"cutrect", 0);  // the top left quarter
  crop.p3 = 5000;
  crop.p4 = 5000;
  const struct {
    fs::path source;
    std::vector<FilterParam> filters;
    const char* expected;  // identify's "%w %h %[interlace]" of the JPEG
  } cases[] = {
      {landscape, {}, "640 480 None"},
      {portrait, {}, "360 480 None"},
      {small, {}, "320 240 None"},  // never enlarged
      {landscape, {MakeFilter(u"rotate", 90)}, "360 480 None"},
      {landscape, {crop}, "320 240 None"},
      {landscape, {MakeFilter(u"negative", 0), MakeFilter(u"rotate", 180)}, "640 480 None"},
  };
  for (const auto& c : cases) AddPhoto(c.source, c.filters);
  PDInsertElement(Source(), 1, 1, nullptr);  // a text on a second layer

  ASSERT_EQ(PreProcess(640, 480), 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const fs::path output = CopiedPhoto(0, static_cast<std::int32_t>(i));
    EXPECT_EQ(output.parent_path(), Private());
    EXPECT_TRUE(output.filename().string().starts_with("~~~"));
    EXPECT_TRUE(output.filename().string().ends_with("~~~" + cases[i].source.stem().string() + ".jpg"));
    EXPECT_EQ(Identify(output), cases[i].expected);
  }
  // The filters ran in order on the shrunk picture: as ImageMagick does the same.
  const fs::path reference = dir / "reference.png";
  ASSERT_TRUE(image_testing::Convert(ShellQuote(landscape.string()) + " -resize 640x480 -negate -rotate 180 " +
                                     ShellQuote(reference.string())));
  EXPECT_LT(image_testing::CompareRmse(CopiedPhoto(0, 5), reference), 0.02);
  // The edited project still names the user's photos.
  EXPECT_EQ(platform::ToUtf8(IEGetFileName(PDGetElement(Source(), 0, 0))), landscape.string());

  // Progress after each element, by the share of (layer + 1) * (index + 1) in count * layers;
  // all on the calling thread.
  EXPECT_EQ(recorder.calls, (Calls{{1, 8}, {1, 16}, {1, 25}, {1, 33}, {1, 41}, {1, 50}, {1, 100}}));
  EXPECT_EQ(recorder.callsOffThread, 0);
  EXPECT_TRUE(JobLog().empty());
}

TEST_F(ExportCopyTest, OneLayerOfFourPhotosReportsQuarters) {
  for (int i = 0; i < 4; ++i) AddPhoto(SharedPicture(320, 240, "-quality 92", "", "small.jpg"));
  ASSERT_EQ(PreProcess(640, 480), 1);
  EXPECT_EQ(recorder.Values(PFECB_IMAGE_PROGRESS), (std::vector<int>{25, 50, 75, 100}));
}

TEST_F(ExportCopyTest, TransparentPartsLieOnTheSlideBackground) {
  const fs::path clear = dir / "clear.png";
  ASSERT_TRUE(image_testing::Convert("-size 64x48 xc:none " + ShellQuote(clear.string())));
  ExportSettings settings = *PDGetExportSettings(Source());
  settings.background_color = static_cast<std::int32_t>(0xFF0000FFu);  // red, with the top byte a file gives
  PDSetExportSettings(Source(), &settings);
  AddPhoto(clear);
  ASSERT_EQ(PreProcess(640, 480), 1);
  const image_testing::Rgb pixels = image_testing::ImageMagickPixels(CopiedPhoto(0, 0));
  ASSERT_EQ(pixels.width, 64);
  EXPECT_GT(pixels.pixels[0], 240);
  EXPECT_LT(pixels.pixels[1], 16);
  EXPECT_LT(pixels.pixels[2], 16);
}

// Missing photos are all logged before anything is converted.
TEST_F(ExportCopyTest, MissingPhotosAreAllLoggedAndNothingIsConverted) {
  const fs::path good = SharedPicture(320, 240, "-quality 92", "", "small.jpg");
  AddPhoto(dir / "gone1.jpg");
  AddPhoto(good);
  AddPhoto(dir / "gone2.jpg");
  ASSERT_EQ(PreProcess(640, 480), 0);
  EXPECT_EQ(recorder.calls, (Calls{{PFECB_FAILED, PFECB_IMAGE_FAILED}}));
  EXPECT_EQ(CopiedPhoto(0, 1), good);
  EXPECT_EQ(JobLog(), (std::vector<std::u16string>{Text(u"PFE_IMAGENOTEXIST") + u" " + U16(dir / "gone1.jpg"),
                                                   Text(u"PFE_IMAGENOTEXIST") + u" " + U16(dir / "gone2.jpg")}));
}

// A damaged picture fails the stage with its log line, whether it fails to load or only when
// its pixels are decoded; the photos after it are not converted.
TEST_F(ExportCopyTest, DamagedPicturesFailTheStage) {
  const auto jpeg = testing_support::ReadBytes(SharedPicture(1600, 1200, "-quality 92", "", "landscape.jpg"));
  const auto png = testing_support::ReadBytes(SharedPicture(320, 240, "", "", "small.png"));
  const struct {
    const char* name;
    std::string bytes;
    const char16_t* cause;  // in the log line, as the decoder says it
  } cases[] = {
      {"half.jpg", std::string(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)),
       u"JPEG: Premature end of JPEG file"},
      {"header-only.jpg", std::string(jpeg.begin(), jpeg.begin() + 600), u"JPEG: Premature end of JPEG file"},
      {"half.png", std::string(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)),
       u"PNG: the file is truncated"},
      {"text.jpg", "not a picture at all", u"not a BMP, DIB, JPEG, PNG or TIFF file"},
      {"empty.bmp", "", u"not a BMP, DIB, JPEG, PNG or TIFF file"},
      // "BM", file size 54, reserved, pixels at 54; an info header of 40 bytes declaring 65535 x
      // 65535 pixels, 1 plane, 24 bits, cut off after those fields.
      {"huge.bmp", std::string("BM" "\x36\0\0\0" "\0\0\0\0" "\x36\0\0\0" "\x28\0\0\0" "\xff\xff\0\0" "\xff\xff\0\0"
                               "\x01\0" "\x18\0",
                               30),
       u"BMP: unexpected end of data"},
  };
  const fs::path good = SharedPicture(320, 240, "-quality 92", "", "small.jpg");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PDDeleteAllElements(Source());
    recorder.calls.clear();
    WriteString(dir / c.name, c.bytes);
    AddPhoto(good);
    AddPhoto(dir / c.name);
    AddPhoto(good);
    EXPECT_EQ(PreProcess(640, 480), 0);
    EXPECT_EQ(recorder.calls, (Calls{{1, 33}, {1, 66}, {PFECB_FAILED, PFECB_IMAGE_FAILED}}));
    EXPECT_EQ(CopiedPhoto(0, 1), dir / c.name);
    EXPECT_EQ(CopiedPhoto(0, 2), good);
  }
  const std::vector<std::u16string> lines = JobLog();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string start = Text(u"PFE_IMAGEERROR") + u" " + U16(dir / cases[i].name) + u" (" + cases[i].cause;
    EXPECT_TRUE(lines[i].starts_with(start)) << platform::ToUtf8(lines[i]);
    EXPECT_TRUE(lines[i].ends_with(u")"));
  }
}

TEST_F(ExportCopyTest, APictureSizeBelowOnePixelDoesNothingButTheSnapshot) {
  AddPhoto(SharedPicture(320, 240, "-quality 92", "", "small.jpg"));
  PDSetTitle(Source(), u"Snapshot check");
  for (const auto& [width, height] : {std::pair{0, 480}, {640, 0}, {-1, -1}}) {
    EXPECT_EQ(PreProcess(width, height), 0);
  }
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(Listing(Private()), kSnapshots);
  // The snapshot is a project file of the copy.
  ProjectForExport* reread = PFECreate();
  ASSERT_EQ(PFELoadFromFile(reread, U16(Private() / "~~~Export.tvp").c_str()), 1);
  EXPECT_EQ(std::u16string(PFEGetTitle(reread)), u"Snapshot check");
  EXPECT_EQ(PFEGetElementCount(reread, 0), 1);
  PFEDestroy(reread);
}

// ---- Narrations, temporary files and the stop.

TEST_F(ExportCopyTest, NarrationBytesGoToATemporaryMp3AndPicturesGoFirst) {
  const std::uint8_t bytes[] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB};
  BaseElement* photo = AddPhoto(SharedPicture(320, 240, "-quality 92", "", "small.jpg"));
  AudioItem narration = MakeAudioItem(u"");
  narration.data = bytes;
  narration.data_size = sizeof bytes;
  narration.volume = 70;
  IESetDubbing(photo, &narration);
  ASSERT_EQ(PreProcess(640, 480), 1);

  AudioItem copied{};
  ASSERT_EQ(IEGetDubbing(PFEGetElement(pfe, 0, 0), &copied), 1);
  EXPECT_EQ(copied.data, nullptr);
  EXPECT_EQ(copied.volume, 70);
  const fs::path mp3 = platform::ToUtf8(copied.filename);
  EXPECT_EQ(mp3.parent_path(), Private());
  EXPECT_EQ(testing_support::ReadString(mp3), std::string(std::begin(bytes), std::end(bytes)));
  // The edited project keeps its bytes.
  AudioItem source{};
  ASSERT_EQ(IEGetDubbing(photo, &source), 1);
  EXPECT_EQ(source.data_size, static_cast<std::int32_t>(sizeof bytes));

  // Once the pictures are read, they go; the narration stays until the copy is destroyed.
  const fs::path picture = platform::ToUtf8(IEGetFileName(PFEGetElement(pfe, 0, 0)));
  ASSERT_TRUE(fs::exists(picture));
  PFEDeletePictureFiles(pfe);
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_TRUE(fs::exists(mp3));

  PFEDestroy(pfe);
  pfe = nullptr;
  EXPECT_EQ(Listing(Private()), kSnapshots);
}

// A stop from another thread while photos are being converted: PFEPreProcess returns 0 without
// a failure report, and after PFEDestroy only the two snapshots are left.
TEST_F(ExportCopyTest, AStopFromAnotherThreadEndsThePictureStage) {
  PFEStopProcess(pfe);  // nothing runs: returns at once
  const std::uint8_t bytes[] = {1, 2, 3};
  AudioItem narration = MakeAudioItem(u"");
  narration.data = bytes;
  narration.data_size = sizeof bytes;
  for (int i = 0; i < 6; ++i) IESetDubbing(AddPhoto(SharedPicture(1600, 1200, "-quality 92", "", "landscape.jpg")), &narration);

  std::jthread stopper;
  recorder.react = [&](int kind, int) {
    if (kind != PFECB_IMAGE_PROGRESS || stopper.joinable()) return;
    stopper = std::jthread([&] { PFEStopProcess(pfe); });
    while (!pfe->StopRequested()) std::this_thread::yield();
  };
  EXPECT_EQ(PreProcess(640, 480), 0);
  EXPECT_FALSE(pfe->Busy());
  stopper.join();
  EXPECT_EQ(recorder.calls, (Calls{{PFECB_IMAGE_PROGRESS, 16}}));
  EXPECT_TRUE(JobLog().empty());

  // A stop asked for before a run is not kept.
  recorder.calls.clear();
  recorder.react = nullptr;
  EXPECT_EQ(PreProcess(640, 480), 1);
  EXPECT_EQ(recorder.Values(PFECB_IMAGE_PROGRESS).size(), 6u);

  PFEDestroy(pfe);
  pfe = nullptr;
  EXPECT_EQ(Listing(Private()), kSnapshots);
}

// ---- The music stage.

class ExportMusicTest : public ExportCopyTest {
 protected:
  // A mono tone of seconds at amplitude, made once per test.
  fs::path Tone(const std::string& name, double seconds, double amplitude = 0.5) {
    const fs::path path = dir / name;
    const fs::path wav = path.extension() == ".mp3" ? dir / (name + ".wav") : path;
    sound_files::MakeToneWav(wav, 44100, 1, seconds, amplitude);
    if (wav != path) sound_files::MakeMp3(wav, path, 44100);
    return path;
  }
};

TEST_F(ExportMusicTest, TheMusicListIsMixedToTheLengthOfTheShow) {
  const fs::path loud = Tone("loud.wav", 10);
  const fs::path song = Tone("song.mp3", 20);
  AddMusic(loud, 10);
  AddMusic(song, -1, 0, 50);  // its own length, at half the volume
  ASSERT_EQ(PreProcess(640, 480, 15.0), 1);

  const fs::path mixed = platform::ToUtf8(PFEGetBackgndMusic(pfe));
  EXPECT_EQ(mixed.parent_path(), Private());
  EXPECT_TRUE(mixed.filename().string().ends_with("~~~bkmusic.mp3"));
  // 10 s of the WAV and the first 5 s of the MP3, within one MP3 frame.
  const sound_files::StreamInfo info = sound_files::Probe(mixed);
  EXPECT_NEAR(info.seconds, 15.0, 1152.0 / 44100);
  const fs::path decoded = dir / "mixed.wav";
  sound_files::DecodeToWav("mpg123", mixed, decoded);
  const double first = sound_files::Rms(decoded, 1, 8);
  const double second = sound_files::Rms(decoded, 11, 3);
  EXPECT_NEAR(second / first, 0.5, 0.05);

  // The encoder's percent scaled to 0..96, rising, on the calling thread.
  const std::vector<int> progress = recorder.Values(PFECB_AUDIO_PROGRESS);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 96);
  EXPECT_EQ(recorder.Failures(), 0);
  EXPECT_EQ(recorder.callsOffThread, 0);

  // The encoder's callback ended with the stage: a later mix reports nothing here, also once
  // the copy is gone.
  const std::size_t callsBefore = recorder.calls.size();
  AudioMixItem item{};
  std::copy_n(U16(loud).c_str(), U16(loud).size(), item.path);
  item.length = 500;
  item.volume = 100;
  const AudioMixItem* items[] = {&item};
  EXPECT_EQ(MixAudioToMp3File(items, 1, U16(dir / "later.mp3").c_str(), 0, 0, 0), MIX_OK);
  EXPECT_EQ(recorder.calls.size(), callsBefore);
  PFEDestroy(pfe);
  pfe = nullptr;
  EXPECT_EQ(MixAudioToMp3File(items, 1, U16(dir / "later.mp3").c_str(), 0, 0, 0), MIX_OK);
  EXPECT_EQ(Listing(Private()), kSnapshots);
}

TEST_F(ExportMusicTest, ALeadGapPastTheEndLeavesOnlySilence) {
  const fs::path tone = Tone("tone.wav", 10);
  AddMusic(tone, 10);
  AddMusic(tone, 10, 8.0);
  ASSERT_EQ(PreProcess(640, 480, 15.0), 1);
  const fs::path decoded = dir / "mixed.wav";
  sound_files::DecodeToWav("mpg123", platform::ToUtf8(PFEGetBackgndMusic(pfe)), decoded);
  EXPECT_NEAR(sound_files::SoxiSeconds(decoded), 15.0, 0.03);
  EXPECT_GT(sound_files::Rms(decoded, 1, 8), 0.2);
  EXPECT_LT(sound_files::Rms(decoded, 10.5, 4), 0.001);
}

// Unreadable files are each logged (the path put in the text as it stands, format characters
// and all), the mixer is not called, and the stage fails.
TEST_F(ExportMusicTest, UnreadableMusicFilesAreLoggedAndTheMixerIsNotCalled) {
  const fs::path good = Tone("good.mp3", 3);
  const auto mp3 = testing_support::ReadBytes(good);
  const fs::path cut = dir / "cut%s%n%d.mp3";
  WriteString(cut, std::string(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 2)));
  const fs::path noise = dir / "noise.wav";
  WriteString(noise, std::string("RIFF" "\x10\0\0\0" "WAVE" "junk", 16));  // a RIFF WAVE with no chunk
  AddMusic(cut, -1);
  AddMusic(good, 1);
  AddMusic(noise, 1);
  PDSetBackgndMusic(Source(), u"/music/before.mp3");
  ASSERT_EQ(PreProcess(640, 480, 15.0), 0);
  EXPECT_EQ(recorder.calls, (Calls{{PFECB_FAILED, PFECB_AUDIO_FAILED}}));
  EXPECT_EQ(std::u16string(PFEGetBackgndMusic(pfe)), u"/music/before.mp3");
  const std::u16string text = Text(u"PFE_LOAD_AUDIO_ERROR");
  ASSERT_NE(text.find(u"%s"), std::u16string::npos);
  const auto expected = [&](const fs::path& path) {
    return text.substr(0, text.find(u"%s")) + U16(path) + text.substr(text.find(u"%s") + 2);
  };
  EXPECT_EQ(JobLog(), (std::vector<std::u16string>{expected(cut), expected(noise)}));
  EXPECT_EQ(Listing(Private()), kSnapshots);
}

TEST_F(ExportMusicTest, AMixTheMixerRefusesFailsTheStage) {
  AddMusic(Tone("tone.wav", 1), 100'000);  // more than a day of sound
  ASSERT_EQ(PreProcess(640, 480, 200'000.0), 0);
  EXPECT_EQ(recorder.Values(PFECB_FAILED), (std::vector<int>{PFECB_AUDIO_FAILED}));
  EXPECT_EQ(JobLog(), (std::vector<std::u16string>{Text(u"PFE_AUDIOERROR")}));
}

TEST_F(ExportMusicTest, AStopDuringTheMixReturnsZeroWithoutAFailure) {
  AddPhoto(SharedPicture(320, 240, "-quality 92", "", "small.jpg"));
  AddMusic(Tone("long.wav", 30), -1);
  std::jthread stopper;
  recorder.react = [&](int kind, int) {
    if (kind != PFECB_AUDIO_PROGRESS || stopper.joinable()) return;
    stopper = std::jthread([&] { PFEStopProcess(pfe); });
    while (!pfe->StopRequested()) std::this_thread::yield();
  };
  EXPECT_EQ(PreProcess(640, 480, 30.0), 0);
  stopper.join();
  EXPECT_EQ(recorder.Values(PFECB_AUDIO_PROGRESS).size(), 1u);
  EXPECT_EQ(recorder.Failures(), 0);
  EXPECT_TRUE(JobLog().empty());
  PFEDestroy(pfe);
  pfe = nullptr;
  EXPECT_EQ(Listing(Private()), kSnapshots);
}

// With a file "testaudio" in the current folder the mix keeps a fixed name and survives.
TEST_F(ExportMusicTest, TheTestAudioFormKeepsTheMix) {
  AddMusic(Tone("tone.wav", 1), -1);
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  WriteString(dir / "testaudio", "");
  const std::int32_t result = PreProcess(640, 480, 1.0);
  fs::current_path(previous);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(fs::path(platform::ToUtf8(PFEGetBackgndMusic(pfe))), Private() / "~~~bkmusic.mp3");
  PFEDestroy(pfe);
  pfe = nullptr;
  EXPECT_TRUE(fs::exists(Private() / "~~~bkmusic.mp3"));
}

// ---- The copy and its readers.

TEST_F(ExportCopyTest, TheCopyIsWholeAndSeparateFromTheSource) {
  projara_test::BuildGoldenProject(Source());
  ASSERT_EQ(PFELoadFromObject(pfe, Source()), 1);
  EXPECT_TRUE(fs::exists(Private() / "~~~ExportSrc.tvp"));
  EXPECT_EQ(PFEGetLayerCount(pfe), 2);
  EXPECT_EQ(PFEGetElementCount(pfe, 0), 2);
  EXPECT_EQ(std::u16string(PFEGetTitle(pfe)), u"Summer by the sea");
  EXPECT_EQ(std::u16string(PFEGetExportFileTitleName(pfe)), u"Summer");
  EXPECT_EQ(std::u16string(PFEGetBackgndMusic(pfe)), u"/music/song.mp3");
  EXPECT_EQ(PFEGetExportSettings(pfe)->width, 800);
  EXPECT_EQ(PFEGetLength(pfe), PDGetLength(Source()));
  BaseElement* cursor = nullptr;
  EXPECT_EQ(PFEGetNextElement(pfe, 0, &cursor), PFEGetElement(pfe, 0, 0));
  EXPECT_EQ(PFEGetNextElement(pfe, 0, &cursor), PFEGetElement(pfe, 0, 1));
  EXPECT_EQ(PFEGetNextElement(pfe, 0, &cursor), nullptr);
  EXPECT_EQ(PFEGetNextElement(pfe, 5, &cursor), nullptr);
  EXPECT_NE(PFEGetElement(pfe, 0, 0), PDGetElement(Source(), 0, 0));
  EXPECT_NE(IEGetHeadTrans(PFEGetElement(pfe, 0, 1)), nullptr);

  // A project file loads the same way; a missing one is refused.
  ASSERT_EQ(PFSaveAs(file, U16(dir / "show.tvp").c_str()) > 0, true);
  ProjectForExport* fromFile = PFECreate();
  EXPECT_EQ(PFELoadFromFile(fromFile, U16(dir / "show.tvp").c_str()), 1);
  EXPECT_EQ(PFEGetElementCount(fromFile, 0), 2);
  EXPECT_EQ(PFELoadFromFile(fromFile, U16(dir / "missing.tvp").c_str()), 0);
  EXPECT_EQ(PFEGetElementCount(fromFile, 0), 2);
  PFEDestroy(fromFile);
}

TEST(ExportCopyNullTest, EveryFunctionDoesNothing) {
  BaseElement* cursor = nullptr;
  EXPECT_EQ(PFELoadFromObject(nullptr, nullptr), 0);
  EXPECT_EQ(PFELoadFromFile(nullptr, u"x.tvp"), 0);
  EXPECT_EQ(PFEGetLayerCount(nullptr), 0);
  EXPECT_EQ(PFEGetNextElement(nullptr, 0, &cursor), nullptr);
  EXPECT_EQ(std::u16string(PFEGetBackgndMusic(nullptr)), u"");
  EXPECT_EQ(PFEGetExportSettings(nullptr), nullptr);
  EXPECT_EQ(PFEGetLength(nullptr), 0.0);
  EXPECT_EQ(std::u16string(PFEGetTitle(nullptr)), u"");
  EXPECT_EQ(PFEGetElementCount(nullptr, 0), 0);
  EXPECT_EQ(PFEGetElement(nullptr, 0, 0), nullptr);
  EXPECT_EQ(std::u16string(PFEGetExportFileTitleName(nullptr)), u"");
  EXPECT_EQ(PFEGetProjectData(nullptr), nullptr);
  EXPECT_EQ(PFEPreProcess(nullptr, 640, 480, 10.0, nullptr, 0), 0);
  PFESetCallbackHandle(nullptr, nullptr, nullptr);
  PFEStopProcess(nullptr);
  PFEDeletePictureFiles(nullptr);
  PFEDestroy(nullptr);
  ProjectForExport* pfe = PFECreate();
  EXPECT_EQ(PFELoadFromObject(pfe, nullptr), 0);
  PFEDestroy(pfe);
}

}  // namespace
