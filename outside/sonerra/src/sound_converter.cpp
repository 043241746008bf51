/*
 * Pull hands out frames from mappedBlock_, which Refill loads by reading a block from the source
 * and mapping its channels. Mapping comes before resampling, so soxr runs at the output's channel
 * count. With equal rates Pull copies straight from the block; otherwise PullResampled feeds the
 * block to soxr. mappedUsed_ and mappedFrames_ bound the part not yet consumed, and equal values
 * mean that a refill is due.
 */
#include "sound_converter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sonerra {
namespace {

constexpr std::size_t kBlockFrames = 4096;

void MapChannels(std::span<const float> in, std::size_t inChannels, std::span<float> out, std::size_t outChannels, std::size_t frames) {
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float* source = in.data() + frame * inChannels;
    float* target = out.data() + frame * outChannels;
    if (outChannels == inChannels) {
      std::copy_n(source, inChannels, target);
    } else if (outChannels == 1) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < inChannels; ++c) sum += source[c];
      // Dividing by the channel count keeps the result within the range of the inputs: 0.5 and 1.0
      // give 0.75.
      target[0] = sum / static_cast<float>(inChannels);
    } else {
      // The index is clamped to the last input channel, so a mono source gives channel 0 to both
      // sides, while a six-channel source gives channels 0 and 1 and drops the rest.
      for (std::size_t c = 0; c < outChannels; ++c) target[c] = source[std::min(c, inChannels - 1)];
    }
  }
}

}  // namespace

void SoundConverter::SoxrDeleter::operator()(soxr_t resampler) const { soxr_delete(resampler); }

SoundConverter::~SoundConverter() = default;

// The block sizes use the two channel counts, which works because the counts are declared before
// the vectors and so are initialized first.
SoundConverter::SoundConverter(SoundReader& reader, int outputRate, int outputChannels)
    : reader_(reader),
      inputChannels_(static_cast<std::size_t>(reader.Format().channels)),
      outputChannels_(static_cast<std::size_t>(outputChannels)),
      readBlock_(kBlockFrames * inputChannels_),
      mappedBlock_(kBlockFrames * outputChannels_) {
  if (reader.Format().sampleRate != outputRate) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    resampler_.reset(soxr_create(reader.Format().sampleRate, outputRate, static_cast<unsigned>(outputChannels), &error, &io, &quality, nullptr));
    if (!resampler_ || error) throw std::runtime_error(std::string("cannot make the resampler: ") + (error ? error : "unknown"));
  }
}

bool SoundConverter::Refill() {
  // Once the reader has returned 0 it is not asked again.
  if (sourceEnded_) return false;
  const std::size_t frames = reader_.Read(readBlock_);
  if (frames == 0) {
    sourceEnded_ = true;
    return false;
  }
  MapChannels(readBlock_, inputChannels_, mappedBlock_, outputChannels_, frames);
  mappedFrames_ = frames;
  mappedUsed_ = 0;
  return true;
}

std::size_t SoundConverter::Pull(std::span<float> samples) {
  if (resampler_) return PullResampled(samples);
  // A call never spans two blocks, so a short count is not the end: from a full block of 4096
  // frames, requests for 3000 give 3000 and then 1096, and the next call refills.
  if (mappedUsed_ == mappedFrames_ && !Refill()) return 0;
  const std::size_t frames = std::min(samples.size() / outputChannels_, mappedFrames_ - mappedUsed_);
  std::copy_n(mappedBlock_.data() + mappedUsed_ * outputChannels_, frames * outputChannels_, samples.data());
  mappedUsed_ += frames;
  return frames;
}

std::size_t SoundConverter::PullResampled(std::span<float> samples) {
  const std::size_t wanted = samples.size() / outputChannels_;
  if (wanted == 0) return 0;
  // The resampler may take input without giving output while it fills its filter; the loop ends
  // because every round either consumes input or, at the end, drains the resampler.
  for (;;) {
    // The result can be ignored: at the source's end the two counters stay equal, which haveInput
    // picks up below.
    if (mappedUsed_ == mappedFrames_) Refill();
    std::size_t used = 0;
    std::size_t produced = 0;
    const bool haveInput = mappedUsed_ < mappedFrames_;
    // A null input tells soxr that the source has ended, so it gives out the frames it still
    // holds.
    const soxr_error_t error =
        haveInput ? soxr_process(resampler_.get(), mappedBlock_.data() + mappedUsed_ * outputChannels_, mappedFrames_ - mappedUsed_, &used,
                                 samples.data(), wanted, &produced)
                  : soxr_process(resampler_.get(), nullptr, 0, nullptr, samples.data(), wanted, &produced);
    if (error) throw std::runtime_error(std::string("resampling failed: ") + error);
    // soxr may take only part of the block; the rest is offered in the next round or the next
    // call.
    mappedUsed_ += used;
    if (produced > 0) return produced;
    if (!haveInput) return 0;
    if (used == 0) throw std::runtime_error("the resampler makes no progress");
  }
}

}  // namespace sonerra
