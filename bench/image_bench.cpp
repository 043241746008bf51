// Pre-processing of 12-megapixel photos into 800 x 600 JPEGs, as the export does it (load,
// shrink to fit, hand out the BMP, write a baseline JPEG), side by side with ImageMagick's
// convert doing the same with its JPEG size hint.
//
// Photos: the JPEGs in $TAVRINO_BENCH_PHOTOS, else the real photographs of Debian's
// mate-backgrounds package (apt-get install mate-backgrounds), each scaled up to 4000 x 3000
// with a little grain so that its file is as large as a camera's. The convert program is
// $TAVRINO_BENCH_CONVERT, else "convert" from PATH.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image/image.h"
#include "image/picture.h"
#include "platform/folders.h"
#include "platform/text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kBoxWidth = 800;
constexpr int kBoxHeight = 600;
constexpr std::size_t kPhotoCount = 6;

struct Photos {
  fs::path folder;
  std::vector<fs::path> files;
};

Photos& TestPhotos() {
  static Photos photos;
  return photos;
}

const char* ConvertProgram() {
  const char* program = std::getenv("TAVRINO_BENCH_CONVERT");
  return program && *program ? program : "convert";
}

// Runs a program without a shell and waits for it; true when it exited with 0.
bool Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakePhotos() {
  Photos& photos = TestPhotos();
  const char* given = std::getenv("TAVRINO_BENCH_PHOTOS");
  const fs::path source = given && *given ? fs::path(given) : fs::path("/usr/share/backgrounds/mate/nature");
  std::vector<fs::path> originals;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(source, error)) {
    if (entry.path().extension() == ".jpg") originals.push_back(entry.path());
  }
  std::sort(originals.begin(), originals.end());
  if (originals.empty()) {
    std::fprintf(stderr, "No photos in %s: install mate-backgrounds or set TAVRINO_BENCH_PHOTOS.\n", source.c_str());
    return false;
  }
  photos.folder = platform::PrivateTempDir() / ("image_bench-" + std::to_string(::getpid()));
  fs::create_directory(photos.folder);
  for (std::size_t i = 0; i < kPhotoCount; ++i) {
    const fs::path photo = photos.folder / ("photo" + std::to_string(i) + ".jpg");
    if (!Run({ConvertProgram(), originals[i % originals.size()].string(), "-resize", "4000x3000!", "-attenuate", "0.4",
              "+noise", "Gaussian", "-quality", "92", photo.string()})) {
      std::fprintf(stderr, "convert failed on %s\n", originals[i % originals.size()].c_str());
      return false;
    }
    photos.files.push_back(photo);
  }
  return true;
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
  const std::string box = std::to_string(kBoxWidth) + "x" + std::to_string(kBoxHeight);
  return Run({ConvertProgram(), "-define", "jpeg:size=" + box, source.string(), "-resize", box, output.string()});
}

fs::path OutputFor(std::size_t index, const char* kind) {
  return TestPhotos().folder / (std::string(kind) + std::to_string(index) + ".jpg");
}

// One iteration converts every photo, one after the other or on all cores; the counter gives
// the time per photo.
template <bool (*Convert)(const fs::path&, const fs::path&)>
void ConvertAll(benchmark::State& state, const char* kind, unsigned workers) {
  const auto& files = TestPhotos().files;
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        if (!Convert(files[i], OutputFor(i, kind))) failed = true;
      }
    };
    std::vector<std::jthread> threads;
    for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    threads.clear();
    if (failed) state.SkipWithError("a conversion failed");
  }
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!MakePhotos()) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  benchmark::RegisterBenchmark("Preprocess/Tavrino", ConvertAll<Preprocess>, "ours", 1u)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/ImageMagick", ConvertAll<ImageMagick>, "magick", 1u)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/Tavrino/AllCores", ConvertAll<Preprocess>, "ours", cores)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preprocess/ImageMagick/AllCores", ConvertAll<ImageMagick>, "magick", cores)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code error;
  fs::remove_all(TestPhotos().folder, error);
  return 0;
}
