#pragma once
// Sonerra: the sound jobs of the system (MP3 and WAV files). Nothing here throws.

#include <cstdint>

extern "C" {

// The playing time of an MP3 or WAV file in whole milliseconds (the fraction is dropped); 0 when
// the file is missing, unreadable or neither kind. The kind is told by the file's content, not
// its name. MP3 files are scanned whole, so the time is exact also for variable bit rates.
std::int32_t GetAudioLength(const char16_t* path);

}  // extern "C"
