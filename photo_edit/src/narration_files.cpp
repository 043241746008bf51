/*
 * Finds a playable file for a narration and starts it. NarrationPlaybackFile reports failure as an
 * empty path, which StartNarrationPlayback turns into the message box, so callers can chain the
 * two without a check between them.
 */
#include "narration_files.h"

#include <span>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "panel_model.h"
#include "sonerra/sonerra.h"

namespace pavenna {
namespace fs = std::filesystem;

fs::path NarrationTempFolder() {
  const fs::path folder = platform::PrivateTempDir() / "TVRtmp";
  fs::create_directories(folder);
  return folder;
}

fs::path NarrationPlaybackFile(const AudioItem& narration) noexcept {
  try {
    // Stored bytes win over the file name. The copy has one fixed name, so each narration played
    // replaces the one before.
    if (narration.data && narration.data_size > 0) {
      const fs::path copy = NarrationTempFolder() / "~TVRtemp.mp3";
      const auto bytes = std::as_bytes(std::span(narration.data, static_cast<std::size_t>(narration.data_size)));
      return platform::WriteFileAtomically(copy, bytes) ? copy : fs::path();
    }
    return platform::ToUtf8(platform::ArrayText(narration.filename));
  } catch (const std::exception&) {
    return {};
  }
}

bool StartNarrationPlayback(NarrationPlayer& player, PanelDialogs& dialogs, const fs::path& source, HWND notify,
                            double from) {
  if (source.empty() || !player.Open(source)) {
    dialogs.Show(u"Error writing to the disk, failed to display the audio.", u"Audio record", PanelDialogs::Icon::kError);
    return false;
  }
  // The callback is set before Play so that even a very short sound has its notice target.
  player.SetCallback(notify, WM_AUDIO_PLAYER_NOTIFY);
  player.Play(from, -1.0);
  return true;
}

}  // namespace pavenna
