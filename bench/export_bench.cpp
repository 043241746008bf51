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

template <std::size_t N>
void Put(std::u16string_view text, char16_t (&array)[N]) {
  platform::CopyCut(text, array);
}

// The show: every photo 4 s long, joined by 1 s transitions of each kind in turn.
ProjectFile* MakeShow() {
  static const char16_t* const kTransitions[] = {u"Fade", u"Slide", u"Wipe", u"Zoom"};
  static const char16_t* const kMotions[] = {u"Left to Right", u"Right to Left", u"Top to Bottom", u"Bottom to Top"};
  static const char16_t* const kCaptionEffects[] = {u"Fade", u"Fly In", u"Zoom In", u"Typewriter"};
  ProjectFile* file = PFCreate();
  ProjectData* project = PFGetProjectData(file);
  ExportSettings settings = *PDGetExportSettings(project);
  settings.width = bench::kBoxWidth;
  settings.height = bench::kBoxHeight;
  settings.control_flag = 1;
  PDSetExportSettings(project, &settings);
  PDSetExportFileTitleName(project, u"bench");
  const auto& photos = TestPhotos().Files();
  for (std::size_t i = 0; i < photos.size(); ++i) {
    BaseElement* photo = PDInsertElement(project, 0, 0, nullptr);
    IESetFileName(photo, platform::ToUtf16(photos[i].string()).c_str());
    if (i > 0) {
      TransParam transition{};
      Put(kTransitions[i % 4], transition.strTransID);
      transition.duration = 1.0;
      PDSetElementTransParam(project, photo, &transition);
    }
    BESetBeginTime(photo, 3.0 * static_cast<double>(i));
    BESetEndTime(photo, 3.0 * static_cast<double>(i) + 4.0);
    IESetEffect(photo, kMotions[i % 4], nullptr);
    for (int k = 0; k < 2; ++k) {
      TextItem caption{};
      Put(k == 0 ? u"Summer by the sea" : u"with all of us", caption.text);
      Put(u"DejaVu Sans", caption.font_name);
      Put(kCaptionEffects[(i + k) % 4], caption.effect);
      caption.font_color = 0x00FFFFFF;
      caption.font_size = 18;
      caption.area[0] = 500;
      caption.area[1] = 500 + 1500 * k;
      IEAddInterestText(photo, &caption);
    }
    TextItem description{};
    Put(u"Photo " + platform::ToUtf16(std::to_string(i + 1)) + u"\r\nThe long walk along the beach", description.text);
    IESetDescriptionTextItem(photo, &description);
  }
  return file;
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
  Put(output.theme, data.id);
  PDSetTemplateData(project, &data);
  const fs::path folder = TestPhotos().Folder() / "output";
  fs::create_directories(folder);
  PDSetExportPath(project, platform::ToUtf16(folder.string()).c_str());
}

// Reads every photo once, so both runs start from the page cache.
void WarmPageCache() {
  for (const fs::path& photo : TestPhotos().Files()) (void)platform::ReadFileBytes(photo, std::uint64_t{1} << 30);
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
  WarmPageCache();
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
  ProjectFile* show = MakeShow();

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
