#pragma once
// Sonerra: the sound jobs of the system (MP3 and WAV files). Nothing here throws.
//
// Sounds are read by their content, not their names: a RIFF "WAVE" file through libsndfile,
// anything else as MPEG audio (MP3) through libmpg123. MP3 output is written by libmp3lame at
// one of the SWF sound rates, 44100, 22050 or 11025 Hz: the smallest at or above the highest
// input rate (at most 44100), stereo when any input has two channels or more, at a constant bit
// rate (stereo / mono: 128 / 64 kbit/s at 44.1 kHz, 64 / 56 at 22.05, 32 / 32 at 11.025, the
// lowest that leave room for the LAME header frame, with which decoders give back the exact
// length). Inputs are resampled with libsoxr. An output file
// appears under its name only when complete: a failure or a stop leaves a previous file there
// unchanged and no partial file behind.

#include <cstddef>
#include <cstdint>

#include "platform/window.h"

// One music item as the mixer and the format query take it. All times are milliseconds.
struct AudioMixItem {
  char16_t path[512];           // NUL-terminated; empty: the item is only its gaps
  std::int32_t start;           // where playing starts inside the file
  std::int32_t length;          // how much plays; negative: the rest of the file from start
  std::int32_t volume;          // percent; negative counts as 0, above 100 amplifies (clipped)
  std::int32_t lead_gap;        // silence before the sound
  std::int32_t trailing_gap;    // silence after the sound
};
static_assert(sizeof(AudioMixItem) == 1044);
static_assert(offsetof(AudioMixItem, start) == 1024 && offsetof(AudioMixItem, trailing_gap) == 1040);

// The progress callback of MixAudioToMp3File: told the percent done (0 to 100, each value once,
// in rising order) on the mixing thread; returning 0 stops the mix.
using Mp3ProgressCallback = std::int32_t (*)(std::int32_t percent);

// The message AsynWaveToMp3File posts by default, and the notices it carries in lParam.
inline constexpr UINT WM_MP3_CONVERT_NOTIFY = 1221;
inline constexpr LPARAM MP3N_PROGRESS = 0;  // the percent done in the low word of wParam
inline constexpr LPARAM MP3N_DONE = 1;      // the MP3 file is complete
inline constexpr LPARAM MP3N_FAILED = 2;    // the conversion failed or was cancelled; no file made

// The message an audio player posts at the end of playback (APSetCallback names the message; the
// system passes this one), with APN_PLAY_END in wParam.
inline constexpr UINT WM_AUDIO_PLAYER_NOTIFY = 1145;
inline constexpr WPARAM APN_PLAY_END = 100;

// A player of one sound file at a time (see APCreateAudioPlayer).
class AudioPlayer;

// Results of MixAudioToMp3File.
enum MixAudioResult : std::int32_t {
  MIX_OK = 0,
  MIX_BAD_ARGUMENTS = 1,   // null or empty arguments, a path without NUL, a mix over a day long
  MIX_BAD_SOUND = 2,       // a sound is missing, damaged, truncated or of an unsupported format
  MIX_WRITE_FAILED = 3,    // the output could not be written
  MIX_ENCODER_FAILED = 4,  // the encoder or resampler failed, or memory ran out
  MIX_STOPPED = 5,         // the progress callback returned 0
};

extern "C" {

// The playing time of an MP3 or WAV file in whole milliseconds (the fraction is dropped); 0 when
// the file is missing, unreadable or neither kind. The kind is told by the file's content, not
// its name. MP3 files are scanned whole, so the time is exact also for variable bit rates.
std::int32_t GetAudioLength(const char16_t* path);

// Registers the process-wide progress callback of MixAudioToMp3File; null unregisters it. When
// this returns, the previous callback is no longer running on any other thread and will not be
// called again, so its owner may be destroyed (a call from inside the callback does not wait for
// itself). AsynWaveToMp3File reports through its window and never calls it.
void SetMp3ProgressCallback(Mp3ProgressCallback callback);

// Plays the items one after the other into one MP3 file: for each, lead_gap of silence, then
// length milliseconds of its sound from start at its volume, then trailing_gap of silence. A
// sound that ends early is followed by silence for the rest of its length, so later items keep
// their places; negative gaps and starts count as 0. Runs on the calling thread and reports to
// the registered progress callback. items: count pointers to records the caller owns; reserved1
// to reserved3 are unused (callers pass 0). Returns MIX_OK (0) or another MixAudioResult.
std::int32_t MixAudioToMp3File(const AudioMixItem* const* items, std::int32_t count, const char16_t* outputPath,
                               std::int32_t reserved1, std::int32_t reserved2, std::int32_t reserved3);

// Converts a WAV (or MP3) file to an MP3 file on a background thread and posts `message` to
// window: lParam MP3N_PROGRESS with the percent in wParam's low word as it rises, then exactly
// one of MP3N_DONE or MP3N_FAILED. Returns 1 when the conversion started; 0 when it did not (null
// or empty paths, no thread), after posting MP3N_FAILED. With a window that no longer exists
// nothing starts and 0 is returned; when the window goes away during the conversion (a post
// fails), the conversion stops and leaves no file. A null window converts without notices. The
// paths are copied. reserved1 to reserved3 are unused (callers pass 0). Conversions still
// running when the library is unloaded or the process exits are stopped and waited for.
std::int32_t AsynWaveToMp3File(const char16_t* wavPath, const char16_t* mp3Path, HWND window, UINT message, std::int32_t reserved1,
                               std::int32_t reserved2, std::int32_t reserved3);

// The audio player: plays MP3 and WAV files through PulseAudio's simple API (PipeWire serves it
// too) on a worker thread, in chunks of at most 50 ms, so that a stop takes effect at once. A
// player is used from one thread (the caller's), except that its notice is posted from the worker.
// A null player makes every function do nothing and return 0.

// A new player without a file; null when memory runs out. Freed with APDestroyAudioPlayer.
AudioPlayer* APCreateAudioPlayer();
// Stops playback, closes the file and frees the player.
void APDestroyAudioPlayer(AudioPlayer* player);
// Stops playback and opens a file for playing, closing the one open before. Returns 1 when the
// file is a readable sound and the sound server can be reached; 0 otherwise (nothing open then).
std::int32_t APOpen(AudioPlayer* player, const char16_t* path);
// The window and message that the end of a playback is posted to (wParam APN_PLAY_END, lParam
// 0); a null window posts nothing. Applies to playbacks started afterwards.
void APSetCallback(AudioPlayer* player, HWND window, UINT message);
// Plays the open file from `from` to `to` seconds (-1 for the start or the end), after stopping
// a playback under way. The end of a playback that ran to its end is posted once the sound has
// left the server's buffer; a stopped playback posts nothing. Without an open file: nothing.
void APPlay(AudioPlayer* player, double from, double to);
// Stops playback at once (what is buffered is dropped) and waits for the worker; posts nothing.
void APStop(AudioPlayer* player);
// Stops playback and closes the file and the server connection.
void APClose(AudioPlayer* player);

}  // extern "C"
