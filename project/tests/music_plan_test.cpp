// The parts of the export copy that need no sound or picture files: the mix list cut to the
// show, the log texts, the temporary names and a missing filter library.

#include <gtest/gtest.h>

#include "filter_library.h"
#include "image_test_support.h"
#include "music_plan.h"
#include "photo_conversion.h"
#include "platform/text.h"
#include "project_for_export.h"
#include "temporary_files.h"
#include "test_project.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using projara::AudioValue;

// Length, offset and physicalBegin are all in seconds, as the plan's input is. The volume is fixed
// at 80 so that Plan can check that it reaches every mix item.
AudioValue Music(const std::u16string& file, double length, double offset = 0.0, double physicalBegin = 0.0) {
  AudioValue value;
  value.filename = file;
  value.length = length;
  value.offset = offset;
  value.physicalBegin = physicalBegin;
  value.volume = 80;
  return value;
}

// The fields of a mix item that the tests compare, with the path as a string, so that the
// defaulted comparison works and a failure prints readable values. Times are whole milliseconds,
// and start is the position inside the sound file: a physicalBegin of 2.5 gives 2500.
struct Planned {
  std::u16string path;
  std::int32_t start, length, leadGap, trailingGap;
  bool operator==(const Planned&) const = default;
  friend void PrintTo(const Planned& p, std::ostream* out) {
    *out << "{" << platform::ToUtf8(p.path) << ", " << p.start << ", " << p.length << ", " << p.leadGap << ", " << p.trailingGap
         << "}";
  }
};

// Runs PlanMix and turns its items into Planned values. When checked is not null it also receives
// each path handed to the callback, in order, which may differ from the path of the finished item.
std::vector<Planned> Plan(const std::vector<AudioValue>& music, double seconds, std::vector<std::u16string>* checked = nullptr) {
  std::vector<Planned> planned;
  for (const AudioMixItem& item : projara::PlanMix(music, seconds, [&](const AudioMixItem& seen) {
         if (checked) checked->emplace_back(projara::ArrayText(seen.path));
       })) {
    // Checked here for every case, including an item that has lost its path and only holds a gap.
    EXPECT_EQ(item.volume, 80);
    planned.push_back({std::u16string(projara::ArrayText(item.path)), item.start, item.length, item.lead_gap, item.trailing_gap});
  }
  return planned;
}

// An item that ends exactly with the show does not close the list, but one that runs past it does.
// With 10 s and 5 s in a 15 s show the next item is still taken, with length 0; with 10, 3 and 10
// s the third is cut to 2 s and the fourth is dropped. In the gap case b would start at 10 + 8 =
// 18 s, so its path is emptied, its length stays 10000 and its gap is cut to 15 - 10 = 5 s.
TEST(MusicPlanTest, ItemsAreCutToTheShow) {
  const struct {
    const char* name;
    std::vector<AudioValue> music;
    double seconds;
    // The saturated gap is written as -2147483647 - 1 because 2147483648 does not fit an int, so
    // negating it would give a wider type that the braces might refuse to narrow.
    std::vector<Planned> expected;
  } cases[] = {
      {"the item that reaches the end is shortened",
       {Music(u"a", 10), Music(u"b", 20)},
       15,
       {{u"a", 0, 10000, 0, 0}, {u"b", 0, 5000, 0, 0}}},
      {"a lead gap past the end keeps only the gap",
       {Music(u"a", 10), Music(u"b", 10, 8)},
       15,
       {{u"a", 0, 10000, 0, 0}, {u"", 0, 10000, 5000, 0}}},
      {"items after the end are not taken",
       {Music(u"a", 10), Music(u"b", 3), Music(u"c", 10), Music(u"d", 10)},
       15,
       {{u"a", 0, 10000, 0, 0}, {u"b", 0, 3000, 0, 0}, {u"c", 0, 2000, 0, 0}}},
      {"an item that starts at the end is taken with nothing to play",
       {Music(u"a", 10), Music(u"b", 5), Music(u"c", 10)},
       15,
       {{u"a", 0, 10000, 0, 0}, {u"b", 0, 5000, 0, 0}, {u"c", 0, 0, 0, 0}}},
      {"a show longer than the music takes every item",
       {Music(u"a", 1.5, 0.25), Music(u"b", 2)},
       60,
       {{u"a", 0, 1500, 250, 0}, {u"b", 0, 2000, 0, 0}}},
      {"milliseconds are truncated", {Music(u"a", 1.9999, 0.0009, 2.5)}, 10, {{u"a", 2500, 1999, 0, 0}}},
      {"hostile values saturate", {Music(u"a", 1e300, -1e300)}, 1e300, {{u"a", 0, 2147483647, -2147483647 - 1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Plan(c.music, c.seconds), c.expected);
  }
}

// Item b is checked by its real path even though its planned item ends up with an empty one. Its
// gap runs past the 15 s, so c is neither planned nor checked.
TEST(MusicPlanTest, EachTakenItemIsCheckedWithItsOwnPathAndLongPathsAreCut) {
  std::vector<std::u16string> checked;
  EXPECT_EQ(Plan({Music(u"a", 10), Music(u"b", 10, 8), Music(u"c", 1)}, 15, &checked).size(), 2u);
  EXPECT_EQ(checked, (std::vector<std::u16string>{u"a", u"b"}));

  // An overlong path is cut, not refused: of 600 characters the first 511 remain.
  const std::u16string longPath(600, u'x');
  EXPECT_EQ(projara::ArrayText(projara::MakeMixItem(Music(longPath, 1)).path), longPath.substr(0, 511));
  // A negative length is the file's own; a file that cannot be read has none.
  EXPECT_EQ(projara::MakeMixItem(Music(u"/no/such/file.mp3", -1)).length, 0);
}

// The text is not treated as a printf format. Other percent sequences stay as they are, both in
// the text and in the inserted argument, and without a %s the argument is dropped.
TEST(ExportTextTest, OnlyTheFirstPercentSIsReplaced) {
  EXPECT_EQ(projara::SubstituteArgument(u"Cannot read %s.", u"/m/%d%n.mp3"), u"Cannot read /m/%d%n.mp3.");
  EXPECT_EQ(projara::SubstituteArgument(u"%d %x %s and %s %%", u"p"), u"%d %x p and %s %%");
  EXPECT_EQ(projara::SubstituteArgument(u"No argument", u"p"), u"No argument");
}

TEST(TemporaryNamesTest, NamesAreNewFilesInTheFolder) {
  testing_support::TempDir dir;
  // Only the end of the name is fixed by the source; what stands between the leading ~~~ and this
  // suffix is left open. In the last case a takes 1 byte and each é takes 2, so 99 of them make
  // 199 bytes and one more would pass 200.
  const struct {
    std::u16string source;
    std::string suffix;
  } cases[] = {
      {u"/photos/Beach.day.jpg", "~~~Beach.jpg"},
      {u"/photos/noextension", "~~~noextension.jpg"},
      {u"/photos/.hidden.png", "~~~.jpg"},
      {u"relative/Grüße.tif", "~~~Grüße.jpg"},
      // Long names are cut to 200 bytes, at a character boundary.
      {u"/p/a" + std::u16string(150, u'é') + u".jpg", "~~~a" + platform::ToUtf8(std::u16string(99, u'é')) + ".jpg"},
  };
  std::set<fs::path> made;
  for (const auto& c : cases) {
    const fs::path first = projara::CreatePhotoOutput(dir.Path(), c.source);
    // The same source a second time must give another file, so photos with equal names cannot
    // overwrite each other.
    const fs::path second = projara::CreatePhotoOutput(dir.Path(), c.source);
    EXPECT_EQ(first.parent_path(), dir.Path());
    EXPECT_TRUE(first.filename().string().starts_with("~~~"));
    EXPECT_TRUE(first.filename().string().ends_with(c.suffix)) << first;
    // 255 bytes is the usual limit for one file name on Linux, so the cut stem must leave room for
    // the rest.
    EXPECT_LE(first.filename().string().size(), 255u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::exists(first));
    made.insert({first, second});
  }
  EXPECT_TRUE(projara::CreateNarrationOutput(dir.Path()).filename().string().ends_with("~~~.mp3"));
  EXPECT_TRUE(projara::CreateMixedMusicOutput(dir.Path()).filename().string().ends_with("~~~bkmusic.mp3"));
  EXPECT_THROW(projara::CreateNarrationOutput({}), std::invalid_argument);

  projara::TemporaryFiles files;
  for (const fs::path& path : made) files.Add(path);
  // A path that does not exist must not keep DeleteAll from removing the others.
  files.Add(dir / "never-made.jpg");
  files.DeleteAll();
  for (const fs::path& path : made) EXPECT_FALSE(fs::exists(path));
}

// Without the filter library the photo is still converted, without its filters.
TEST(PhotoConversionTest, AMissingFilterLibraryLeavesThePhotoUnfiltered) {
  testing_support::TempDir dir;
  const projara::FilterLibrary missing(dir / "Chromira.so");
  EXPECT_EQ(missing.Convert(), nullptr);
  // Asserted, since the second conversion would prove nothing without a working filter.
  const projara::FilterLibrary present;
  ASSERT_NE(present.Convert(), nullptr);

  const fs::path source = image_testing::SharedPicture(320, 240, "-quality 92", "", "small.jpg");
  // One job serves both conversions and asks for the negative filter each time; only
  // settings.filter changes between them.
  const projara::PhotoJob job{projara_test::U16(source), {projara_test::MakeFilter(u"negative", 0)}};
  projara::PhotoSettings settings{640, 480, 0, 0, missing.Convert(), dir.Path()};
  imaging::StreamScratch scratch;
  projara::StopRequest stop;
  projara::MemoryBudget budget(projara::MemoryBudget::kPictureStageBytes, stop);
  const auto convert = [&](const fs::path& output) {
    // The output exists before the conversion, as the files made by CreatePhotoOutput do.
    testing_support::WriteString(output, "");
    return projara::ConvertPhoto(job, settings, output, scratch, budget, stop);
  };
  ASSERT_EQ(convert(dir / "plain.jpg").kind, projara::PhotoResult::Kind::Converted);
  settings.filter = present.Convert();
  ASSERT_EQ(convert(dir / "negative.jpg").kind, projara::PhotoResult::Kind::Converted);
  // Both conversions must have given back all the memory they reserved.
  EXPECT_EQ(budget.Used(), 0u);
  // The unfiltered result stays close to the source, while the negative is far from it; the wide
  // space between the two limits leaves room for JPEG loss.
  EXPECT_LT(image_testing::CompareRmse(dir / "plain.jpg", source), 0.02);
  EXPECT_GT(image_testing::CompareRmse(dir / "negative.jpg", source), 0.2);
}

}  // namespace
