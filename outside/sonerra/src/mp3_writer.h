#pragma once
// Encodes float frames to an MP3 file with libmp3lame, at one of the SWF sound rates.

#include <lame/lame.h>

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/files.h"

namespace sonerra {

struct Mp3Settings {
  int sampleRate = 44100;  // 44100, 22050 or 11025
  int channels = 2;        // 1 or 2
  int bitRate = 128;       // kbit/s, constant
};

// The smallest SWF sound rate (11025, 22050, 44100 Hz) at or above the highest input rate, at
// most 44100 Hz, so no input loses content it has. Constant bit rates in kbit/s (stereo / mono):
// 128 / 64 at 44.1 kHz, 64 / 56 at 22.05 kHz, 32 / 32 at 11.025 kHz.
Mp3Settings ChooseMp3Settings(int highestInputRate, int channels);

class Mp3Writer {
 public:
  // Starts the encoder and the output file beside target. Throws std::runtime_error (encoder) or
  // std::system_error (file).
  Mp3Writer(const std::filesystem::path& target, const Mp3Settings& settings);
  Mp3Writer(const Mp3Writer&) = delete;
  Mp3Writer& operator=(const Mp3Writer&) = delete;
  // Without Finish, the partial output is removed and the target left as it was.
  ~Mp3Writer() = default;

  const Mp3Settings& Settings() const { return settings_; }

  // Encodes interleaved frames (Settings().channels samples each); samples are clipped to
  // [-1, 1]. Throws on encoder or write errors.
  void Write(std::span<const float> samples);
  // Flushes the encoder, fills in the LAME header frame (exact length and encoder delay, so
  // decoders give back the input's length) and puts the file under its name. Throws.
  void Finish();

 private:
  struct LameCloser {
    void operator()(lame_global_flags* lame) const { lame_close(lame); }
  };

  void Emit(int bytes);

  Mp3Settings settings_;
  std::unique_ptr<lame_global_flags, LameCloser> lame_;
  platform::SaveFile file_;  // appears under the target's name only when complete
  std::vector<float> left_;
  std::vector<float> right_;
  std::vector<unsigned char> encoded_;
};

}  // namespace sonerra
