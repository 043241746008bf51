// Pre-processing of 12-megapixel photos into 800 x 600 JPEGs, as the export does it (load,
// shrink to fit, hand out the BMP, write a baseline JPEG), side by side with ImageMagick's
// convert doing the same with its JPEG size hint. Photos and convert: see bench_photos.h.
// Beside them the row resampler alone, on pictures in memory: the export's shrink of a JPEG
// decoded at a quarter (1000 x 750 -> 960 x 720) and a growing picture (640 x 480 -> 960 x 720).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "image/image.h"
#include "image/photo_stream.h"
#include "image/picture.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

using bench::kBoxHeight;
using bench::kBoxWidth;
constexpr std::size_t kPhotoCount = 6;

bench::BenchPhotos& TestPhotos() {
  static bench::BenchPhotos photos;
  return photos;
}

// The export's conversion of one photo, minus the filters.
bool Preprocess(const fs::path& source, const fs::path& output) {
  BitmapImage image;
  if (!image.Load(platform::ToUtf16(source.string()).c_str())) return false;
  const imaging::Size size{image.GetBitmapWidth(), image.GetBitmapHeight()};
  if (size.width > kBoxWidth || size.height > kBoxHeight) {
    const imaging::Size fitted = imaging::FitInside(size, {kBoxWidth, kBoxHeight});
    image.SetBackColor(0);
    image.Resize(fitted.width, fitted.height);
  }
  int bytes = 0;
  const std::uint8_t* bmp = image.GetBitmapData(&bytes);
  if (bmp == nullptr) return false;
  const std::vector<std::uint8_t> working(bmp, bmp + bytes);  // the export's working copy
  return SaveBitmapAsJpeg(platform::ToUtf16(output.string()).c_str(), working.data(), kBoxWidth, kBoxHeight,
                          kJpegSizeFitShrinkOnly, 0, 0) != 0;
}

bool ImageMagick(const fs::path& source, const fs::path& output) {
  return bench::ImageMagickShrink(source, output, kBoxWidth, kBoxHeight);
}

fs::path OutputFor(std::size_t index, const char* kind) {
  return TestPhotos().Folder() / (std::string(kind) + std::to_string(index) + ".jpg");
}

// One iteration converts every photo, one after the other or on all cores; the counter gives
// the time per photo.
template <bool (*Convert)(const fs::path&, const fs::path&)>
void ConvertAll(benchmark::State& state, const char* kind, unsigned workers) {
  const auto& files = TestPhotos().Files();
  for (auto _ : state) {
    if (!bench::ForEachIndex(files.size(), workers, [&](std::size_t i) { return Convert(files[i], OutputFor(i, kind)); })) {
      state.SkipWithError("a conversion failed");
    }
  }
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A bottom-up 24-bit BMP of noise: the library streams its rows to the resampler as they stand.
std::vector<std::uint8_t> NoiseBmp(int width, int height) {
  const auto stride = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
  const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> bmp(54 + pixels);
  const auto put32 = [&bmp](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bmp.size()));
  put32(10, 54);                                  // pixel offset
  put32(14, 40);                                  // info header size
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));  // positive: bottom-up
  bmp[26] = 1;                                    // planes
  bmp[28] = 24;                                   // bits per pixel, no compression
  put32(34, pixels);
  std::mt19937 noise(7);
  for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<std::uint8_t>(noise());
  return bmp;
}

class DiscardRows final : public imaging::RowSink {
 public:
  void Row(const std::uint8_t* bgr) override { benchmark::DoNotOptimize(bgr); }
};

void ResampleRows(benchmark::State& state, imaging::Size source, imaging::Size target) {
  const std::vector<std::uint8_t> bmp = NoiseBmp(source.width, source.height);
  imaging::StreamScratch scratch;
  DiscardRows sink;
  for (auto _ : state) imaging::StreamBmpImage(bmp, target, 0, sink, scratch);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!TestPhotos().Make(kPhotoCount, "image_bench")) return 1;
  const unsigned cores = bench::Cores();
  benchmark::RegisterBenchmark("Preprocess/Tavrino", ConvertAll<Preprocess>, "ours", 1u)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/ImageMagick", ConvertAll<ImageMagick>, "magick", 1u)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/Tavrino/AllCores", ConvertAll<Preprocess>, "ours", cores)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/ImageMagick/AllCores", ConvertAll<ImageMagick>, "magick", cores)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Resample/Shrink1000x750To960x720", ResampleRows, imaging::Size{1000, 750}, imaging::Size{960, 720})
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Resample/Grow640x480To960x720", ResampleRows, imaging::Size{640, 480}, imaging::Size{960, 720})
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
