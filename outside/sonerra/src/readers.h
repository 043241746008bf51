#pragma once
// The two kinds of sound reader behind SoundReader::Open. Each takes the open, checked file.

#include <memory>

#include "platform/files.h"
#include "sonerra/sound_reader.h"

namespace sonerra {

// A WAV (RIFF, RIFX or RF64) through libsndfile. Throws SoundError.
std::unique_ptr<SoundReader> OpenWav(const std::filesystem::path& path, platform::UniqueFd fd);
// MPEG audio through libmpg123. Throws SoundError.
std::unique_ptr<SoundReader> OpenMpeg(const std::filesystem::path& path, platform::UniqueFd fd);

// Replaces NaN and infinities by silence and limits samples to +-16 (float WAVs may exceed 1), so
// nothing downstream meets values that overflow its arithmetic.
void SanitizeSamples(std::span<float> samples) noexcept;

// Throws SoundError unless the rate and channel count are within the limits.
void CheckFormatLimits(const std::filesystem::path& path, long rate, long channels);

}  // namespace sonerra
