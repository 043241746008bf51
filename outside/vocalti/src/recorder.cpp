// The recorder: a PulseAudio record stream read on a worker thread into a WAV file. The worker
// alone touches the stream and the file while it runs; the caller's thread touches them only
// before it starts and after it has been joined, so neither needs a lock.

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "sources.h"
#include "vocalti/vocalti.h"

namespace vocalti {
namespace {

constexpr int kRate = 44100;
// The server hands the sound over in pieces this long: short enough that a pause or a stop cuts
// the recording within a few milliseconds of the call, long enough to cost little.
constexpr int kPieceFrames = kRate / 100;

struct SimpleDeleter {
  void operator()(pa_simple* connection) const noexcept { pa_simple_free(connection); }
};
using Connection = std::unique_ptr<pa_simple, SimpleDeleter>;

struct SoundFileDeleter {
  void operator()(SNDFILE* file) const noexcept { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileDeleter>;

Connection ConnectSource(const std::string& source) {
  pa_sample_spec samples{};
  samples.format = PA_SAMPLE_S16LE;
  samples.rate = kRate;
  samples.channels = 1;
  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = static_cast<std::uint32_t>(-1);
  buffer.prebuf = static_cast<std::uint32_t>(-1);
  buffer.minreq = static_cast<std::uint32_t>(-1);
  buffer.fragsize = kPieceFrames * sizeof(std::int16_t);
  int error = 0;
  return Connection(pa_simple_new(nullptr, "Tavrino", PA_STREAM_RECORD, source.empty() ? nullptr : source.c_str(),
                                  "Narration", &samples, nullptr, &buffer, &error));
}

SoundFile CreateWav(const std::filesystem::path& path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  return SoundFile(sf_open(path.c_str(), SFM_WRITE, &info));
}

class Recording {
 public:
  Recording(Connection connection, SoundFile file, std::int32_t* state)
      : connection_(std::move(connection)), file_(std::move(file)), state_(state) {
    Tell(REC_STATE_RECORDING);
    worker_ = std::thread([this] { Run(); });
  }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  ~Recording() { Finish(); }

  void Pause() {
    paused_ = true;
    if (outcome_ == REC_OK) Tell(REC_STATE_PAUSED);
  }
  void Resume() {
    paused_ = false;
    if (outcome_ == REC_OK) Tell(REC_STATE_RECORDING);
  }

  // Stops the worker, closes the stream and completes the file; what became of the recording.
  std::int32_t Finish() {
    if (!worker_.joinable()) return outcome_;
    stop_ = true;
    worker_.join();
    connection_.reset();
    // sf_close writes the header's sizes; a file that cannot be completed is not whole.
    if (sf_close(file_.release()) != 0 && outcome_ == REC_OK) outcome_ = REC_BROKEN;
    Tell(REC_STATE_IDLE);
    return outcome_;
  }

 private:
  void Tell(RecState state) {
    if (state_) std::atomic_ref<std::int32_t>(*state_).store(state);
  }

  void Run() {
    std::vector<std::int16_t> piece(kPieceFrames);
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(connection_.get(), piece.data(), piece.size() * sizeof(piece[0]), &error) < 0) {
        EndEarly(REC_BROKEN);
        return;
      }
      if (paused_ || stop_) continue;
      if (sf_write_short(file_.get(), piece.data(), static_cast<sf_count_t>(piece.size())) !=
          static_cast<sf_count_t>(piece.size())) {
        EndEarly(REC_DISK_FULL);
        return;
      }
    }
  }

  void EndEarly(std::int32_t outcome) {
    outcome_ = outcome;
    Tell(REC_STATE_STOPPED_EARLY);
  }

  Connection connection_;
  SoundFile file_;
  std::int32_t* state_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> paused_ = false;
  std::atomic<std::int32_t> outcome_ = REC_OK;
  std::thread worker_;
};

struct Recorder {
  std::mutex mutex;
  bool ready = false;
  std::unique_ptr<Recording> recording;
};

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

std::int32_t Start(const char16_t* wavPath, std::int32_t* state) {
  if (platform::View16(wavPath).empty()) return REC_BAD_ARGUMENTS;
  const std::filesystem::path path = platform::ToUtf8(platform::View16(wavPath));
  Recorder& recorder = TheRecorder();
  std::lock_guard lock(recorder.mutex);
  if (!recorder.ready || recorder.recording) return REC_NOT_READY;
  // An old recording never stands in for a failed new one.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  Connection connection = ConnectSource(ChosenSource());
  if (!connection) return REC_NO_SERVER;
  SoundFile file = CreateWav(path);
  if (!file) return REC_FILE_FAILED;
  recorder.recording = std::make_unique<Recording>(std::move(connection), std::move(file), state);
  return REC_OK;
}

template <typename Action>
std::int32_t WithRecording(Action action) {
  Recorder& recorder = TheRecorder();
  std::lock_guard lock(recorder.mutex);
  if (!recorder.recording) return REC_NOT_READY;
  action(recorder);
  return REC_OK;
}

}  // namespace
}  // namespace vocalti

extern "C" {

std::int32_t RecInit() {
  vocalti::Recorder& recorder = vocalti::TheRecorder();
  std::lock_guard lock(recorder.mutex);
  recorder.ready = true;
  return REC_OK;
}

std::int32_t RecRelease() {
  vocalti::Recorder& recorder = vocalti::TheRecorder();
  std::lock_guard lock(recorder.mutex);
  recorder.recording.reset();
  recorder.ready = false;
  return REC_OK;
}

std::int32_t RecStart(const char16_t* wavPath, std::int32_t* state, std::int32_t) {
  try {
    return vocalti::Start(wavPath, state);
  } catch (const std::exception&) {
    return REC_FILE_FAILED;
  }
}

std::int32_t RecPause() {
  return vocalti::WithRecording([](vocalti::Recorder& recorder) { recorder.recording->Pause(); });
}

std::int32_t RecResume() {
  return vocalti::WithRecording([](vocalti::Recorder& recorder) { recorder.recording->Resume(); });
}

std::int32_t RecStop() {
  vocalti::Recorder& recorder = vocalti::TheRecorder();
  std::lock_guard lock(recorder.mutex);
  if (!recorder.recording) return REC_NOT_READY;
  const std::int32_t outcome = recorder.recording->Finish();
  recorder.recording.reset();
  return outcome;
}

}  // extern "C"
