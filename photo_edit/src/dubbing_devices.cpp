/*
 * Passes the narration dialog's calls straight to the two sound libraries, turning paths into
 * UTF-16 text on the way. Constructing the recorder calls RecInit and destroying it calls
 * RecRelease, so its other calls belong between the two.
 */
#include "dubbing_devices.h"

#include "platform/text.h"
#include "sonerra/sonerra.h"
#include "vocalti/vocalti.h"

namespace pavenna {
namespace {

std::u16string Text(const std::filesystem::path& path) { return platform::ToUtf16(path.string()); }

}  // namespace

VocaltiRecorder::VocaltiRecorder() { RecInit(); }
VocaltiRecorder::~VocaltiRecorder() { RecRelease(); }
std::int32_t VocaltiRecorder::Start(const std::filesystem::path& wav, std::int32_t* state) {
  // The library gets the address of the caller's variable, which DubbingModel reads again on its
  // timer, so it has to outlive the recording.
  return RecStart(Text(wav).c_str(), state, 0);
}
void VocaltiRecorder::Pause() { RecPause(); }
void VocaltiRecorder::Resume() { RecResume(); }
std::int32_t VocaltiRecorder::Stop() { return RecStop(); }
void VocaltiRecorder::ShowSettings() { RecShowSettings(); }

bool SonerraConverter::Start(const std::filesystem::path& wav, const std::filesystem::path& mp3, HWND window,
                             UINT message) {
  return AsynWaveToMp3File(Text(wav).c_str(), Text(mp3).c_str(), window, message, 0, 0, 0) != 0;
}

std::int32_t SonerraConverter::LengthMilliseconds(const std::filesystem::path& sound) {
  return GetAudioLength(Text(sound).c_str());
}

}  // namespace pavenna
