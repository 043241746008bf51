// Pre-processing of 12-megapixel photos into 800 x 600 JPEGs, as the export does it (load,
// shrink to fit, hand out the BMP, write a baseline JPEG), side by side with ImageMagick's
// convert doing the same with its JPEG size hint. Photos and convert: see bench_photos.h.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "image/image.h"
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!TestPhotos().Make(kPhotoCount, "image_bench")) return 1;
  const unsigned cores = bench::Cores();
  benchmark::RegisterBenchmark("Preprocess/Tavrino", ConvertAll<Preprocess>, "ours", 1u)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/ImageMagick", ConvertAll<ImageMagick>, "magick", 1u)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/Tavrino/AllCores", ConvertAll<Preprocess>, "ours", cores)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/ImageMagick/AllCores", ConvertAll<ImageMagick>, "magick", cores)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
