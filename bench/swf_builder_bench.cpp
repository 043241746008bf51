// Building a slide-show movie from 200 baseline JPEGs of about 1 MB each with the movie builder
// (per photo its image, a shape filled with it, a placement and a second of frames; the body
// built and the movie saved), against reading the same files and writing their total bytes once.
// The builder should add no copy of the picture data: each file's bytes go straight into the
// movie body and from there to the file.
//
// The photos are made once per run from the real photographs of Debian's mate-backgrounds
// package (or $TAVRINO_BENCH_PHOTOS) with ImageMagick, 2304 x 1728 with a little grain.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_photos.h"
#include "platform/folders.h"
#include "swf/byte_buffer.h"
#include "swf/flash_movie.h"
#include "swf/media_input.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPhotos = 200;
constexpr int kFramesPerPhoto = 12;

// The photos, made on first use and removed at exit.
class Photos {
 public:
  static Photos& Get() {
    static Photos photos;
    return photos;
  }
  bool Ok() const { return ok_; }
  const std::vector<fs::path>& Files() const { return photos_.Files(); }
  std::uint64_t TotalBytes() const { return totalBytes_; }

 private:
  Photos() {
    ok_ = photos_.Make(kPhotos, "swf-builder-bench", {.width = 2304, .height = 1728, .quality = 88});
    if (!ok_) return;
    // Read every photo once, so that both benchmarks start from the page cache and neither pays
    // for the write-back of the freshly made files.
    ::sync();
    for (const auto& file : Files()) {
      const swf::MediaFileInput input(file);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(input.Size()));
      totalBytes_ += input.ReadAt(0, bytes);
    }
  }

  bench::BenchPhotos photos_;
  std::uint64_t totalBytes_ = 0;
  bool ok_ = false;
};

fs::path OutputFile(const char* name) { return platform::PrivateTempDir() / name; }

void BM_BuildJpegMovie(benchmark::State& state) {
  const Photos& photos = Photos::Get();
  if (!photos.Ok()) {
    state.SkipWithError("no photos");
    return;
  }
  const fs::path output = OutputFile("swf_builder_bench.swf");
  std::uint64_t fileBytes = 0;
  for (auto _ : state) {
    swf::TFlashMovie movie(0, 0, 800, 600, 12, true);
    movie.GetBackgroundColor().SetRGB({0, 0, 0});
    for (std::size_t i = 0; i < photos.Files().size(); ++i) {
      swf::TFlashImage& image = movie.AddImage(photos.Files()[i]);
      swf::TFlashShape& shape = movie.AddShapeImage(image);
      if (i > 0) movie.RemoveObject(1);
      movie.PlaceObject(&shape, 1).SetScale(800.0f / image.GetWidth(), 600.0f / image.GetHeight());
      movie.ShowFrame(kFramesPerPhoto);
    }
    movie.BuildBody();
    movie.SaveToFile(output);
    fileBytes = movie.FileLength;
  }
  std::filesystem::remove(output);
  state.counters["MB"] = static_cast<double>(fileBytes) / 1e6;
  state.counters["photo_MB"] = static_cast<double>(photos.TotalBytes()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * photos.TotalBytes()));
}
BENCHMARK(BM_BuildJpegMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// The yardstick: every photo read into one buffer made large enough at once, then its bytes
// written with one fwrite.
void BM_ReadFilesWriteOnce(benchmark::State& state) {
  const Photos& photos = Photos::Get();
  if (!photos.Ok()) {
    state.SkipWithError("no photos");
    return;
  }
  const fs::path output = OutputFile("swf_builder_bench_fwrite.bin");
  for (auto _ : state) {
    swf::ByteBuffer all;
    all.Reserve(static_cast<std::size_t>(photos.TotalBytes()));
    for (const auto& file : photos.Files()) {
      const swf::MediaFileInput input(file);
      const auto size = static_cast<std::size_t>(input.Size());
      if (input.ReadAt(0, {all.Append(size), size}) != size) state.SkipWithError("short read");
    }
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!out || std::fwrite(all.Data(), 1, all.Size(), out) != all.Size()) state.SkipWithError("fwrite failed");
    if (out) std::fclose(out);
  }
  std::filesystem::remove(output);
  state.counters["MB"] = static_cast<double>(photos.TotalBytes()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * photos.TotalBytes()));
}
BENCHMARK(BM_ReadFilesWriteOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace

BENCHMARK_MAIN();
