// The export's picture stage: PFEPreProcess on a project of 12-megapixel photos shrunk to
// 800 x 600 JPEGs, side by side with ImageMagick's convert doing the same resize with its JPEG
// size hint, one photo after the other (as the export goes through them) and on all cores.
// Photos and convert: see bench_photos.h.
//
//   preprocess_bench [--photos=N] [Google Benchmark options]
// N is the number of photos (default 12; a show holds up to 200).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "common/filter_param.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"

namespace {

namespace fs = std::filesystem;

using bench::kBoxHeight;
using bench::kBoxWidth;
constexpr std::size_t kDefaultPhotoCount = 12;

bench::BenchPhotos& TestPhotos() {
  static bench::BenchPhotos photos;
  return photos;
}

FilterParam Filter(std::u16string_view name, std::int32_t p1) {
  FilterParam filter{};
  std::copy(name.begin(), name.end(), filter.name);
  filter.p1 = p1;
  return filter;
}

// A project with every photo on the storyline, each with the given filters.
ProjectFile* MakeProject(const std::vector<FilterParam>& filters) {
  ProjectFile* file = PFCreate();
  for (const fs::path& photo : TestPhotos().Files()) {
    BaseElement* element = PDInsertElement(PFGetProjectData(file), 0, 0, nullptr);
    IESetFileName(element, platform::ToUtf16(photo.string()).c_str());
    for (const FilterParam& filter : filters) IEAddFilter(element, &filter);
  }
  return file;
}

void SetPerPhoto(benchmark::State& state) {
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(TestPhotos().Files().size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One iteration: the export copy made, pre-processed and destroyed (its JPEGs deleted).
void ExportCopy(benchmark::State& state, ProjectFile* project) {
  for (auto _ : state) {
    ProjectForExport* copy = PFECreate();
    PFELoadFromObject(copy, PFGetProjectData(project));
    if (PFEPreProcess(copy, kBoxWidth, kBoxHeight, -1.0, nullptr, 0) != 1) state.SkipWithError("the pre-processing failed");
    PFEDestroy(copy);
  }
  SetPerPhoto(state);
}

void ImageMagick(benchmark::State& state, unsigned workers) {
  const auto& files = TestPhotos().Files();
  for (auto _ : state) {
    const bool done = bench::ForEachIndex(files.size(), workers, [&](std::size_t i) {
      return bench::ImageMagickShrink(files[i], TestPhotos().Folder() / ("magick" + std::to_string(i) + ".jpg"), kBoxWidth,
                                      kBoxHeight);
    });
    if (!done) state.SkipWithError("convert failed");
  }
  SetPerPhoto(state);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = bench::TakePhotoCount(argc, argv, kDefaultPhotoCount);
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "Making %zu photos of 4000 x 3000...\n", count);
  if (!TestPhotos().Make(count, "preprocess_bench")) return 1;
  ProjectFile* plain = MakeProject({});
  ProjectFile* filtered = MakeProject({Filter(u"bright", 10), Filter(u"contrast", 20)});

  benchmark::RegisterBenchmark("PFEPreProcess", ExportCopy, plain)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PFEPreProcess/TwoFilters", ExportCopy, filtered)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ImageMagick", ImageMagick, 1u)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ImageMagick/AllCores", ImageMagick, bench::Cores())->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PFDestroy(filtered);
  PFDestroy(plain);
  return 0;
}
