// Storyline thumbnails (160 x 120) of 200 camera photos: the thumbnail loader's workers against
// ImageMagick's convert with its JPEG size hint and -thumbnail, one photo at a time and on all
// cores. While the loader works, the benchmark's thread plays the window's thread: it requests
// every thumbnail and repaints (looks all of them up) each time one is ready; the counters give
// the longest it was held up by one call or one repaint, and the most the cache held.
// Photos and convert: see bench_photos.h.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "image/thumbnail_loader.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPhotoCount = 200;
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;

bench::BenchPhotos& TestPhotos() {
  static bench::BenchPhotos photos;
  return photos;
}

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Thumbnails of every photo by the loader, with the window's thread simulated on this thread.
void Loader(benchmark::State& state, unsigned workers) {
  std::vector<std::u16string> paths;
  for (const fs::path& file : TestPhotos().Files()) paths.push_back(platform::ToUtf16(file.string()));
  double longestHold = 0.0;
  std::size_t mostCached = 0;
  std::size_t limit = 0;
  std::size_t placeholders = 0;
  for (auto _ : state) {
    std::mutex mutex;  // protects ready
    std::condition_variable changed;
    std::size_t ready = 0;
    imaging::ThumbnailLoader loader({.box = {kThumbWidth, kThumbHeight}, .workers = workers},
                                    [&](const std::u16string&, std::shared_ptr<const imaging::Thumbnail>) {
                                      std::lock_guard lock(mutex);
                                      ++ready;
                                      changed.notify_one();
                                    },
                                    nullptr);
    limit = loader.CacheLimit();
    for (const std::u16string& path : paths) {
      const Clock::time_point start = Clock::now();
      loader.Request(path);
      longestHold = std::max(longestHold, Milliseconds(Clock::now() - start));
    }
    std::size_t seen = 0;
    while (seen < paths.size()) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready > seen; });
        seen = ready;
      }
      // A repaint: every thumbnail looked up, as a storyline showing all of them would.
      const Clock::time_point start = Clock::now();
      std::size_t found = 0;
      placeholders = 0;
      for (const std::u16string& path : paths) {
        if (const auto thumbnail = loader.Find(path)) {
          ++found;
          placeholders += thumbnail->placeholder ? 1 : 0;
        }
      }
      benchmark::DoNotOptimize(found);
      longestHold = std::max(longestHold, Milliseconds(Clock::now() - start));
      mostCached = std::max(mostCached, loader.CacheBytes());
    }
  }
  if (placeholders > 0) state.SkipWithError("a photo could not be read");
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(paths.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["gui_longest_ms"] = longestHold;
  state.counters["cache_MB"] = static_cast<double>(mostCached) / (1 << 20);
  state.counters["cache_limit_MB"] = static_cast<double>(limit) / (1 << 20);
}

bool ImageMagickThumbnail(std::size_t index) {
  const fs::path& source = TestPhotos().Files()[index];
  const fs::path output = TestPhotos().Folder() / ("thumb" + std::to_string(index) + ".jpg");
  const std::string box = std::to_string(kThumbWidth) + "x" + std::to_string(kThumbHeight);
  const std::string hint = std::to_string(2 * kThumbWidth) + "x" + std::to_string(2 * kThumbHeight);
  return bench::Run({bench::ConvertProgram(), "-define", "jpeg:size=" + hint, source.string(), "-thumbnail", box,
                     output.string()});
}

void ImageMagick(benchmark::State& state, unsigned workers) {
  for (auto _ : state) {
    if (!bench::ForEachIndex(TestPhotos().Files().size(), workers, ImageMagickThumbnail)) {
      state.SkipWithError("convert failed");
    }
  }
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(TestPhotos().Files().size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!TestPhotos().Make(kPhotoCount, "thumbnail_bench")) return 1;
  const unsigned cores = bench::Cores();
  benchmark::RegisterBenchmark("Thumbnails/Tavrino/OneWorker", Loader, 1u)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Thumbnails/ImageMagick/OneAtATime", ImageMagick, 1u)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Thumbnails/Tavrino", Loader, 0u)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Thumbnails/ImageMagick/AllCores", ImageMagick, cores)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
