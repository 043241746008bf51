// The audio player: one sound file decoded by the library's readers and played through
// PulseAudio's simple API on a worker thread. The worker alone touches the reader and the
// server connection while it runs; the caller's thread touches them only when no worker runs
// (every operation stops the worker first), so neither needs a lock.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "sonerra/sonerra.h"
#include "sonerra/sound_reader.h"

namespace sonerra {
namespace {

// The longest piece handed to the server at once, and how far the server's buffer runs ahead
// of what is heard, enough that a busy machine does not starve the sound; a stop flushes it.
constexpr int kChunkMilliseconds = 50;
constexpr int kBufferMilliseconds = 250;

struct SimpleDeleter {
  void operator()(pa_simple* connection) const noexcept { pa_simple_free(connection); }
};
using Connection = std::unique_ptr<pa_simple, SimpleDeleter>;

// A playback stream for float samples of the file's format; null when no server answers.
Connection Connect(const SoundFormat& format) {
  pa_sample_spec samples{};
  samples.format = PA_SAMPLE_FLOAT32LE;
  samples.rate = static_cast<std::uint32_t>(format.sampleRate);
  samples.channels = static_cast<std::uint8_t>(format.channels);
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(format.channels) * sizeof(float);
  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = static_cast<std::uint32_t>(format.sampleRate) * kBufferMilliseconds / 1000 * frameBytes;
  buffer.prebuf = static_cast<std::uint32_t>(-1);
  buffer.minreq = static_cast<std::uint32_t>(-1);
  buffer.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  return Connection(
      pa_simple_new(nullptr, "Tavrino", PA_STREAM_PLAYBACK, nullptr, "Narration", &samples, nullptr, &buffer, &error));
}

}  // namespace
}  // namespace sonerra

class AudioPlayer {
 public:
  AudioPlayer() = default;
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;
  ~AudioPlayer() { Close(); }

  bool Open(const char16_t* path) {
    Close();
    if (!path || !*path) return false;
    try {
      auto reader = sonerra::SoundReader::Open(platform::ToUtf8(platform::View16(path)));
      auto connection = sonerra::Connect(reader->Format());
      if (!connection) return false;
      reader_ = std::move(reader);
      connection_ = std::move(connection);
      return true;
    } catch (const sonerra::SoundError&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  void SetCallback(HWND window, UINT message) {
    window_ = window;
    message_ = message;
  }

  void Play(double from, double to) {
    Stop();
    if (!reader_) return;
    const auto rate = static_cast<std::int64_t>(reader_->Format().sampleRate);
    const std::int64_t first = from < 0 ? 0 : static_cast<std::int64_t>(std::floor(from * static_cast<double>(rate)));
    const std::int64_t last = to < 0 ? -1 : static_cast<std::int64_t>(std::floor(to * static_cast<double>(rate)));
    if (last >= 0 && last <= first) return;
    stop_ = false;
    worker_ = std::thread([this, first, last, window = window_, message = message_] { Run(first, last, window, message); });
  }

  void Stop() {
    if (!worker_.joinable()) return;
    stop_ = true;
    worker_.join();
  }

  void Close() {
    Stop();
    connection_.reset();
    reader_.reset();
  }

 private:
  // The worker: decodes chunk after chunk and writes it; at the natural end waits until the
  // sound has been played and posts the end notice.
  void Run(std::int64_t first, std::int64_t last, HWND window, UINT message) noexcept {
    bool finished = false;
    try {
      const sonerra::SoundFormat& format = reader_->Format();
      const auto chunkFrames = static_cast<std::int64_t>(std::max(1, format.sampleRate * sonerra::kChunkMilliseconds / 1000));
      std::vector<float> samples(static_cast<std::size_t>(chunkFrames * format.channels));
      reader_->Seek(first);
      std::int64_t position = first;
      int error = 0;
      while (!stop_) {
        std::int64_t wanted = chunkFrames;
        if (last >= 0) wanted = std::min(wanted, last - position);
        if (wanted <= 0) break;
        const std::size_t frames =
            reader_->Read(std::span(samples.data(), static_cast<std::size_t>(wanted * format.channels)));
        if (frames == 0) break;
        position += static_cast<std::int64_t>(frames);
        if (pa_simple_write(connection_.get(), samples.data(), frames * format.channels * sizeof(float), &error) < 0) {
          return;  // the server went away: no end to report
        }
      }
      if (stop_) {
        pa_simple_flush(connection_.get(), &error);
        return;
      }
      finished = pa_simple_drain(connection_.get(), &error) >= 0;
    } catch (...) {
      // A damaged stretch ends the playback where it is, as a natural end.
      finished = !stop_;
    }
    if (finished && !stop_ && window) platform::PostMessage(window, message, APN_PLAY_END, 0);
  }

  std::unique_ptr<sonerra::SoundReader> reader_;
  sonerra::Connection connection_;
  HWND window_ = nullptr;
  UINT message_ = WM_AUDIO_PLAYER_NOTIFY;
  std::atomic<bool> stop_{false};
  std::thread worker_;  // last, so that it is joined (by Close) before the rest is destroyed
};

extern "C" {

AudioPlayer* APCreateAudioPlayer() { return new (std::nothrow) AudioPlayer(); }

void APDestroyAudioPlayer(AudioPlayer* player) { delete player; }

std::int32_t APOpen(AudioPlayer* player, const char16_t* path) { return player && player->Open(path) ? 1 : 0; }

void APSetCallback(AudioPlayer* player, HWND window, UINT message) {
  if (player) player->SetCallback(window, message);
}

void APPlay(AudioPlayer* player, double from, double to) {
  if (!player) return;
  try {
    player->Play(from, to);
  } catch (...) {
    // No thread could be started: nothing plays.
  }
}

void APStop(AudioPlayer* player) {
  if (player) player->Stop();
}

void APClose(AudioPlayer* player) {
  if (player) player->Close();
}

}  // extern "C"
