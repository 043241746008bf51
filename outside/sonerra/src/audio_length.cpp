// GetAudioLength: WAV through libsndfile, MP3 through libmpg123.

#include <mpg123.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "sonerra/sonerra.h"

namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

// Sample frames at a rate, as whole milliseconds.
std::int32_t FramesToMilliseconds(std::int64_t frames, std::int64_t rate) {
  if (frames <= 0 || rate <= 0) return 0;
  const std::int64_t ms = frames / rate * 1000 + frames % rate * 1000 / rate;
  return ms > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(ms);
}

// True for the RIFF family of WAV containers ("RIFF", "RIFX" or "RF64" and then "WAVE").
bool LooksLikeWav(const std::string& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<char, 12> head{};
  if (!fd.Valid() || ::read(fd.Get(), head.data(), head.size()) != static_cast<ssize_t>(head.size())) return false;
  const std::string_view magic(head.data(), 4);
  return (magic == "RIFF" || magic == "RIFX" || magic == "RF64") && std::string_view(head.data() + 8, 4) == "WAVE";
}

std::int32_t WavLength(const std::string& path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return 0;
  return FramesToMilliseconds(info.frames, info.samplerate);
}

std::int32_t Mp3Length(const std::string& path) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });
  int error = MPG123_OK;
  std::unique_ptr<mpg123_handle, Mpg123Deleter> handle(mpg123_new(nullptr, &error));
  if (!handle) return 0;
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK) return 0;
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK) return 0;
  if (mpg123_scan(handle.get()) != MPG123_OK) return 0;
  return FramesToMilliseconds(mpg123_length(handle.get()), rate);
}

}  // namespace

extern "C" std::int32_t GetAudioLength(const char16_t* path) {
  if (!path || !*path) return 0;
  try {
    const std::string file = platform::ToUtf8(platform::View16(path));
    return LooksLikeWav(file) ? WavLength(file) : Mp3Length(file);
  } catch (const std::exception&) {
    return 0;
  }
}
