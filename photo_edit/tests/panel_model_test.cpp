// The panel's operations on a real project: after every step of an edit script the picture shown
// is byte for byte the element's filter list applied afresh to the unfiltered picture (what the
// export copy makes), and the saved project holds exactly those filters; one script against
// ImageMagick; the faults mended; bad input.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "image_test_support.h"
#include "kinemo/kinemo.h"
#include "panel_test_support.h"
#include "pavenna/pavenna.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace pavenna;
using namespace panel_testing;
using testing_support::TempDir;

class PanelTest : public testing::Test {
 protected:
  void SetUp() override {
    photo_ = folder_ / "photo.png";
    ASSERT_TRUE(image_testing::MakePicture(720, 540, "-depth 8", photo_));
    model_.View().Resize(500, 400);
    model_.SetProjectFile(project_.File());
  }

  // Runs one step of an edit script.
  void Step(const std::string& step) {
    if (step == "left") model_.Rotate(90);
    else if (step == "right") model_.Rotate(-90);
    else if (step == "flip") model_.Rotate(180);
    else if (step == "undo") model_.Undo();
    else if (step == "redo") model_.Redo();
    else if (step == "restore") model_.Restore();
    else if (step == "all") model_.ColourApplyToAll();
    else if (step == "crop") {
      model_.Crop();
      DragSelection(model_, 120, 90, 380, 300);
      model_.Crop();
    } else if (step.rfind("colour", 0) == 0) {
      model_.ColourChanged(step.back() - '0');
    } else if (step == "apply") {
      model_.TrackChanged(Track::kBright, 30);
      model_.TrackChanged(Track::kContrast, -20);
      model_.TrackChanged(Track::kBlur, 15);  // stored as blur 1
      model_.TrackChanged(Track::kSharpen, 60);
      model_.RunPreview();
      model_.Apply();
    } else {
      FAIL() << "no step " << step;
    }
  }

  TempDir folder_;
  fs::path photo_;
  PhotoProject project_;
  AnsweringDialogs dialogs_;
  RecordingPlayer player_;
  EditPanelModel model_{dialogs_, &player_, folder_ / "cache"};
};

TEST_F(PanelTest, EditScriptsShowWhatTheExportCopyMakes) {
  const std::vector<std::vector<std::string>> scripts = {
      {"left", "crop", "colour2", "apply", "undo", "undo", "redo", "colour0", "undo", "restore", "flip"},
      // More steps than the six snapshots hold, then undo past the ring and redo.
      {"left", "right", "colour1", "flip", "colour4", "colour5", "apply", "crop", "undo", "undo", "undo", "undo", "undo",
       "undo", "undo", "redo", "redo", "redo", "colour3", "undo", "redo"},
      {"colour3", "all", "apply", "undo", "redo", "right", "colour0", "colour5", "undo", "undo"},
  };
  for (const auto& script : scripts) {
    BaseElement* element = project_.Add(photo_);
    BaseElement* other = project_.Add(photo_);
    ASSERT_TRUE(model_.SetElement(element));
    std::string done;
    for (const std::string& step : script) {
      Step(step);
      done += step + " ";
      SCOPED_TRACE(done);
      ASSERT_TRUE(SameBytes(model_.Shown(), Fresh(model_, element))) << "shown picture differs from the filter list";
      ASSERT_TRUE(SameBytes(model_.Current(), model_.Shown()));
      const auto filters = FiltersOf(element);
      // A colour filter only ever stands first.
      for (std::size_t i = 1; i < filters.size(); ++i) {
        const std::u16string name = filters[i].name;
        EXPECT_TRUE(name != u"negative" && name != u"gray" && name != u"oldfilm" && name != u"blackwhite") << i;
      }
      // The cache holds what is shown, under the name of this filter list.
      if (!filters.empty()) {
        EXPECT_EQ(model_.CachePath(), model_.Cache().PathFor(photo_, filters));
        EXPECT_TRUE(fs::exists(model_.CachePath()) || step == "all");
      }
    }
    const auto expected = FiltersOf(element);
    const auto otherFilters = FiltersOf(other);

    // Shown again, the photo comes from its cache or is filtered afresh: the same picture.
    const Picture before = model_.Shown().Clone();
    ASSERT_TRUE(model_.SetElement(other));
    ASSERT_TRUE(model_.SetElement(element));
    EXPECT_TRUE(SameBytes(model_.Shown(), before));

    // Saved, the project passes xmllint and reads back with exactly these filters.
    const fs::path saved = folder_ / "saved.tvp";
    ASSERT_GT(PFSaveAs(project_.File(), platform::ToUtf16(saved.string()).c_str()), 0);
    EXPECT_EQ(testing_support::RunCommand("xmllint --noout " + testing_support::ShellQuote(saved.string()) + " 2>&1"), 0);
    PhotoProject reread;
    ASSERT_TRUE(PFLoad(reread.File(), platform::ToUtf16(saved.string()).c_str()));
    const int count = PDGetElementCount(reread.Data(), 0);
    const auto readBack = FiltersOf(PDGetElement(reread.Data(), 0, count - 2));
    ASSERT_EQ(readBack.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(std::u16string(readBack[i].name), std::u16string(expected[i].name));
      EXPECT_EQ(readBack[i].p1, expected[i].p1);
      EXPECT_EQ(readBack[i].p2, expected[i].p2);
      EXPECT_EQ(readBack[i].p3, expected[i].p3);
      EXPECT_EQ(readBack[i].p4, expected[i].p4);
    }
    EXPECT_EQ(FiltersOf(PDGetElement(reread.Data(), 0, count - 1)).size(), otherFilters.size());
    model_.ClearPanel();
  }
}

TEST_F(PanelTest, RotateCropNegativeMatchesImageMagick) {
  BaseElement* element = project_.Add(photo_);
  ASSERT_TRUE(model_.SetElement(element));
  for (const char* step : {"left", "crop", "colour2"}) Step(step);
  const auto filters = FiltersOf(element);
  ASSERT_EQ(filters.size(), 3u);
  const FilterParam& cut = filters[2];
  ASSERT_EQ(std::u16string(cut.name), u"cutrect");
  // The rotated picture is 540 x 720; the crop edges are rounded as the filter rounds them.
  auto edge = [](int value, int size) { return platform::RoundToInt(value * static_cast<double>(size) / 10000); };
  const int left = edge(cut.p1, 540), top = edge(cut.p2, 720), right = edge(cut.p3, 540), bottom = edge(cut.p4, 720);
  const fs::path expected = folder_ / "expected.png";
  std::ostringstream arguments;
  arguments << testing_support::ShellQuote(photo_.string()) << " -rotate -90 -crop " << right - left << "x" << bottom - top << "+"
            << left << "+" << top << " +repage -negate " << testing_support::ShellQuote(expected.string());
  ASSERT_TRUE(image_testing::Convert(arguments.str()));
  const auto theirs = image_testing::ImageMagickPixels(expected);
  const auto ours = image_testing::PicturePixels(model_.Shown());
  ASSERT_EQ(ours.width, theirs.width);
  ASSERT_EQ(ours.height, theirs.height);
  EXPECT_EQ(image_testing::MaxDifference(ours, theirs), 0);
}

TEST_F(PanelTest, PreviewIsExactlyWhatApplyStores) {
  BaseElement* element = project_.Add(photo_);
  ASSERT_TRUE(model_.SetElement(element));
  // Blur 5 stores p1 = 0 (no blur); the preview shows the same, not a blur of strength 1.
  model_.TrackChanged(Track::kBlur, 5);
  model_.TrackChanged(Track::kBright, -40);
  model_.TrackChanged(Track::kBright, 25);  // coalesced: one preview of the latest positions
  EXPECT_TRUE(model_.PreviewPending());
  model_.RunPreview();
  EXPECT_FALSE(model_.PreviewPending());
  const Picture preview = model_.Shown().Clone();
  EXPECT_TRUE(model_.State().apply);
  model_.Apply();
  const auto filters = FiltersOf(element);
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(std::u16string(filters[0].name), u"bright");
  EXPECT_EQ(filters[0].p1, 25);
  EXPECT_EQ(std::u16string(filters[1].name), u"blur");
  EXPECT_EQ(filters[1].p1, 0);
  EXPECT_TRUE(SameBytes(preview, model_.Shown()));
  EXPECT_TRUE(SameBytes(preview, Fresh(model_, element)));
  EXPECT_FALSE(model_.State().apply);
  EXPECT_EQ(model_.State().trackPositions[0], 0);
}

TEST_F(PanelTest, ColourBoxAndIndexFollowEveryLoad) {
  // The box's entries Old Film, Negative, Gray, Black&White, White&Black and the filter each
  // puts first: chosen in the box it stands on the element, and an element holding it sets the
  // box.
  const struct {
    int index;
    const char16_t* name;
    int p1;
  } colours[] = {{1, u"oldfilm", 0}, {2, u"negative", 0}, {3, u"gray", 0}, {4, u"blackwhite", 1}, {5, u"blackwhite", 0}};
  BaseElement* chosen = project_.Add(photo_);
  for (const auto& colour : colours) {
    SCOPED_TRACE(colour.index);
    ASSERT_TRUE(model_.SetElement(chosen));
    model_.ColourChanged(colour.index);
    const auto filters = FiltersOf(chosen);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(std::u16string(filters[0].name), colour.name);
    EXPECT_EQ(filters[0].p1, colour.p1);
    BaseElement* holding = project_.Add(photo_);
    const FilterParam filter = Filter(colour.name, colour.p1);
    IEAddFilter(holding, &filter);
    ASSERT_TRUE(model_.SetElement(holding));
    EXPECT_EQ(model_.State().colourIndex, colour.index);
  }
  BaseElement* plain = project_.Add(photo_);
  ASSERT_TRUE(model_.SetElement(plain));
  EXPECT_EQ(model_.State().colourIndex, 0);
  // Negative can be chosen on the next photo, and Undo brings back "no colour", not negative.
  model_.ColourChanged(2);
  ASSERT_EQ(FiltersOf(plain).size(), 1u);
  model_.Undo();
  EXPECT_TRUE(FiltersOf(plain).empty());
  EXPECT_EQ(model_.State().colourIndex, 0);
  // Unloading resets both as well.
  model_.ColourChanged(3);
  model_.UnloadElement(plain, false);
  ASSERT_TRUE(model_.SetElement(plain));
  EXPECT_EQ(model_.State().colourIndex, 3);
}

TEST_F(PanelTest, CacheIsPrivateAndPerElementAndFilterList) {
  BaseElement* first = project_.Add(photo_);
  BaseElement* second = project_.Add(photo_);
  ASSERT_TRUE(model_.SetElement(first));
  Step("left");
  const fs::path firstCache = model_.CachePath();
  EXPECT_EQ(firstCache.parent_path(), folder_ / "cache");
  EXPECT_TRUE(fs::exists(firstCache));
  Step("colour1");
  EXPECT_FALSE(fs::exists(firstCache));  // the element's previous cache is removed
  const fs::path colourCache = model_.CachePath();
  ASSERT_TRUE(model_.SetElement(second));
  Step("right");
  EXPECT_NE(model_.CachePath(), colourCache);
  EXPECT_TRUE(fs::exists(colourCache));
  // Deleting an element that is not current deletes its cache and leaves the panel as it is.
  EXPECT_FALSE(model_.UnloadElement(first, true));
  EXPECT_FALSE(fs::exists(colourCache));
  EXPECT_EQ(model_.CurrentElement(), second);
  // A broken cache is deleted and the photo filtered again.
  const fs::path secondCache = model_.CachePath();
  model_.UnloadElement(second, false);
  testing_support::WriteString(secondCache, "BM broken");
  ASSERT_TRUE(model_.SetElement(second));
  EXPECT_TRUE(SameBytes(model_.Shown(), Fresh(model_, second)));
  EXPECT_EQ(model_.Shown().Width(), 540);
  // A photo changed on disk never meets the old cache.
  ASSERT_TRUE(image_testing::MakePicture(720, 540, "-negate", photo_));
  model_.UnloadElement(second, false);
  ASSERT_TRUE(model_.SetElement(second));
  EXPECT_TRUE(SameBytes(model_.Shown(), Fresh(model_, second)));
  model_.ClearPanel();
  EXPECT_TRUE(model_.Cache().Listed().empty());
  EXPECT_TRUE(fs::is_empty(folder_ / "cache"));
}

TEST_F(PanelTest, RandomizeDrawsFromEveryEffect) {
  std::vector<BaseElement*> elements;
  for (int i = 0; i < 12; ++i) elements.push_back(project_.Add(photo_));
  ASSERT_TRUE(model_.SetElement(elements[0]));
  const int count = GetKinemoCount();
  ASSERT_GT(count, 1);
  std::set<std::u16string> drawn;
  for (int round = 0; round < 20 && static_cast<int>(drawn.size()) < count; ++round) {
    model_.Randomize();
    for (BaseElement* element : elements) {
      drawn.insert(IEGetEffect(element));
      EXPECT_EQ(std::u16string(IEGetEffect(element)), std::u16string(IEGetEffectEx(element)));
    }
  }
  EXPECT_EQ(static_cast<int>(drawn.size()), count);
  TKinemoForUI last{};
  ASSERT_TRUE(GetKinemoData(count - 1, &last));
  EXPECT_TRUE(drawn.count(last.Name));
  // The box follows the current element; Apply to All sets everyone's.
  EXPECT_EQ(model_.State().motionItems[static_cast<std::size_t>(model_.State().motionIndex)], std::u16string(IEGetEffect(elements[0])));
  model_.MotionChanged(0);
  model_.MotionApplyToAll();
  for (BaseElement* element : elements) EXPECT_EQ(std::u16string(IEGetEffect(element)), u"");
}

TEST_F(PanelTest, NarrationStopsWhenThePhotoGoes) {
  BaseElement* first = project_.Add(photo_);
  BaseElement* second = project_.Add(photo_);
  const std::vector<std::uint8_t> bytes = {'I', 'D', '3', 0, 0};
  AudioItem narration{};
  narration.length = 65.4;
  narration.volume = 100;
  narration.data = bytes.data();
  narration.data_size = static_cast<std::int32_t>(bytes.size());
  IESetDubbing(first, &narration);
  ASSERT_TRUE(model_.SetElement(first));
  EXPECT_EQ(model_.State().narrationTime, u"00:01:05");
  EXPECT_TRUE(model_.State().play);
  EXPECT_TRUE(model_.State().record);
  for (int how = 0; how < 3; ++how) {
    model_.PlayNarration();
    ASSERT_TRUE(model_.Playing());
    EXPECT_TRUE(model_.State().stop);
    EXPECT_FALSE(model_.State().record);
    EXPECT_EQ(player_.plays, how + 1);
    const int stops = player_.stops;
    if (how == 0) model_.SetElement(second);
    if (how == 1) model_.UnloadElement(first, false);
    if (how == 2) model_.ClearPanel();
    EXPECT_FALSE(model_.Playing());
    EXPECT_GT(player_.stops, stops);
    ASSERT_TRUE(model_.SetElement(first));
  }
  // A narration the player cannot open: the message, nothing else changes.
  player_.opens = false;
  model_.PlayNarration();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0], u"Error writing to the disk, failed to display the audio.");
  EXPECT_FALSE(model_.Playing());
  // Delete asks first; No keeps it.
  dialogs_.answer = false;
  model_.DeleteNarration();
  EXPECT_TRUE(IEGetDubbing(first, nullptr));
  dialogs_.answer = true;
  model_.DeleteNarration();
  EXPECT_FALSE(IEGetDubbing(first, nullptr));
  EXPECT_EQ(model_.State().narrationTime, u"00:00:00");
  EXPECT_FALSE(model_.State().play);
}

TEST_F(PanelTest, BadPhotosLeaveAClearStateAndAUsablePanel) {
  BaseElement* good = project_.Add(photo_);
  const FilterParam rotate = Filter(u"rotate", 90, 1);
  IEAddFilter(good, &rotate);
  // Truncated JPEG, a header declaring 20000 x 20000 (400 megapixels), a missing file.
  const fs::path jpeg = folder_ / "whole.jpg";
  ASSERT_TRUE(image_testing::MakePicture(720, 540, "", jpeg));
  const std::string whole = testing_support::ReadString(jpeg);
  testing_support::WriteString(folder_ / "cut.jpg", whole.substr(0, whole.size() / 3));
  std::string huge = testing_support::ReadString(photo_);
  // The PNG's IHDR: width and height right after "IHDR" (big-endian), CRC left wrong on purpose
  // is refused as damage too; the size check comes first.
  const std::size_t ihdr = huge.find("IHDR") + 4;
  for (int i = 0; i < 8; ++i) huge[ihdr + i] = "\x00\x00\x4E\x20\x00\x00\x4E\x20"[i];
  testing_support::WriteString(folder_ / "huge.png", huge);
  for (const fs::path& bad : {folder_ / "cut.jpg", folder_ / "huge.png", folder_ / "missing.png"}) {
    SCOPED_TRACE(bad.filename().string());
    ASSERT_TRUE(model_.SetElement(good));
    BaseElement* element = project_.Add(bad);
    IEAddFilter(element, &rotate);
    EXPECT_FALSE(model_.SetElement(element));
    EXPECT_EQ(model_.CurrentElement(), element);
    EXPECT_FALSE(model_.State().status.empty());
    EXPECT_TRUE(model_.Shown().Empty());
    EXPECT_FALSE(model_.State().rotate);
    // Commands do nothing, and nothing in the project is lost.
    model_.Rotate(90);
    model_.Restore();
    model_.Undo();
    EXPECT_EQ(FiltersOf(element).size(), 1u);
  }
  ASSERT_TRUE(model_.SetElement(good));
  EXPECT_TRUE(model_.State().status.empty());
  EXPECT_TRUE(SameBytes(model_.Shown(), Fresh(model_, good)));
}

TEST_F(PanelTest, ThousandsOfFiltersLoadAndStay) {
  const fs::path small = folder_ / "small.png";
  ASSERT_TRUE(image_testing::MakePicture(64, 48, "", small));
  BaseElement* element = project_.Add(small);
  const FilterParam negative = Filter(u"negative");
  const FilterParam unknown = Filter(u"sparkle");  // not a filter: changes nothing
  for (int i = 0; i < 2000; ++i) IEAddFilter(element, i % 2 ? &negative : &unknown);
  ASSERT_TRUE(model_.SetElement(element));
  EXPECT_TRUE(SameBytes(model_.Shown(), Fresh(model_, element)));
  EXPECT_FALSE(model_.State().undo);
  model_.Rotate(180);
  model_.Undo();
  EXPECT_EQ(FiltersOf(element).size(), 2000u);
}

TEST(FormatHMS, HoursMinutesSeconds) {
  EXPECT_EQ(FormatHMS(65), u"00:01:05");
  EXPECT_EQ(FormatHMS(0), u"00:00:00");
  EXPECT_EQ(FormatHMS(360000 + 59), u"100:00:59");
}

}  // namespace

TEST_F(PanelTest, QuarterTurnsFitThePhotoToTheViewAgain) {
  // A 720 x 540 photo in a 500 x 400 view is fitted at 69 %; turned a quarter it is 540 x 720
  // and fitted again at 55 % without scroll bars; a half turn keeps the zoom.
  struct Case {
    const char* step;
    int zoom;
  };
  BaseElement* element = project_.Add(photo_);
  ASSERT_TRUE(model_.SetElement(element));
  ASSERT_EQ(model_.View().GetZoom(), 69);
  for (const Case c : {Case{"right", 55}, Case{"flip", 55}, Case{"left", 69}, Case{"left", 55}}) {
    SCOPED_TRACE(c.step);
    Step(c.step);
    EXPECT_EQ(model_.View().GetZoom(), c.zoom);
    EXPECT_FALSE(model_.View().Scroll(ScrollBar::kHorizontal).shown);
    EXPECT_FALSE(model_.View().Scroll(ScrollBar::kVertical).shown);
  }
}

TEST_F(PanelTest, EditedPictureForOtherViewsIsTheShownPicture) {
  // What the storyline draws of an element: nothing of its own without filters; with them a key
  // that changes with every edit and a picture that is the one the panel shows.
  BaseElement* element = project_.Add(photo_);
  ASSERT_TRUE(model_.SetElement(element));
  EXPECT_TRUE(EditedPictureOf(element).key.empty());
  std::set<std::u16string> keys;
  for (const char* step : {"colour3", "right", "crop"}) {
    SCOPED_TRACE(step);
    Step(step);
    const EditedPicture edited = EditedPictureOf(element);
    ASSERT_FALSE(edited.key.empty());
    EXPECT_TRUE(keys.insert(edited.key).second) << "the key did not change";
    ASSERT_TRUE(edited.make);
    EXPECT_TRUE(SameBytes(edited.make(), model_.Shown()));
  }
  // A photo that is gone gets no key: the storyline shows its placeholder.
  BaseElement* missing = project_.Add(folder_ / "gone.png");
  const FilterParam gray = Filter(u"gray", 0);
  IEAddFilter(missing, &gray);
  EXPECT_TRUE(EditedPictureOf(missing).key.empty());
}
