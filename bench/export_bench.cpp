// The whole export job (the project copied, its photos pre-processed, the picture movie, the
// caption movie and the final movie with its control bar written as SWF; then as EXE, and with a
// theme) on a show of 12-megapixel photos at 800 x 600, each photo with a transition, a motion
// effect, two captions and a description, no music; beside it the floor:
// libjpeg-turbo decoding the same photos at a reduced scale and encoding them again, in one
// process on as many threads as the pre-processing uses. Both from a warm page cache, one run
// each. Peak resident memory of each run is reported as peak_rss_MB.
//
//   export_bench [--photos=N] [Google Benchmark options]
// N is the number of photos (default 200, the most a show holds). Photos: see bench_photos.h.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_photos.h"
#include "bench_show.h"
#include "bildex_thread.h"
#include "final_movie.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/window.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDefaultPhotoCount = 200;
// The pre-processing's workers: one per core, at most eight.
constexpr unsigned kMostWorkers = 8;

bench::BenchPhotos& TestPhotos() {
  static bench::BenchPhotos photos;
  return photos;
}

// What the job writes: the kind of output and the theme (none when empty).
struct Output {
  int exportType = kExportSwf;
  const char16_t* theme = u"";
};

void SetOutput(ProjectFile* show, const Output& output) {
  ProjectData* project = PFGetProjectData(show);
  ExportSettings settings = *PDGetExportSettings(project);
  settings.export_type = output.exportType;
  PDSetExportSettings(project, &settings);
  TemplateData data{};
  PDGetTemplateData(project, &data);
  platform::CopyCut(output.theme, data.id);
  PDSetTemplateData(project, &data);
  const fs::path folder = TestPhotos().Folder() / "output";
  fs::create_directories(folder);
  PDSetExportPath(project, platform::ToUtf16(folder.string()).c_str());
}

// Peak resident memory since the last reset, in megabytes.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMemoryMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return static_cast<double>(platform::LeadingInt(platform::ToUtf16(line.substr(6)))) / 1024.0;
  }
  return 0;
}

// Before a measured run: the photos in the page cache, the peak memory counted afresh.
void PrepareRun(benchmark::State& state) {
  state.PauseTiming();
  bench::WarmPageCache(TestPhotos().Files());
  ResetPeakMemory();
  state.ResumeTiming();
}

void SetCounters(benchmark::State& state, double peak) {
  state.counters["peak_rss_MB"] = peak;
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(TestPhotos().Files().size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ExportJob(benchmark::State& state, ProjectFile* show, Output output) {
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetOutput(show, output);
    state.ResumeTiming();
    PrepareRun(state);
    int terminal = -1;
    HWND window = platform::CreateMessageWindow([&](HWND, UINT message, WPARAM code, LPARAM) -> LRESULT {
      if (message == WM_EXPORT_NOTIFY && code != EXPORT_PROGRESS) terminal = static_cast<int>(code);
      if (message == WM_PREPROCESS_NOTIFY && code == PREPROCESS_ERROR) terminal = static_cast<int>(code);
      return 0;
    });
    bildex::TJobParts parts;
    parts.finalMovie = bildex::MakeFinalMovieStep();
    auto job = bildex::StartExport(PFGetProjectData(show), window, {}, std::move(parts));
    while (terminal < 0) {
      platform::WaitMessage(std::chrono::milliseconds(20));
      platform::ProcessPendingMessages();
    }
    job.reset();
    platform::DestroyWindow(window);
    peak = PeakMemoryMegabytes();
    if (terminal != EXPORT_FINISHED) state.SkipWithError("the export job failed (see Log/ExportError.log)");
  }
  SetCounters(state, peak);
}

void Floor(benchmark::State& state) {
  const auto& files = TestPhotos().Files();
  const unsigned workers = std::min(bench::Cores(), kMostWorkers);
  double peak = 0;
  for (auto _ : state) {
    PrepareRun(state);
    const bool done = bench::ForEachIndex(files.size(), workers, [&](std::size_t i) {
      return bench::JpegTurboShrink(files[i], TestPhotos().Folder() / ("floor" + std::to_string(i) + ".jpg"),
                                    static_cast<int>(bench::kBoxWidth * 1.2), static_cast<int>(bench::kBoxHeight * 1.2));
    });
    peak = PeakMemoryMegabytes();
    if (!done) state.SkipWithError("libjpeg-turbo failed");
  }
  SetCounters(state, peak);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = bench::TakePhotoCount(argc, argv, kDefaultPhotoCount);
  benchmark::Initialize(&argc, argv);
  MLInit(u"Language");
  MLLoadLanguageResByName(u"English");
  std::fprintf(stderr, "Making %zu photos of 4000 x 3000...\n", count);
  if (!TestPhotos().Make(count, "export_bench")) return 1;
  ProjectFile* show = bench::MakeShow(TestPhotos().Files());

  for (const auto& [name, output] : {std::pair{"ExportJob/SWF", Output{}}, std::pair{"ExportJob/EXE", Output{kExportExe}},
                                      std::pair{"ExportJob/BlueFrame", Output{kExportSwf, u"BlueFrame"}}}) {
    benchmark::RegisterBenchmark(name, ExportJob, show, output)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Floor/LibjpegTurbo", Floor)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PFDestroy(show);
  MLClose();
  return 0;
}
