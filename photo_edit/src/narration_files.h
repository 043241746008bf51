#pragma once
// The temporary files of narrations: the recorder's WAV, the conversions' files and the playback
// copy of a stored narration, all in the one folder "TVRtmp" of the private temporary folder
// (the main program empties it at exit).

#include <filesystem>

#include "common/project_records.h"
#include "platform/window.h"

namespace pavenna {

// The folder, made when missing. Throws std::runtime_error or std::filesystem::filesystem_error
// when it cannot be made.
std::filesystem::path NarrationTempFolder();

// A file to play a narration from: a stored narration's bytes written to "~TVRtemp.mp3", or the
// sound file it names. Empty when it has neither or the copy could not be written.
std::filesystem::path NarrationPlaybackFile(const AudioItem& narration) noexcept;

class NarrationPlayer;
class PanelDialogs;

// Opens source in the player and plays it from from (seconds) to the end, its end notice going to
// notify. When it cannot be opened: the message "Error writing to the disk, failed to display the
// audio." and false.
bool StartNarrationPlayback(NarrationPlayer& player, PanelDialogs& dialogs, const std::filesystem::path& source,
                            HWND notify, double from);

}  // namespace pavenna
