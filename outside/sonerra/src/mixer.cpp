/*
 * Joins sound parts and their silences into one MP3 in two passes. The first opens each sound to
 * fix the output format, the lengths and the total. The second reopens the sounds one by one and
 * sends them through a converter and a volume scale to the encoder in blocks. Silence and sound
 * share one block buffer, and each block handed over advances the count behind the percentage
 * reported. A false answer from the progress callback leaves as an exception, before the output is
 * completed.
 */
#include "mixer.h"

#include <algorithm>
#include <vector>

#include "sonerra/sound_reader.h"
#include "sound_converter.h"

namespace sonerra {
namespace {

// Upper bound of one block, and so of the time between two progress calls: about 93 ms of sound at
// 44100 Hz.
constexpr std::size_t kBlockFrames = 4096;

struct Plan {
  Mp3Settings settings;
  std::vector<std::int64_t> lengthsMs;  // of each part's sound, 0 for a part without one
  std::int64_t totalMs = 0;
};

// Opens every sound once to learn its format (and its length where the part plays to the end),
// so a bad file fails the mix before anything is written.
Plan MakePlan(std::span<const MixPart> parts) {
  Plan plan;
  int highestRate = 0;
  int channels = 1;
  for (const MixPart& part : parts) {
    std::int64_t length = 0;
    if (!part.path.empty()) {
      const auto reader = SoundReader::Open(part.path);
      const SoundFormat& format = reader->Format();
      highestRate = std::max(highestRate, format.sampleRate);
      channels = std::max(channels, format.channels);
      length = part.lengthMs;
      // A 5000 ms file started at 2000 ms gives 3000; a start past the end gives 0, not a negative
      // length.
      if (length < 0) length = std::max<std::int64_t>(0, FramesToMilliseconds(reader->CountFrames(), format.sampleRate) - std::max<std::int64_t>(0, part.startMs));
    }
    // Pushed for parts without a sound too, so that indexes match those of parts.
    plan.lengthsMs.push_back(length);
    for (const std::int64_t ms : {std::max<std::int64_t>(0, part.leadMs), length, std::max<std::int64_t>(0, part.trailMs)}) {
      plan.totalMs += ms;
      if (plan.totalMs > kMaxMixMilliseconds) throw std::invalid_argument("the mix is longer than a day");
    }
  }
  plan.settings = ChooseMp3Settings(highestRate == 0 ? 11025 : highestRate, channels);
  return plan;
}

// Writes blocks to the encoder and keeps the caller told.
class Renderer {
 public:
  Renderer(Mp3Writer& writer, std::int64_t totalFrames, const MixProgress& progress)
      : writer_(writer),
        channels_(static_cast<std::size_t>(writer.Settings().channels)),
        totalFrames_(totalFrames),
        progress_(progress),
        block_(kBlockFrames * channels_) {
    Report();
  }

  // Frames from the start of the mix to a point given in milliseconds.
  std::int64_t FramesTo(std::int64_t ms) const { return MillisecondsToFrames(ms, writer_.Settings().sampleRate); }

  void Silence(std::int64_t frames) {
    while (frames > 0) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(frames, kBlockFrames));
      std::fill_n(block_.begin(), count * channels_, 0.0f);
      Emit(count);
      frames -= static_cast<std::int64_t>(count);
    }
  }

  void Sound(const MixPart& part, std::int64_t frames) {
    if (frames <= 0) return;
    const auto reader = SoundReader::Open(part.path);
    // The start is counted at the file's own rate, unlike frames, which counts output frames.
    reader->Seek(MillisecondsToFrames(std::max<std::int64_t>(0, part.startMs), reader->Format().sampleRate));
    SoundConverter converter(*reader, writer_.Settings().sampleRate, static_cast<int>(channels_));
    const float gain = static_cast<float>(std::max(0, part.volume)) / 100.0f;
    while (frames > 0) {
      const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(frames, kBlockFrames));
      const std::size_t count = converter.Pull(std::span(block_).first(wanted * channels_));
      if (count == 0) break;
      // A volume above 100 can push samples past 1; Mp3Writer clips them.
      if (gain != 1.0f) {
        for (float& sample : std::span(block_).first(count * channels_)) sample *= gain;
      }
      Emit(count);
      frames -= static_cast<std::int64_t>(count);
    }
    // Fills what a short sound left over, so the block count still reaches the planned total.
    Silence(frames);
  }

  void Finish() {
    writer_.Finish();
    // With no frames no block is emitted, so 100 has to be reported here.
    if (totalFrames_ == 0) Report(100);
  }

 private:
  void Emit(std::size_t frames) {
    writer_.Write(std::span(block_).first(frames * channels_));
    doneFrames_ += static_cast<std::int64_t>(frames);
    Report();
  }

  // Rounds down, so 100 comes only with the last frame: 8192 of 44100 frames give 18.
  void Report() { Report(totalFrames_ > 0 ? static_cast<int>(doneFrames_ * 100 / totalFrames_) : 0); }
  void Report(int percent) {
    if (progress_ && !progress_(percent)) throw MixStopped();
  }

  Mp3Writer& writer_;
  // Stays declared before block_, whose size is computed from it.
  std::size_t channels_;
  std::int64_t totalFrames_;
  std::int64_t doneFrames_ = 0;
  const MixProgress& progress_;
  std::vector<float> block_;
};

}  // namespace

Mp3Settings MixToMp3(std::span<const MixPart> parts, const std::filesystem::path& target, const MixProgress& progress) {
  const Plan plan = MakePlan(parts);
  Mp3Writer writer(target, plan.settings);
  Renderer renderer(writer, MillisecondsToFrames(plan.totalMs, plan.settings.sampleRate), progress);
  // Every boundary is placed from the mix's start in milliseconds, so rounding never adds up.
  std::int64_t positionMs = 0;
  std::int64_t positionFrames = 0;
  // Moves the position and returns the frames up to it, so it must run once per stretch, in
  // playing order. At 22050 Hz two stretches of 33 ms end at frames 727 and 1455, giving 727 and
  // then 728 frames.
  const auto advance = [&](std::int64_t ms) {
    positionMs += std::max<std::int64_t>(0, ms);
    const std::int64_t end = renderer.FramesTo(positionMs);
    const std::int64_t frames = end - positionFrames;
    positionFrames = end;
    return frames;
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    renderer.Silence(advance(parts[i].leadMs));
    if (!parts[i].path.empty()) renderer.Sound(parts[i], advance(plan.lengthsMs[i]));
    renderer.Silence(advance(parts[i].trailMs));
  }
  renderer.Finish();
  return plan.settings;
}

}  // namespace sonerra
