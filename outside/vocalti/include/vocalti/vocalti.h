#pragma once
// Vocalti: the sound recorder. One recording at a time, from a PulseAudio source (the one chosen
// in the recorder's settings, else the server's default) into a WAV file, 16-bit mono 44.1 kHz,
// written with libsndfile as the sound arrives. The sound is read on a worker thread that blocks
// on the server; while paused it is read and dropped, so a pause leaves no gap and no old sound
// behind. Nothing here throws.

#include <cstdint>

// Results of the recorder's functions.
enum RecResult : std::int32_t {
  REC_OK = 0,
  REC_NOT_READY = 1,      // RecInit has not run, or a recording is (or is not) under way
  REC_BAD_ARGUMENTS = 2,  // a null or empty path
  REC_NO_SERVER = 3,      // no sound server answered, or the source is missing
  REC_FILE_FAILED = 4,    // the WAV file could not be created
  REC_DISK_FULL = 5,      // RecStop: writing stopped early; the file holds what came before
  REC_BROKEN = 6,         // RecStop: the server broke off or the file could not be completed
};

// What the recorder writes to the state its caller hands to RecStart (read with atomic loads:
// the worker thread writes it).
enum RecState : std::int32_t {
  REC_STATE_IDLE = 0,
  REC_STATE_RECORDING = 1,
  REC_STATE_PAUSED = 2,
  REC_STATE_STOPPED_EARLY = 3,  // the disk filled or the server broke off; RecStop tells which
};

extern "C" {

// Prepares the recorder; further calls do nothing. REC_OK.
std::int32_t RecInit();
// Stops a recording under way (its file completed) and frees the recorder.
std::int32_t RecRelease();
// Removes any file at wavPath, then starts recording into it. state (may be null) follows the
// recording until RecStop; reserved is ignored.
std::int32_t RecStart(const char16_t* wavPath, std::int32_t* state, std::int32_t reserved);
std::int32_t RecPause();
std::int32_t RecResume();
// Ends the recording and closes the file. REC_OK when the file holds the whole recording;
// REC_DISK_FULL when the disk filled (the file is whole up to there); REC_BROKEN otherwise.
std::int32_t RecStop();
// Shows the recorder's settings window (the input to record from; needs a running Qt
// application). REC_OK when the user kept a choice, which later recordings use.
std::int32_t RecShowSettings();

}  // extern "C"
