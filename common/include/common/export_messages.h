#pragma once
// The export engine's options and the two window messages with which an export job reports to
// the window that started it, with their codes (wParam) and the error details (lParam).

#include <cstdint>

// Three option bytes packed into one 32-bit argument, lowest byte first. A byte counts as set
// when it is not 0.
struct TExportOptions {
  std::uint8_t AddWebLink;      // add the web-link button; also handed to the pre-processing
  std::uint8_t StopWithReplay;  // at the movie's end stop and show the replay button
  std::uint8_t LoopToStart;     // at the movie's end go back to frame 1 and play on
  std::uint8_t Unused;          // ignored
};
static_assert(sizeof(TExportOptions) == 4);

inline constexpr std::uint32_t WM_EXPORT_NOTIFY = 0x0400 + 1002;      // WM_USER + 1002 = 2026
inline constexpr std::uint32_t WM_PREPROCESS_NOTIFY = 0x0400 + 1003;  // WM_USER + 1003 = 2027

// wParam of WM_EXPORT_NOTIFY.
inline constexpr int EXPORT_PROGRESS = 21;  // lParam: overall percent 0 to 100
inline constexpr int EXPORT_FINISHED = 22;  // lParam: 0
inline constexpr int EXPORT_STOPPED = 23;   // lParam: 0
inline constexpr int EXPORT_ERROR = 24;     // lParam: an EXPORT_ERR_ detail

// wParam of WM_PREPROCESS_NOTIFY.
inline constexpr int PREPROCESS_IMAGE_PROGRESS = 10;  // lParam: picture-stage percent, halved with music
inline constexpr int PREPROCESS_AUDIO_PROGRESS = 11;  // lParam: 50 + half the audio-stage value
inline constexpr int PREPROCESS_ERROR = 13;           // lParam: EXPORT_ERR_IMAGE or EXPORT_ERR_MUSIC

// EXPORT_FINISHED, EXPORT_STOPPED, EXPORT_ERROR and PREPROCESS_ERROR are terminal: a job posts
// exactly one of them, and nothing after it.

// Details of EXPORT_ERROR and PREPROCESS_ERROR; the job log holds the text.
inline constexpr int EXPORT_ERR_OTHER = 0;
inline constexpr int EXPORT_ERR_IMAGE = 34;      // a picture missing or unreadable
inline constexpr int EXPORT_ERR_MUSIC = 35;      // the background music missing or unusable
inline constexpr int EXPORT_ERR_WRITE_EXE = 36;  // the EXE output cannot be created
inline constexpr int EXPORT_ERR_PROJECT = 37;    // the project cannot be copied or does not fit a movie
inline constexpr int EXPORT_ERR_EMPTY = 38;      // the project has no layer
inline constexpr int EXPORT_ERR_NO_IMAGE = 39;   // layer 0 holds no element
