#pragma once
// Turns a reader's frames into the output's rate and channel count, a block at a time.

#include <soxr.h>

#include <memory>
#include <span>
#include <vector>

#include "sonerra/sound_reader.h"

namespace sonerra {

class SoundConverter {
 public:
  // Reads from reader (which must outlive the converter) from its current position. Channels
  // map as: to mono, the average of all channels; to stereo, a mono source on both sides, else
  // the first two channels. A different rate goes through libsoxr at its high quality. Throws
  // std::runtime_error when the resampler cannot be made.
  SoundConverter(SoundReader& reader, int outputRate, int outputChannels);
  SoundConverter(const SoundConverter&) = delete;
  SoundConverter& operator=(const SoundConverter&) = delete;
  ~SoundConverter();

  // Fills samples with up to samples.size() / outputChannels frames; returns the count, 0 once
  // the source is exhausted (and the resampler drained). Throws SoundError from the reader.
  std::size_t Pull(std::span<float> samples);

 private:
  struct SoxrDeleter {
    void operator()(soxr_t resampler) const;
  };

  // Refills the mapped block from the reader; false at the source's end.
  bool Refill();
  std::size_t PullResampled(std::span<float> samples);

  SoundReader& reader_;
  std::size_t inputChannels_;
  std::size_t outputChannels_;
  std::vector<float> readBlock_;    // frames as read, inputChannels_ each
  std::vector<float> mappedBlock_;  // the same frames, outputChannels_ each
  std::size_t mappedFrames_ = 0;
  std::size_t mappedUsed_ = 0;
  bool sourceEnded_ = false;
  std::unique_ptr<soxr, SoxrDeleter> resampler_;  // null when the rates agree
};

}  // namespace sonerra
