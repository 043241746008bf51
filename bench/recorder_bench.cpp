// The narration recorder against parec: both record the same source of a private sound server (a
// 440 Hz tone) for the same ten seconds side by side. Counters: how far each file's length is from
// the time it recorded (ms; nothing dropped or repeated keeps it small) and the CPU time each
// spent (ms; the recorder blocks on the server rather than polling, so it should stay within
// twice parec's).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/settings_file.h"
#include "platform/text.h"
#include "pulse_server.h"
#include "test_support.h"
#include "vocalti/vocalti.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kRecording = std::chrono::seconds(10);

double CpuSecondsOfSelf() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of a running process, from /proc.
double CpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double WavSeconds(const fs::path& wav) {
  std::string out;
  testing_support::RunCommand("soxi -D " + testing_support::ShellQuote(wav.string()) + " 2>/dev/null", &out);
  return std::atof(out.c_str());
}

void VocaltiAgainstParec(benchmark::State& state) {
  testing_support::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  testing_support::PulseServer server(dir / "pulse");
  if (!server.Ready()) {
    state.SkipWithError(("no sound server: " + server.Why()).c_str());
    return;
  }
  const auto tone = server.PlaySineTone(440);
  auto settings = platform::SettingsFile::Load(dir / "config" / "tavrino" / "recorder");
  settings.Set("Source", testing_support::PulseServer::kMonitor);
  settings.Save();
  RecInit();
  for (auto _ : state) {
    const fs::path ours = dir / "vocalti.wav", theirs = dir / "parec.wav";
    const double cpuBefore = CpuSecondsOfSelf();
    // The recording runs from RecStart's return (the stream is open) to the call of RecStop.
    if (RecStart(platform::ToUtf16(ours.string()).c_str(), nullptr, 0) != REC_OK) {
      state.SkipWithError("the recorder did not start");
      break;
    }
    const auto ourStart = Clock::now();
    auto parec = server.Capture(theirs, 44100);
    // parec records from when its stream delivers: its file starts growing then.
    testing_support::WaitFor([&] { return fs::exists(theirs) && fs::file_size(theirs) > 44; }, std::chrono::seconds(10));
    const auto theirStart = Clock::now();
    std::this_thread::sleep_until(ourStart + kRecording);
    const auto ourEnd = Clock::now();
    const std::int32_t result = RecStop();
    const double ourCpu = CpuSecondsOfSelf() - cpuBefore;
    std::this_thread::sleep_until(theirStart + kRecording);
    const double theirCpu = CpuSecondsOf(parec->Pid());
    parec->Stop(SIGINT);
    const auto theirEnd = Clock::now();
    if (result != REC_OK) state.SkipWithError("the recording did not come out whole");
    const double ourTime = std::chrono::duration<double>(ourEnd - ourStart).count();
    const double theirTime = std::chrono::duration<double>(theirEnd - theirStart).count();
    state.counters["vocalti_off_ms"] = (WavSeconds(ours) - ourTime) * 1000.0;
    state.counters["parec_off_ms"] = (WavSeconds(theirs) - theirTime) * 1000.0;
    state.counters["vocalti_cpu_ms"] = ourCpu * 1000.0;
    state.counters["parec_cpu_ms"] = theirCpu * 1000.0;
    state.counters["cpu_ratio"] = theirCpu > 0 ? ourCpu / theirCpu : 0.0;
  }
  RecRelease();
  ::unsetenv("XDG_CONFIG_HOME");
}
BENCHMARK(VocaltiAgainstParec)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
