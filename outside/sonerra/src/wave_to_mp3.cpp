// AsynWaveToMp3File: one sound converted to MP3 on a background thread, reported by posted
// messages. The worker never touches the window except through PostMessage, which fails
// harmlessly once the window is gone; a failed post is taken as the caller having gone away.

#include <string>

#include "conversion_jobs.h"
#include "mixer.h"
#include "platform/text.h"
#include "sonerra/sonerra.h"

namespace sonerra {
namespace {

struct Conversion {
  std::filesystem::path source;
  std::filesystem::path target;
  HWND window;
  UINT message;

  bool Post(LPARAM notice, WPARAM value) const { return platform::PostMessage(window, message, value, notice); }

  void Run(const std::stop_token& stop) const {
    bool done = false;
    try {
      const MixPart part{source, 0, -1, 100, 0, 0};
      int reported = -1;
      MixToMp3(std::span(&part, 1), target, [&](int percent) {
        if (stop.stop_requested()) return false;
        if (percent == reported || !window) return true;
        reported = percent;
        return Post(MP3N_PROGRESS, static_cast<WPARAM>(percent) & 0xFFFF);
      });
      done = true;
    } catch (...) {
      // Every failure is told by the final notice.
    }
    if (window) Post(done ? MP3N_DONE : MP3N_FAILED, 0);
  }
};

}  // namespace
}  // namespace sonerra

extern "C" std::int32_t AsynWaveToMp3File(const char16_t* wavPath, const char16_t* mp3Path, HWND window, UINT message, std::int32_t,
                                          std::int32_t, std::int32_t) {
  using namespace sonerra;
  // Asking for the window first also sets up the window registry before the job list, so the
  // registry outlives the jobs at process exit and a last post never meets a destroyed registry.
  if (window && !platform::IsWindow(window)) return 0;
  try {
    if (!wavPath || !*wavPath || !mp3Path || !*mp3Path) throw std::invalid_argument("a path is missing");
    Conversion conversion{platform::ToUtf8(platform::View16(wavPath)), platform::ToUtf8(platform::View16(mp3Path)), window, message};
    ConversionJobs::Instance().Start([conversion = std::move(conversion)](std::stop_token stop) { conversion.Run(stop); });
    return 1;
  } catch (...) {
    if (window) platform::PostMessage(window, message, 0, MP3N_FAILED);
    return 0;
  }
}
