#pragma once
// The narration dialog's recorder and converter over the outside libraries: Vocalti's recorder
// (prepared while the object lives) and Sonerra's background MP3 conversion and length query.

#include "dubbing_model.h"

namespace pavenna {

class VocaltiRecorder final : public SoundRecorder {
 public:
  VocaltiRecorder();
  ~VocaltiRecorder() override;
  VocaltiRecorder(const VocaltiRecorder&) = delete;
  VocaltiRecorder& operator=(const VocaltiRecorder&) = delete;
  std::int32_t Start(const std::filesystem::path& wav, std::int32_t* state) override;
  void Pause() override;
  void Resume() override;
  std::int32_t Stop() override;
  void ShowSettings() override;
};

class SonerraConverter final : public Mp3Converter {
 public:
  bool Start(const std::filesystem::path& wav, const std::filesystem::path& mp3, HWND window, UINT message) override;
  std::int32_t LengthMilliseconds(const std::filesystem::path& sound) override;
};

}  // namespace pavenna
