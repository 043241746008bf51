// Packaging a 300 MB movie as a screen-saver installer (ExportToScreenSaver with SSM_PACKAGE:
// the saver made in the private temporary folder, then the package), against cp of the finished
// package, in one run. Each packaging runs in a child process so that its peak memory (the
// "peak_rss_MB" counter) is its own: the movie is streamed, never held whole.
//
// The movie is made once per run; each iteration hands the library a new hard link to it, as the
// library deletes the movie it was given.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drapix/drapix.h"
#include "platform/files.h"
#include "platform/text.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr std::uint64_t kMovieBytes = 300ull << 20;

struct Scratch {
  fs::path folder, movie, package;
};

const Scratch& Files() {
  static const Scratch scratch = [] {
    Scratch s;
    std::string folder = (fs::temp_directory_path() / "saver-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    s.folder = folder;
    s.movie = s.folder / "movie.swf";
    s.package = s.folder / "Show.exe";
    // Not a playable movie: the packaging never looks inside it.
    std::vector<std::byte> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::byte>(i * 2654435761u >> 13);
    const platform::UniqueFd fd(::open(s.movie.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    for (std::uint64_t done = 0; done < kMovieBytes; done += chunk.size()) platform::WriteAll(fd.Get(), chunk);
    return s;
  }();
  return scratch;
}

// Runs work in a child process; returns its exit status and its peak memory in bytes.
template <class Work>
std::pair<int, long> InChild(Work&& work) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(work());
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss * 1024L};
}

void BM_PackageMovie(benchmark::State& state) {
  const Scratch& files = Files();
  const fs::path link = files.folder / "~~movie.swf";
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(link);
    fs::create_hard_link(files.movie, link);
    fs::remove(files.package);  // freeing the old one's blocks is not part of the work, as for cp
    state.ResumeTiming();
    const auto [result, rss] = InChild([&] {
      return ExportToScreenSaver(platform::ToUtf16(link.string()).c_str(), SSM_PACKAGE, u"Show.exe",
                                 platform::ToUtf16(files.folder.string() + "/").c_str());
    });
    if (result != SSE_OK) state.SkipWithError("packaging failed");
    peak = std::max(peak, rss);
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMovieBytes));
}
BENCHMARK(BM_PackageMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CopyPackage(benchmark::State& state) {
  const Scratch& files = Files();
  if (!fs::exists(files.package)) {
    state.SkipWithError("run BM_PackageMovie first");
    return;
  }
  const fs::path copy = files.folder / "copy.exe";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(copy);
    state.ResumeTiming();
    const std::string source = files.package.string(), target = copy.string();
    char* arguments[] = {const_cast<char*>("cp"), const_cast<char*>(source.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t child = 0;
    int status = 0;
    if (::posix_spawnp(&child, "cp", nullptr, nullptr, arguments, environ) != 0 || ::waitpid(child, &status, 0) != child ||
        status != 0) {
      state.SkipWithError("cp failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMovieBytes));
}
BENCHMARK(BM_CopyPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The library's own folders (its private temporary folder) go to the scratch folder too.
  const Scratch& files = Files();
  ::setenv("XDG_RUNTIME_DIR", files.folder.c_str(), 1);
  ::setenv("TAVRINO_HOME", files.folder.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(files.folder);
  return 0;
}
