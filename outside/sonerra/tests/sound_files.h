#pragma once
// Test sounds made at run time with sox and ffmpeg, and measurements by the same outside tools.

#include <filesystem>
#include <string>

namespace sound_files {

// A 16-bit WAV of a sine tone: seconds of tone at amplitude (0..1), after leadingSilence seconds
// of silence.
void MakeToneWav(const std::filesystem::path& path, int rate, int channels, double seconds, double amplitude = 0.5,
                 double leadingSilence = 0.0, int frequency = 440);
// An MP3 of a WAV, encoded by ffmpeg (with its LAME header frame) at the given rate.
void MakeMp3(const std::filesystem::path& wav, const std::filesystem::path& mp3, int rate);

struct StreamInfo {
  double seconds = -1.0;
  int sampleRate = 0;
  int channels = 0;
};
// What ffprobe reports of the file's first audio stream, and its length as ffmpeg decodes it.
StreamInfo Probe(const std::filesystem::path& path);
// Decodes an MP3 to a WAV with the given program ("ffmpeg" or "mpg123").
void DecodeToWav(const std::string& program, const std::filesystem::path& mp3, const std::filesystem::path& wav);
// Playing time by soxi.
double SoxiSeconds(const std::filesystem::path& wav);
// RMS amplitude of a stretch of a WAV by sox's stat (all channels mixed).
double Rms(const std::filesystem::path& wav, double start, double seconds);

// The whole hertz between low and high where the WAV's first channel is loudest (Goertzel power
// over the whole file); 0 when the file cannot be read. Unlike sox's zero-crossing estimate, it is
// not thrown off by a few gaps or jumps in a tone.
int DominantFrequency(const std::filesystem::path& wav, int low, int high);

}  // namespace sound_files
