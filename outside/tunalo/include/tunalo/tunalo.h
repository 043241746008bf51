#pragma once
// Tunalo: what kind of sound a music item's file holds. Nothing here throws.

#include <cstdint>

#include "sonerra/sonerra.h"

// The format of a sound file as QV_GetAudioFm reports it. Callers may clear only the first 16
// bytes; the length at byte 12 is what tells a usable sound.
struct AudioFormatInfo {
  std::int32_t format;           // AudioFileFormat
  std::int32_t sample_rate;      // Hz
  std::int32_t channels;
  std::int32_t length;           // playing time of the whole file, milliseconds (fraction dropped)
  std::int32_t bits_per_sample;  // of a PCM or float WAV; 0 for compressed sound
  std::int32_t bit_rate;         // kbit/s of an MP3's first frame; 0 for a WAV
};
static_assert(sizeof(AudioFormatInfo) >= 16);

enum AudioFileFormat : std::int32_t { AUDIO_FORMAT_NONE = 0, AUDIO_FORMAT_WAV = 1, AUDIO_FORMAT_MP3 = 2 };

extern "C" {

// Examines the file named by item->path (the rest of the item is not used) and fills *info.
// True when the file is a WAV or MPEG audio file that Sonerra can mix: whole, not truncated
// (an MP3 is scanned to the end; one whose header frame declares more than it holds is
// refused), of at most 8 channels at 1 to 384 kHz. On false, *info is all zero. A sound shorter
// than a millisecond gives true with length 0. False for null arguments.
bool QV_GetAudioFm(const AudioMixItem* item, AudioFormatInfo* info);

}  // extern "C"
