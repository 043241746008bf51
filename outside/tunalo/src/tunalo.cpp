// QV_GetAudioFm through Sonerra's sound readers, so a file counts as readable exactly when the
// mixer can read it.

#include "tunalo/tunalo.h"

#include "sonerra/mix_item.h"
#include "sonerra/sound_reader.h"

extern "C" bool QV_GetAudioFm(const AudioMixItem* item, AudioFormatInfo* info) {
  // This test comes before the first write, since *info can be cleared only once it is known to
  // exist.
  if (!item || !info) return false;
  *info = AudioFormatInfo{};
  try {
    const auto path = sonerra::MixItemPath(*item);
    // *info is already all zero here, so leaving early still keeps the rule for false.
    if (!path || path->empty()) return false;
    const auto reader = sonerra::SoundReader::Open(*path);
    const sonerra::SoundFormat& format = reader->Format();
    const std::int64_t frames = reader->CountFrames();
    info->format = format.kind == sonerra::SoundKind::kWav ? AUDIO_FORMAT_WAV : AUDIO_FORMAT_MP3;
    info->sample_rate = format.sampleRate;
    info->channels = format.channels;
    // A WAV of 66150 frames at 44100 Hz gives 1500.
    info->length = sonerra::FramesToMilliseconds(frames, format.sampleRate);
    info->bits_per_sample = format.bitsPerSample;
    info->bit_rate = format.bitRate;
    return true;
  } catch (...) {
    *info = AudioFormatInfo{};
    // The fields were cleared again because an exception may come at any step of the try block.
    return false;
  }
}
