#include "bench_photos.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/folders.h"

extern char** environ;

namespace bench {
namespace fs = std::filesystem;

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

const char* ConvertProgram() {
  const char* program = std::getenv("TAVRINO_BENCH_CONVERT");
  return program && *program ? program : "convert";
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

bool ForEachIndex(std::size_t count, unsigned workers, const std::function<bool(std::size_t index)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      if (!work(i)) failed = true;
    }
  };
  std::vector<std::jthread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(run);
  run();
  threads.clear();
  return !failed;
}

bool ImageMagickShrink(const fs::path& source, const fs::path& output, int width, int height) {
  const std::string box = std::to_string(width) + "x" + std::to_string(height);
  return Run({ConvertProgram(), "-define", "jpeg:size=" + box, source.string(), "-resize", box, output.string()});
}

BenchPhotos::~BenchPhotos() {
  std::error_code error;
  if (!folder_.empty()) fs::remove_all(folder_, error);
}

bool BenchPhotos::Make(std::size_t count, const std::string& folderName, Shape shape) {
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
  folder_ = platform::PrivateTempDir() / (folderName + "-" + std::to_string(::getpid()));
  fs::create_directory(folder_);
  files_.clear();
  for (std::size_t i = 0; i < count; ++i) files_.push_back(folder_ / ("photo" + std::to_string(i) + ".jpg"));

  // One convert per photo, on every core: a few hundred photos take minutes one by one.
  return ForEachIndex(count, Cores(), [&](std::size_t i) {
    const fs::path& original = originals[i % originals.size()];
    const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height) + "!";
    if (Run({ConvertProgram(), original.string(), "-resize", size, "-attenuate", "0.4", "+noise", "Gaussian", "-interlace",
             "None", "-quality", std::to_string(shape.quality), files_[i].string()})) {
      return true;
    }
    std::fprintf(stderr, "convert failed on %s\n", original.c_str());
    return false;
  });
}

}  // namespace bench
