#include "mp3_writer.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <cerrno>

namespace sonerra {
namespace {

constexpr std::size_t kChunkFrames = 4096;
// LAME's rule for a safe output buffer: 1.25 times the samples plus 7200 bytes.
constexpr std::size_t kEncodedBytes = kChunkFrames * 5 / 4 + 7200;

// LAME fills some process-wide tables when an encoder is first set up, so encoders running on
// several threads are set up one at a time.
std::mutex gLameSetupMutex;  // protects LAME's shared tables during lame_init_params

// Clips to [-1, 1]; NaN becomes silence.
// The file's own record of why it failed (a full disk says so).
[[noreturn]] void ThrowWriteError(const platform::SaveFile& file) {
  throw std::system_error(file.Error() ? file.Error() : std::make_error_code(std::errc::io_error), "cannot write the MP3 file");
}

float Clip(float sample) { return sample >= -1.0f ? (sample <= 1.0f ? sample : 1.0f) : (sample < -1.0f ? -1.0f : 0.0f); }

}  // namespace

Mp3Settings ChooseMp3Settings(int highestInputRate, int channels) {
  Mp3Settings settings;
  settings.sampleRate = highestInputRate > 22050 ? 44100 : highestInputRate > 11025 ? 22050 : 11025;
  settings.channels = channels >= 2 ? 2 : 1;
  // kbit/s by rate, mono and stereo. At the lower rates mono needs more than half the stereo
  // rate: a smaller frame has no room for the LAME header frame, and without it decoders would
  // add the encoder's delay and padding to the length.
  switch (settings.sampleRate) {
    case 44100:
      settings.bitRate = settings.channels == 2 ? 128 : 64;
      break;
    case 22050:
      settings.bitRate = settings.channels == 2 ? 64 : 56;
      break;
    default:
      settings.bitRate = 32;
      break;
  }
  return settings;
}

Mp3Writer::Mp3Writer(const std::filesystem::path& target, const Mp3Settings& settings)
    : settings_(settings), lame_(lame_init()), file_(target, platform::SaveFile::Sync::No), left_(kChunkFrames), right_(kChunkFrames), encoded_(kEncodedBytes) {
  lame_global_flags* lame = lame_.get();
  if (!lame) throw std::runtime_error("cannot start the MP3 encoder");
  lame_set_in_samplerate(lame, settings.sampleRate);
  lame_set_out_samplerate(lame, settings.sampleRate);
  lame_set_num_channels(lame, settings.channels);
  lame_set_mode(lame, settings.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, settings.bitRate);
  lame_set_quality(lame, 5);
  lame_set_bWriteVbrTag(lame, 1);
  lame_set_write_id3tag_automatic(lame, 0);
  std::lock_guard lock(gLameSetupMutex);
  if (lame_init_params(lame) < 0) throw std::runtime_error("the MP3 encoder refuses its settings");
}

void Mp3Writer::Emit(int bytes) {
  if (bytes < 0) throw std::runtime_error("MP3 encoding failed (" + std::to_string(bytes) + ")");
  if (!file_.Write(std::as_bytes(std::span(encoded_).first(static_cast<std::size_t>(bytes))))) ThrowWriteError(file_);
}

void Mp3Writer::Write(std::span<const float> samples) {
  const auto channels = static_cast<std::size_t>(settings_.channels);
  std::size_t frames = samples.size() / channels;
  const float* source = samples.data();
  while (frames > 0) {
    const std::size_t chunk = std::min(frames, kChunkFrames);
    for (std::size_t i = 0; i < chunk; ++i) {
      left_[i] = Clip(source[i * channels]);
      if (channels == 2) right_[i] = Clip(source[i * channels + 1]);
    }
    Emit(lame_encode_buffer_ieee_float(lame_.get(), left_.data(), channels == 2 ? right_.data() : left_.data(), static_cast<int>(chunk),
                                       encoded_.data(), static_cast<int>(encoded_.size())));
    source += chunk * channels;
    frames -= chunk;
  }
}

void Mp3Writer::Finish() {
  Emit(lame_encode_flush(lame_.get(), encoded_.data(), static_cast<int>(encoded_.size())));
  // LAME left an empty frame at the start of the stream for this header.
  const std::size_t tagBytes = lame_get_lametag_frame(lame_.get(), encoded_.data(), encoded_.size());
  if (tagBytes > encoded_.size()) throw std::runtime_error("the MP3 header frame does not fit");
  if (tagBytes > 0 && !file_.WriteAt(0, std::as_bytes(std::span(encoded_).first(tagBytes)))) ThrowWriteError(file_);
  if (!file_.Commit()) ThrowWriteError(file_);
}

}  // namespace sonerra
