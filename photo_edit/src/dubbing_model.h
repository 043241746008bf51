#pragma once
// The Photo Dubbing dialog's logic without widgets: recording a narration for one photo element
// through the recorder, playing it back, converting it to MP3 and storing it in the element,
// and stepping through the photos of layer 0. The widget forwards its buttons here, runs the
// 500 ms timer while TimerRunning() and shows State(); the recorder, the converter, the player
// and the message boxes are interfaces, so tests drive the dialog with fakes.
//
// A conversion belongs to the element it was started for: its notices reach it through a
// message window of its own, and it works on files of its own, so neither a new recording nor
// another photo can be mixed up with it. Deleting its element, Clear and destruction cancel it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "panel_model.h"
#include "photo_navigation.h"
#include "platform/window.h"

class BaseElement;
class ProjectFile;

namespace pavenna {

// The sound recorder (Vocalti). Start and Stop give its RecResult codes.
class SoundRecorder {
 public:
  virtual ~SoundRecorder() = default;
  virtual std::int32_t Start(const std::filesystem::path& wav, std::int32_t* state) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual std::int32_t Stop() = 0;
  virtual void ShowSettings() = 0;
};

// The background WAV to MP3 conversion and the length query (Sonerra).
class Mp3Converter {
 public:
  virtual ~Mp3Converter() = default;
  // Starts converting; the notices are posted to window with message (see AsynWaveToMp3File).
  virtual bool Start(const std::filesystem::path& wav, const std::filesystem::path& mp3, HWND window,
                     UINT message) = 0;
  // The sound's length in whole milliseconds; 0 when it is no sound.
  virtual std::int32_t LengthMilliseconds(const std::filesystem::path& sound) = 0;
};

// What the dialog's controls show.
struct DubbingState {
  bool record = false, pause = false, stop = false, play = false, save = false;
  bool first = false, previous = false, next = false, last = false, done = true;
  std::u16string pauseCaption = u"Pause";
  std::u16string playCaption = u"Play";
  bool savingNotice = false;  // "Saving file, please wait..." and the progress bar
  int progress = 0;
  std::u16string length = u"00:00:00";
  std::u16string slide;
};

class DubbingModel {
 public:
  static constexpr int kTimerMilliseconds = 500;

  // tempFolder holds the recording and the conversions' files.
  DubbingModel(PanelDialogs& dialogs, NarrationPlayer* player, SoundRecorder& recorder, Mp3Converter& converter,
               std::filesystem::path tempFolder);
  DubbingModel(const DubbingModel&) = delete;
  DubbingModel& operator=(const DubbingModel&) = delete;
  ~DubbingModel();

  // ---- What the panel does.
  void Setup(int duration, BaseElement* element, ProjectFile* file);
  // The dialog is shown.
  void Shown();
  // The element is about to be deleted: a conversion for it is cancelled; when it is the
  // dialog's element, the dialog lets go of it.
  void ElementDeleted(BaseElement* element);
  // The project is cleared or replaced: every conversion is cancelled, the dialog lets go.
  void Clear();
  // Told when a narration was stored (the panel refreshes its strip when it shows that element).
  void SetNarrationStored(std::function<void(BaseElement*)> stored) { stored_ = std::move(stored); }
  // Told when the dialog's photo changes (the widget loads its picture, empty when it cannot).
  void SetPhotoChanged(std::function<void(BaseElement*)> changed) { photoChanged_ = std::move(changed); }
  // Told after every change of what is shown; and when the dialog should close.
  void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
  void SetCloseRequest(std::function<void()> close) { close_ = std::move(close); }
  // The window the player's end notice goes to (the dialog's).
  void SetNotifyWindow(HWND window) { notifyWindow_ = window; }

  // ---- Controls.
  void Record();
  void Pause();
  void Stop();
  void Settings();
  void Play();
  void Save();
  void MoveTo(Move move);
  // A close was asked (Done, the close button, the system): true when the dialog closes now.
  bool CloseRequested();
  // One tick of the recording timer.
  void Tick();
  // The player's end notice.
  void PlayEnded();

  // ---- What is shown.
  const DubbingState& State() const { return state_; }
  bool TimerRunning() const { return timerRunning_; }
  bool Playing() const { return playing_; }
  bool Saved() const { return saved_; }
  bool Converting() const { return conversion_ != nullptr; }
  Move PendingMove() const { return pendingMove_; }
  BaseElement* Element() const { return element_; }
  int Duration() const { return duration_; }
  const std::filesystem::path& RecordingPath() const { return wavPath_; }

 private:
  struct Conversion;

  void SetButtonState(int state);
  void UpdateNavButtons();
  void UpdatePlayButton();
  void ShowDuration();
  void LoadPhoto();
  void StartSaving();
  void ConversionNotice(WPARAM wParam, LPARAM lParam);
  void ConversionEnded(bool stored);
  bool StoreNarration(const Conversion& conversion);
  void CancelConversion(const char16_t* why);
  void StopPlayback();
  void CarryOut(Move move);
  void FinishRecording(std::int32_t result);
  void Changed();

  PanelDialogs& dialogs_;
  NarrationPlayer* player_;
  SoundRecorder& recorder_;
  Mp3Converter& converter_;
  std::filesystem::path folder_;
  std::filesystem::path wavPath_;
  BaseElement* element_ = nullptr;
  ProjectFile* project_ = nullptr;
  int duration_ = 0;
  int elapsed_ = 0;
  bool saved_ = true;
  bool recordingWhole_ = false;
  bool closeAfterSaving_ = false;
  Move pendingMove_ = Move::kNone;
  bool playing_ = false;
  bool timerRunning_ = false;
  std::int32_t recorderState_ = 0;
  // Enabled states of Record, Pause and Stop kept while playback runs.
  bool keptRecord_ = false, keptPause_ = false, keptStop_ = false;
  std::unique_ptr<Conversion> conversion_;
  DubbingState state_;
  HWND notifyWindow_ = nullptr;
  std::function<void(BaseElement*)> stored_;
  std::function<void(BaseElement*)> photoChanged_;
  std::function<void()> changed_;
  std::function<void()> close_;
};

}  // namespace pavenna
