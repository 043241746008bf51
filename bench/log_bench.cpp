// QVLog of a short line against a bare write() of the same bytes to an appending file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ostrana/ostrana.h"

namespace {

constexpr char16_t kText[] = u"Export: picture 12 of 200 resized";

// The bytes QVLog writes for kText: time stamp, text, CR LF, as UTF-16LE.
const std::u16string& LineBytes() {
  static const std::u16string line = std::u16string(u"#2026-12-17 10:00:00#  ") + kText + u"\r\n";
  return line;
}

int BareFd() {
  static const int fd = [] {
    const std::string path = std::string(std::getenv("TAVRINO_HOME")) + "/bare.txt";
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  }();
  return fd;
}

void BM_QVLog(benchmark::State& state) {
  for (auto _ : state) QVLog(kText);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LineBytes().size() * 2));
}
BENCHMARK(BM_QVLog)->Threads(1)->Threads(8)->UseRealTime();

void BM_BareWrite(benchmark::State& state) {
  const std::u16string& line = LineBytes();
  for (auto _ : state) benchmark::DoNotOptimize(::write(BareFd(), line.data(), line.size() * 2));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size() * 2));
}
BENCHMARK(BM_BareWrite)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Logs go to a scratch folder, never to the user's own.
  std::string home = (std::filesystem::temp_directory_path() / "tavrino-bench-XXXXXX").string();
  if (!::mkdtemp(home.data())) return 1;
  ::setenv("TAVRINO_HOME", home.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  return 0;
}
