// The picture history's ring of six snapshots and the record log's steps, and the one place a
// filter runs: through TavConvertBitmap, leaving the picture as it was when the filter fails.
#include <gtest/gtest.h>

#include <cstring>

#include "edit_history.h"

namespace {
using namespace pavenna;

// A 4 x 2 picture filled with one grey level, to tell snapshots apart.
Picture Grey(int level) {
  Picture picture(4, 2);
  picture.Fill(static_cast<imaging::Colour>(level * 0x010101));
  return picture;
}
int LevelOf(const Picture& picture) { return picture.Empty() ? -1 : picture.Row(0)[0]; }

FilterParam Record(const char16_t* name, int p1 = 0) {
  FilterParam record{};
  std::memcpy(record.name, name, std::char_traits<char16_t>::length(name) * 2);
  record.p1 = p1;
  return record;
}

TEST(TImageFilter, RingDropsTheOldestAndPushAfterUndoDropsRedo) {
  TImageFilter history;
  history.SetOriginal(Grey(0));
  history.ResetHistory();
  history.SetHistoryBase(Grey(10));
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(LevelOf(history.CurrentBitmap()), 10);
  for (int i = 1; i <= 6; ++i) history.PushHistory(Grey(10 + i));
  // The sixth push dropped the base: five undos reach the first push.
  int undos = 0;
  while (history.CanUndo()) {
    history.StepBack();
    ++undos;
  }
  EXPECT_EQ(undos, 5);
  EXPECT_EQ(LevelOf(history.CurrentBitmap()), 11);
  EXPECT_TRUE(history.CanRedo());
  history.StepForward();
  history.PushHistory(Grey(99));
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(LevelOf(history.CurrentBitmap()), 99);
  history.ResetHistory();
  EXPECT_EQ(LevelOf(history.CurrentBitmap()), 0);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
}

TEST(TImageFilter, FilterRunsThroughTheLibraryAndAFailureKeepsThePicture) {
  TImageFilter history;
  Picture picture = Grey(40);
  EXPECT_TRUE(history.ApplyFilter(picture, Record(u"negative")));
  EXPECT_EQ(LevelOf(picture), 215);
  EXPECT_TRUE(history.ApplyFilter(picture, Record(u"rotate", 90)));
  EXPECT_EQ(picture.Width(), 2);

  // A query that gives 0, and a run that fails after a good query.
  const auto zeroQuery = +[](const void*, int, void*, int, const FilterParam*, int) { return 0; };
  const auto failingRun = +[](const void* s, int n, void* t, int m, const FilterParam* f, int query) {
    return query ? TavConvertBitmap(s, n, t, m, f, query) : static_cast<int>(kChromiraFailed);
  };
  const auto garbage = +[](const void* s, int n, void* t, int m, const FilterParam* f, int query) {
    if (query) return TavConvertBitmap(s, n, t, m, f, query);
    std::memset(t, 0x5A, static_cast<std::size_t>(m));  // "success" with no bitmap in it
    return static_cast<int>(kChromiraOk);
  };
  for (TavConvertBitmapProc convert : {static_cast<TavConvertBitmapProc>(zeroQuery), static_cast<TavConvertBitmapProc>(failingRun),
                                       static_cast<TavConvertBitmapProc>(garbage), static_cast<TavConvertBitmapProc>(nullptr)}) {
    TImageFilter failing(convert);
    Picture kept = Grey(40);
    EXPECT_FALSE(failing.ApplyFilter(kept, Record(u"negative")));
    EXPECT_EQ(LevelOf(kept), 40);
    EXPECT_EQ(kept.Width(), 4);
  }
}

TEST(TParamRemember, StepsUndoAndRedoDeliverTheirRecordsInOrder) {
  TParamRemember log;
  log.BeginStep();
  log.AddRecord(Record(u"bright", 1));
  log.AddRecord(Record(u"contrast", 2));
  log.EndStep();
  log.BeginStep();
  log.AddRecord(Record(u"rotate", 90));
  log.EndStep();

  FilterParam out = Record(u"untouched");
  log.BeginUndo();
  ASSERT_TRUE(log.PopRecord(out));
  EXPECT_EQ(out.p1, 90);
  EXPECT_FALSE(log.PopRecord(out));
  EXPECT_EQ(out.p1, 90);
  log.EndUndo();
  log.BeginUndo();
  ASSERT_TRUE(log.PopRecord(out));
  EXPECT_EQ(out.p1, 1);
  ASSERT_TRUE(log.PopRecord(out));
  EXPECT_EQ(out.p1, 2);
  log.EndUndo();
  EXPECT_EQ(log.RecordCount(), 0);
  log.BeginRedo();
  ASSERT_TRUE(log.PopRecord(out));
  EXPECT_EQ(out.p1, 1);
  ASSERT_TRUE(log.PopRecord(out));
  EXPECT_EQ(out.p1, 2);
  log.EndRedo();
  EXPECT_EQ(log.StepCount(), 1);
  EXPECT_EQ(log.RecordCount(), 2);
}

TEST(TParamRemember, SixthStepAndTwentyFirstRecordDropTheOldest) {
  TParamRemember log;
  for (int step = 0; step < 6; ++step) {
    log.BeginStep();
    for (int r = 0; r < 4; ++r) log.AddRecord(Record(u"bright", step * 10 + r));
    log.EndStep();
  }
  EXPECT_EQ(log.StepCount(), 5);
  EXPECT_EQ(log.RecordCount(), 20);
  // Five undos take back steps 5 .. 1, each its own four records.
  for (int step = 5; step >= 1; --step) {
    log.BeginUndo();
    FilterParam out{};
    for (int r = 0; r < 4; ++r) {
      ASSERT_TRUE(log.PopRecord(out));
      EXPECT_EQ(out.p1, step * 10 + r);
    }
    log.EndUndo();
  }
  EXPECT_EQ(log.StepCount(), 0);
  log.ResetLog();
  EXPECT_EQ(log.RecordCount(), 0);
}

}  // namespace
