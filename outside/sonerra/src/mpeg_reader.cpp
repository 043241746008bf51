// MPEG audio files through libmpg123, decoded gapless to 32-bit float. A file whose LAME/Info
// header frame gives its exact length is checked against that length, so a truncated download
// is refused instead of being played short.

#include <mpg123.h>

#include <cstdio>
#include <mutex>

#include "readers.h"

namespace sonerra {
namespace {

// An MPEG frame of slack for headers that count one frame more or less than they hold.
constexpr std::int64_t kLengthTolerance = 1152;

struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

class MpegReader final : public SoundReader {
 public:
  MpegReader(const std::filesystem::path& path, platform::UniqueFd fd, Mpg123Handle handle, const SoundFormat& format, std::int64_t declared)
      : SoundReader(path, format), fd_(std::move(fd)), handle_(std::move(handle)), declaredFrames_(declared) {}

  std::int64_t CountFrames() override {
    if (frames_ < 0) {
      if (mpg123_scan(handle_.get()) != MPG123_OK) Fail(std::string("cannot scan: ") + mpg123_strerror(handle_.get()));
      const off_t length = mpg123_length(handle_.get());
      if (length < 0) Fail("unknown length");
      CheckNotShort(length);
      frames_ = length;
    }
    return frames_;
  }

  void Seek(std::int64_t frame) override {
    if (frame < 0) frame = 0;
    if (frames_ >= 0 && frame >= frames_) {
      atEnd_ = true;
      return;
    }
    atEnd_ = false;
    if (mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET) < 0) Fail(std::string("cannot seek: ") + mpg123_strerror(handle_.get()));
  }

  std::size_t Read(std::span<float> samples) override {
    const auto channels = static_cast<std::size_t>(Format().channels);
    const std::size_t frameBytes = channels * sizeof(float);
    const std::size_t bytes = samples.size() / channels * frameBytes;
    if (atEnd_ || bytes == 0) return 0;
    // Each call moves through the file, so the loop ends; the cap guards against a library fault.
    for (int attempt = 0; attempt < (1 << 20); ++attempt) {
      std::size_t done = 0;
      const int result = mpg123_read(handle_.get(), reinterpret_cast<unsigned char*>(samples.data()), bytes, &done);
      if (done >= frameBytes) {
        const std::size_t frames = done / frameBytes;
        SanitizeSamples(samples.first(frames * channels));
        return frames;
      }
      switch (result) {
        case MPG123_OK:
          continue;
        case MPG123_NEW_FORMAT:
          CheckSameFormat();
          continue;
        case MPG123_DONE:
          atEnd_ = true;
          CheckNotShort(mpg123_tell(handle_.get()));
          return 0;
        default:
          Fail(std::string("cannot decode: ") + mpg123_strerror(handle_.get()));
      }
    }
    Fail("the decoder makes no progress");
  }

 private:
  void CheckNotShort(std::int64_t frames) const {
    if (declaredFrames_ >= 0 && frames + kLengthTolerance < declaredFrames_) {
      Fail("truncated: its header declares " + std::to_string(declaredFrames_) + " sample frames, the file holds " + std::to_string(frames));
    }
  }

  void CheckSameFormat() const {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_.get(), &rate, &channels, &encoding) != MPG123_OK || rate != Format().sampleRate ||
        channels != Format().channels) {
      Fail("the stream changes its format");
    }
  }

  platform::UniqueFd fd_;  // closed after handle_, which reads through it
  Mpg123Handle handle_;
  std::int64_t declaredFrames_;  // from the LAME/Info header frame; -1 when the file gives none
  std::int64_t frames_ = -1;     // exact count once scanned
  bool atEnd_ = false;
};

}  // namespace

std::unique_ptr<SoundReader> OpenMpeg(const std::filesystem::path& path, platform::UniqueFd fd) {
  InitialiseLibrary();
  int error = MPG123_OK;
  Mpg123Handle handle(mpg123_new(nullptr, &error));
  if (!handle) throw SoundError(path, std::string("cannot start the MPEG decoder: ") + mpg123_plain_strerror(error));
  mpg123_handle* raw = handle.get();
  // ID3v2 tags are skipped unparsed: nothing here needs them.
  mpg123_param(raw, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0.0);
  mpg123_format_none(raw);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i) {
    if (mpg123_format(raw, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK) {
      throw SoundError(path, "the MPEG decoder cannot give float samples");
    }
  }
  if (mpg123_open_fd(raw, fd.Get()) != MPG123_OK) throw SoundError(path, std::string("cannot open: ") + mpg123_strerror(raw));
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(raw, &rate, &channels, &encoding) != MPG123_OK) {
    throw SoundError(path, std::string("not a readable WAV or MP3: ") + mpg123_strerror(raw));
  }
  CheckFormatLimits(path, rate, channels);
  mpg123_frameinfo info{};
  const int bitRate = mpg123_info(raw, &info) == MPG123_OK ? info.bitrate : 0;
  long encoderDelay = -1;
  double unused = 0.0;
  std::int64_t declared = -1;
  if (mpg123_getstate(raw, MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK && encoderDelay >= 0) {
    declared = mpg123_length(raw);  // the header frame's count, before any scan
  }
  const SoundFormat format{SoundKind::kMpeg, static_cast<int>(rate), channels, 0, bitRate};
  return std::make_unique<MpegReader>(path, std::move(fd), std::move(handle), format, declared);
}

}  // namespace sonerra
