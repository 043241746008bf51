// Mixing music for an export: a minute of 44.1 kHz stereo WAV and a minute of MP3 into one MP3,
// and the same with a 48 kHz WAV that has to be resampled. Counters give seconds of sound mixed
// per second of work.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/folders.h"
#include "platform/text.h"
#include "sonerra/sonerra.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSeconds = 60;

// The folder is made on the first call, and later calls get the same path.
fs::path Folder() {
  static const fs::path folder = [] {
    fs::path path = platform::PrivateTempDir() / "audio_bench";
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

// A stereo WAV of two slowly beating tones.
fs::path ToneWav(int rate) {
  const fs::path path = Folder() / ("tone" + std::to_string(rate) + ".wav");
  // The rate is part of the name, so the 44100 and 48000 tones are separate files, and one that
  // exists is reused as it is.
  if (fs::exists(path)) return path;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<float> block(static_cast<std::size_t>(rate) * 2);
  for (int second = 0; second < kSeconds; ++second) {
    for (int i = 0; i < rate; ++i) {
      // Time runs on from second to second, so the sine has no jump where one block meets the
      // next. Left is 440 Hz and right 443 Hz, in interleaved samples.
      const double t = second + static_cast<double>(i) / rate;
      block[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t));
      block[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 443 * t));
    }
    sf_writef_float(file, block.data(), rate);
  }
  sf_close(file);
  return path;
}

AudioMixItem Item(const fs::path& path) {
  AudioMixItem item{};
  const std::u16string text = platform::ToUtf16(path.string());
  // The terminating zero is copied too: a path of 20 units takes 42 bytes.
  std::memcpy(item.path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  item.length = -1;
  item.volume = 80;
  item.lead_gap = 500;
  return item;
}

std::int32_t Mix(const std::vector<fs::path>& paths, const fs::path& output) {
  std::vector<AudioMixItem> items;
  for (const fs::path& path : paths) items.push_back(Item(path));
  std::vector<const AudioMixItem*> pointers;
  // Pointers are taken only after items has stopped growing, as a reallocation would leave earlier
  // ones dangling.
  for (const AudioMixItem& item : items) pointers.push_back(&item);
  return MixAudioToMp3File(pointers.data(), static_cast<std::int32_t>(pointers.size()), platform::ToUtf16(output.string()).c_str(), 0, 0, 0);
}

fs::path ToneMp3() {
  const fs::path path = Folder() / "tone.mp3";
  if (!fs::exists(path)) Mix({ToneWav(44100)}, path);
  return path;
}

// The inputs are made by the caller before the timed loop, so writing the tones is not measured.
// With two inputs an iteration counts as 120 seconds of sound: 10 iterations in 4 seconds give a
// rate of 300.
void MixBench(benchmark::State& state, const std::vector<fs::path>& inputs) {
  const fs::path output = Folder() / "mix.mp3";
  for (auto _ : state) {
    if (Mix(inputs, output) != MIX_OK) state.SkipWithError("mixing failed");
  }
  state.counters["sound_s_per_s"] =
      benchmark::Counter(static_cast<double>(kSeconds * inputs.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MixWavAndMp3(benchmark::State& state) { MixBench(state, {ToneWav(44100), ToneMp3()}); }
// Real time makes the rate count the wait for the whole mix, not just the main thread's processor
// time.
BENCHMARK(BM_MixWavAndMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MixResampled(benchmark::State& state) { MixBench(state, {ToneWav(48000), ToneMp3()}); }
BENCHMARK(BM_MixResampled)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
