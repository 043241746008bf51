#pragma once
// The temporary files of narrations: the recorder's WAV, the conversions' files and the playback
// copy of a stored narration, all in the one folder "TVRtmp" of the private temporary folder
// (the main program empties it at exit).

#include <filesystem>

#include "common/project_records.h"

namespace pavenna {

// The folder, made when missing. Throws std::runtime_error or std::filesystem::filesystem_error
// when it cannot be made.
std::filesystem::path NarrationTempFolder();

// A file to play a narration from: a stored narration's bytes written to "~TVRtemp.mp3", or the
// sound file it names. Empty when it has neither or the copy could not be written.
std::filesystem::path NarrationPlaybackFile(const AudioItem& narration) noexcept;

}  // namespace pavenna
