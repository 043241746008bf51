// One live-preview frame of the edit panel (bright, contrast, blur and sharpen track bars all
// non-zero, blur at 100) on a 720 x 540 photo, through the panel's filter runs (a BMP file image
// into the photo filters and one out again, for each of the four filters), against the same four
// filters on one picture in memory. The preview should cost at most 1.25 times the filters.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "edit_history.h"
#include "filters.h"
#include "image/picture.h"

namespace {

FilterParam Record(const char16_t* name, int p1) {
  FilterParam record{};
  std::memcpy(record.name, name, std::char_traits<char16_t>::length(name) * sizeof(char16_t));
  record.p1 = p1;
  return record;
}

// The records the panel previews for bright 40, contrast 30, blur 100, sharpen 50, in the order
// Apply stores them.
const FilterParam kRecords[] = {Record(u"bright", 40), Record(u"contrast", 30), Record(u"blur", 10), Record(u"sharpen", 50)};

// A photo-like picture: smooth colour fields with grain.
imaging::Picture Photo() {
  imaging::Picture picture(720, 540);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grain(-12, 12);
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x) {
      const int base[3] = {x * 255 / 720, y * 255 / 540, (x + y) * 255 / 1260};
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain(random), 0, 255));
    }
  }
  return picture;
}

void BM_LivePreviewFrame(benchmark::State& state) {
  const imaging::Picture current = Photo();
  const pavenna::TImageFilter filters;
  for (auto _ : state) {
    imaging::Picture preview = current.Clone();
    for (const FilterParam& record : kRecords) filters.ApplyFilter(preview, record);
    benchmark::DoNotOptimize(preview.FileImage().data());
  }
}
BENCHMARK(BM_LivePreviewFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_SameFiltersInMemory(benchmark::State& state) {
  const imaging::Picture current = Photo();
  for (auto _ : state) {
    imaging::Picture picture = current.Clone();
    for (const FilterParam& record : kRecords) picture = chromira::ApplyFilter(chromira::ParseFilter(record), std::move(picture));
    benchmark::DoNotOptimize(picture.FileImage().data());
  }
}
BENCHMARK(BM_SameFiltersInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
