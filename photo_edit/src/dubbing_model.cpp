/*
 * Runs the narration of one photo: recording a take to a WAV file, playing it, converting it to
 * MP3 in the background and storing it in the element. The saved_ flag ties this together: false
 * means the WAV holds a take that is not stored yet, which decides what Play plays and whether
 * moving or closing asks first. A save returns at once and ends in ConversionEnded, so a move or
 * close that waits for it is kept in pendingMove_ or closeAfterSaving_. The dialog calls Setup
 * before Shown and follows the state through the change listener.
 */
#include "dubbing_model.h"

#include <atomic>
#include <limits>
#include <system_error>
#include <vector>

#include "narration_files.h"
#include "ostrana/ostrana.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "sonerra/sonerra.h"
#include "vocalti/vocalti.h"

namespace pavenna {
namespace fs = std::filesystem;
namespace {

constexpr std::u16string_view kCaption = u"Audio record";
// A narration larger than this is no narration (an hour of 64 kbit/s MP3 is 29 MB).
constexpr std::uint64_t kMostNarrationBytes = 256u << 20;

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// Every failure other than a missing sound input is reported as a file that could not be written.
std::u16string_view StartFailure(std::int32_t result) {
  return result == REC_NO_SERVER ? u"No sound input could be found, so the recording could not start."
                                 : u"The recording could not start: its file could not be written.";
}

}  // namespace

// One conversion: the element it stores into, its own copy of the recording and its own output,
// and the message window its notices come to (destroying it stops the conversion).
struct DubbingModel::Conversion {
  BaseElement* element = nullptr;
  fs::path wav;
  fs::path mp3;
  HWND window = nullptr;

  Conversion() = default;
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() {
    // The window goes first, which stops the conversion and its notices before the two files are
    // deleted.
    if (window) platform::DestroyWindow(window);
    if (!wav.empty()) RemoveQuietly(wav);
    if (!mp3.empty()) RemoveQuietly(mp3);
  }
};

DubbingModel::DubbingModel(PanelDialogs& dialogs, NarrationPlayer* player, SoundRecorder& recorder,
                           Mp3Converter& converter, fs::path tempFolder)
    : dialogs_(dialogs),
      player_(player),
      recorder_(recorder),
      converter_(converter),
      folder_(std::move(tempFolder)),
      wavPath_(folder_ / "TVRTmp.wav") {
  SetButtonState(0);
}

DubbingModel::~DubbingModel() { Clear(); }

void DubbingModel::Changed() {
  if (changed_) changed_();
}

// ---- Button states.

void DubbingModel::SetButtonState(int state) {
  // The states are 0 idle, 1 recording, 2 pause toggled, 3 recording stopped, 4 playback started
  // or ended, and 5 saving. State 2 flips the caption each time it is set, so it must be set once
  // per press. States 0 and 5 leave Done and the four move buttons as they were, and callers that
  // need them changed do it afterwards. State 0 reads duration_, which therefore has to be right
  // beforehand.
  DubbingState& s = state_;
  switch (state) {
    case 0:
      s.record = true, s.pause = false, s.stop = false, s.play = duration_ > 0, s.save = true;
      s.pauseCaption = u"Pause", s.playCaption = u"Play";
      break;
    case 1:
      s.record = false, s.pause = true, s.stop = true, s.play = false, s.save = false;
      s.pauseCaption = u"Pause", s.playCaption = u"Play";
      s.first = s.previous = s.next = s.last = s.done = false;
      break;
    case 2:
      s.record = false, s.pause = true, s.stop = true, s.play = false, s.save = false;
      s.pauseCaption = s.pauseCaption == u"Pause" ? u"Resume" : u"Pause";
      s.playCaption = u"Play";
      break;
    case 3:
      s.record = true, s.pause = false, s.stop = false, s.play = true, s.save = true;
      s.pauseCaption = u"Pause", s.playCaption = u"Play";
      s.done = true;
      UpdateNavButtons();
      break;
    case 4:
      // Callers change playing_ before they set this state. On the start of playback the three
      // recording buttons are remembered and switched off; on its end they get their old values
      // back.
      if (!playing_) {
        s.record = keptRecord_, s.pause = keptPause_, s.stop = keptStop_;
        s.play = true, s.save = true, s.playCaption = u"Play", s.done = true;
        UpdateNavButtons();
      } else {
        keptRecord_ = s.record, keptPause_ = s.pause, keptStop_ = s.stop;
        s.record = s.pause = s.stop = false;
        s.play = true, s.save = false, s.playCaption = u"Stop";
        s.first = s.previous = s.next = s.last = s.done = false;
      }
      break;
    case 5:
      s.record = s.pause = s.stop = s.play = s.save = false;
      s.pauseCaption = u"Pause", s.playCaption = u"Play";
      break;
    default:
      break;
  }
  Changed();
}

void DubbingModel::UpdateNavButtons() {
  const NavButtons buttons = NavigationFor(project_, element_);
  state_.first = buttons.first, state_.previous = buttons.previous;
  state_.next = buttons.next, state_.last = buttons.last;
}

void DubbingModel::UpdatePlayButton() {
  // Goes by the narration stored in the element, not by a take that is still unsaved.
  state_.play = element_ && IEGetDubbing(element_, nullptr) != 0;
  Changed();
}

void DubbingModel::ShowDuration() {
  // While playing, the caption is "Stop", and Play then stops the playback instead of starting
  // one.
  if (playing_) Play();
  AudioItem narration{};
  duration_ = element_ && IEGetDubbing(element_, &narration) ? platform::RoundToInt(narration.length) : 0;
  state_.length = FormatHMS(duration_);
  Changed();
}

void DubbingModel::LoadPhoto() {
  state_.slide = SlideLabel(project_, element_);
  // The widget shows the picture, or an empty one when it cannot be loaded, so the photo is
  // always passed and its narration within reach.
  if (photoChanged_) photoChanged_(element_);
  Changed();
}

// ---- What the panel does.

void DubbingModel::Setup(int duration, BaseElement* element, ProjectFile* file) {
  // Only stores the values; nothing is displayed until Shown runs.
  duration_ = duration;
  element_ = element;
  project_ = file;
}

void DubbingModel::Shown() {
  state_.length = FormatHMS(duration_);
  LoadPhoto();
  saved_ = true;
  // Closing the dialog does not end a conversion, so the dialog can open again, even for another
  // photo, while one is still running.
  if (conversion_) {
    // Nothing else runs until the conversion under way has ended.
    SetButtonState(5);
    state_.first = state_.previous = state_.next = state_.last = false;
    state_.savingNotice = true;
  } else {
    SetButtonState(0);
    state_.savingNotice = false;
    state_.progress = 0;
    UpdateNavButtons();
  }
  // Done works during a conversion too, since the conversion does not need the dialog to be open.
  state_.done = true;
  Changed();
}

void DubbingModel::ElementDeleted(BaseElement* element) {
  if (!element) return;
  // Comes before the comparison with the current element, because the conversion may belong to a
  // photo the dialog no longer shows.
  if (conversion_ && conversion_->element == element) CancelConversion(u"its photo was deleted");
  if (element != element_) return;
  StopPlayback();
  // A paused recording has its timer off but its Stop button still on, so both are tested.
  // StopPlayback has run before this and put the Stop button back as it was before playing.
  if (timerRunning_ || state_.stop) recorder_.Stop();
  timerRunning_ = false;
  element_ = nullptr;
  saved_ = true;
  duration_ = 0;
  SetButtonState(0);
  state_.done = true;
  UpdateNavButtons();
  Changed();
}

void DubbingModel::Clear() {
  // The destructor runs this as well, so a recording, playback or conversion under way ends with
  // the model.
  CancelConversion(u"the project was closed");
  StopPlayback();
  if (timerRunning_ || state_.stop) recorder_.Stop();
  timerRunning_ = false;
  element_ = nullptr;
  project_ = nullptr;
  saved_ = true;
  UpdateNavButtons();
  Changed();
}

// ---- Recording.

void DubbingModel::Record() {
  if (!state_.record || !element_) return;
  SetButtonState(1);
  // A failed start must never leave an older take to be saved as this one.
  RemoveQuietly(wavPath_);
  const std::int32_t result = recorder_.Start(wavPath_, &recorderState_);
  if (result != REC_OK) {
    // The older take was deleted above, so nothing is left to save. State 0 does not bring back
    // Done and the move buttons that state 1 switched off, hence the lines below.
    saved_ = true;
    dialogs_.Show(StartFailure(result), kCaption, PanelDialogs::Icon::kError);
    SetButtonState(0);
    state_.done = true;
    UpdateNavButtons();
    Changed();
    return;
  }
  duration_ = 0;
  elapsed_ = 0;
  state_.length = FormatHMS(0);
  timerRunning_ = true;
  saved_ = false;
  Changed();
}

void DubbingModel::Tick() {
  // The dialog's timer stops only at its next refresh, so a late tick after a pause or stop must
  // not count.
  if (!timerRunning_) return;
  elapsed_ += kTimerMilliseconds;
  // Whole seconds, rounded down: after three ticks of 500 ms, 1500 / 1000 shows one second. Paused
  // time is not counted, as ticks are ignored then.
  duration_ = elapsed_ / 1000;
  state_.length = FormatHMS(duration_);
  Changed();
  // The recorder stopped by itself (a full disk, a lost server): end as Stop does.
  if (std::atomic_ref<std::int32_t>(recorderState_).load() == REC_STATE_STOPPED_EARLY) Stop();
}

void DubbingModel::Pause() {
  if (!state_.pause) return;
  // The caption holds the paused state: "Pause" means the recorder is running. It has to be read
  // before SetButtonState(2) flips it.
  if (state_.pauseCaption == u"Pause") {
    recorder_.Pause();
    timerRunning_ = false;
  } else {
    recorder_.Resume();
    timerRunning_ = true;
  }
  SetButtonState(2);
}

void DubbingModel::Stop() {
  if (!state_.stop) return;
  SetButtonState(3);
  timerRunning_ = false;
  FinishRecording(recorder_.Stop());
}

void DubbingModel::FinishRecording(std::int32_t result) {
  if (result == REC_OK) return;
  if (result == REC_DISK_FULL) {
    // saved_ stays false here, so the part that was recorded can still be played and saved.
    dialogs_.Show(u"The disk is full, so the recording stopped. What was recorded can be played and saved.", kCaption,
                  PanelDialogs::Icon::kWarning);
    return;
  }
  // Not whole: nothing of it may be saved.
  saved_ = true;
  RemoveQuietly(wavPath_);
  dialogs_.Show(u"The recording broke off and cannot be saved.", kCaption, PanelDialogs::Icon::kError);
  // Goes back to the narration stored in the element. Its length has to be read before state 0 is
  // set, which derives the Play button from it.
  ShowDuration();
  SetButtonState(0);
  UpdatePlayButton();
}

void DubbingModel::Settings() { recorder_.ShowSettings(); }

// ---- Playback.

void DubbingModel::StopPlayback() {
  if (!playing_) return;
  if (player_) {
    player_->Stop();
    player_->Close();
  }
  playing_ = false;
  SetButtonState(4);
}

void DubbingModel::Play() {
  if (state_.playCaption == u"Stop") {
    StopPlayback();
    return;
  }
  if (!player_ || !state_.play || !element_) return;
  fs::path source = wavPath_;
  // With no unsaved take, the element's stored narration is played; otherwise the WAV file just
  // recorded is.
  if (saved_) {
    AudioItem narration{};
    if (!IEGetDubbing(element_, &narration)) return;
    source = NarrationPlaybackFile(narration);
  }
  // The end notice goes to notifyWindow_, from where the dialog passes it to PlayEnded.
  if (!StartNarrationPlayback(*player_, dialogs_, source, notifyWindow_, -1.0)) return;
  playing_ = true;
  SetButtonState(4);
}

void DubbingModel::PlayEnded() {
  // A notice that arrives after Stop was pressed must not start playing again.
  if (playing_) StopPlayback();
}

// ---- Saving.

void DubbingModel::Save() {
  // Without a new take there is nothing to store, and only one conversion runs at a time.
  if (saved_ || conversion_ || !element_) return;
  if (IEGetDubbing(element_, nullptr) &&
      !dialogs_.AskYesNo(u"Ready to replace the recorded audio?", kCaption, PanelDialogs::Icon::kInformation)) {
    return;
  }
  StartSaving();
}

void DubbingModel::StartSaving() {
  // The take counts as saved while it is being converted, so closing the dialog does not ask about
  // it. ConversionEnded takes this back when the save fails.
  saved_ = true;
  state_.savingNotice = true;
  state_.progress = 0;
  SetButtonState(5);
  state_.first = state_.previous = state_.next = state_.last = false;
  Changed();
  conversion_ = std::make_unique<Conversion>();
  Conversion& conversion = *conversion_;
  conversion.element = element_;
  bool started = false;
  try {
    // The conversion reads a link of its own to this take, so a new recording never touches it.
    conversion.wav = platform::CreateUniqueFile(folder_, "take-", ".wav");
    // A hard link cannot be made over an existing name, so the file that reserved the unique name
    // is removed first. The link keeps the sound data even after Record deletes the original name.
    fs::remove(conversion.wav);
    fs::create_hard_link(wavPath_, conversion.wav);
    conversion.mp3 = platform::CreateUniqueFile(folder_, "take-", ".mp3");
    conversion.window = platform::CreateMessageWindow([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_MP3_CONVERT_NOTIFY) ConversionNotice(wParam, lParam);
      return LRESULT{0};
    });
    started = converter_.Start(conversion.wav, conversion.mp3, conversion.window, WM_MP3_CONVERT_NOTIFY);
  } catch (const std::exception&) {
    // The paths and window made so far are already in the conversion, whose destructor cleans them
    // up.
    started = false;
  }
  // A failed start is ended here directly instead of waiting for a notice.
  if (!started) ConversionEnded(false);
}

void DubbingModel::ConversionNotice(WPARAM wParam, LPARAM lParam) {
  if (!conversion_) return;
  if (lParam == MP3N_PROGRESS) {
    // The progress is in the low 16 bits: a wParam of 0x0001002A gives 0x2A, which is 42.
    state_.progress = static_cast<int>(wParam & 0xFFFF);
    Changed();
    return;
  }
  // Every notice other than progress ends the conversion. The narration is stored before
  // ConversionEnded, while the conversion and its MP3 file still exist.
  ConversionEnded(lParam == MP3N_DONE && StoreNarration(*conversion_));
}

bool DubbingModel::StoreNarration(const Conversion& conversion) {
  std::vector<std::byte> bytes;
  try {
    bytes = platform::ReadFileBytes(conversion.mp3, kMostNarrationBytes);
  } catch (const std::exception&) {
    return false;
  }
  const std::int32_t milliseconds = converter_.LengthMilliseconds(conversion.mp3);
  // An empty file or an unknown length counts as a failed save, and the element keeps the
  // narration it had.
  if (bytes.empty() || milliseconds <= 0) return false;
  AudioItem item{};
  item.reserved = 0;
  item.begin_time = -1.0;
  item.physical_begin = 0.0;
  // The sound's own length: the movie gives the narration exactly this much time.
  item.length = milliseconds / 1000.0;
  item.offset = 0.0;
  item.volume = 100;
  item.data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // A size within the read limit, 256 << 20 = 268,435,456 bytes, fits the signed 32-bit field.
  item.data_size = static_cast<std::int32_t>(bytes.size());
  // Stores into the conversion's own element, since element_ may be another photo if the dialog
  // was closed and opened again meanwhile.
  IESetDubbing(conversion.element, &item);
  return true;
}

void DubbingModel::ConversionEnded(bool stored) {
  // Taken out of the member first, so the code below and its callbacks see no conversion under
  // way. The local owner keeps the element pointer readable to the end, then deletes the temporary
  // files and the window.
  const std::unique_ptr<Conversion> conversion = std::move(conversion_);
  const BaseElement* element = conversion ? conversion->element : nullptr;
  state_.progress = 0;
  state_.savingNotice = false;
  SetButtonState(0);
  if (stored) {
    if (stored_) stored_(conversion->element);
    // The waiting move is cleared before it is carried out, so it happens once.
    const Move move = pendingMove_;
    pendingMove_ = Move::kNone;
    if (move != Move::kNone) CarryOut(move);
    UpdateNavButtons();
    // State 0 switched Save on, but the take has just been stored.
    state_.save = false;
  } else {
    dialogs_.Show(u"There is an error in saving file!", kCaption, PanelDialogs::Icon::kError);
    // The take stays to be saved again, unless the dialog has gone on to another photo; nothing
    // that would discard it runs unasked.
    if (element == element_ && element_) saved_ = false;
    pendingMove_ = Move::kNone;
    closeAfterSaving_ = false;
    UpdateNavButtons();
    UpdatePlayButton();
  }
  Changed();
  // Closing comes last, when the state is complete. A failed save has cleared the flag, so the
  // dialog stays open with its take.
  if (closeAfterSaving_) {
    closeAfterSaving_ = false;
    if (close_) close_();
  }
}

void DubbingModel::CancelConversion(const char16_t* why) {
  if (!conversion_) return;
  QVLog((u"A narration conversion was cancelled (" + std::u16string(why) + u"); its result is dropped.").c_str());
  // Destroying the conversion closes its window, so no later notice can store the dropped result.
  conversion_.reset();
  pendingMove_ = Move::kNone;
  closeAfterSaving_ = false;
  state_.progress = 0;
  state_.savingNotice = false;
  SetButtonState(0);
  UpdateNavButtons();
}

// ---- Moving and closing.

void DubbingModel::CarryOut(Move move) {
  BaseElement* target = MoveTarget(project_, element_, move);
  // With no photo in that direction, the current one and its display stay as they are.
  if (!target) return;
  element_ = target;
  LoadPhoto();
  ShowDuration();
}

void DubbingModel::MoveTo(Move move) {
  if (!saved_) {
    if (dialogs_.AskYesNo(u"Save the recorded audio?", kCaption, PanelDialogs::Icon::kQuestion)) {
      // The move is only noted here; ConversionEnded carries it out once the take is stored,
      // because moving now would change element_ during the save.
      pendingMove_ = move;
      Save();
      UpdatePlayButton();
      // UpdatePlayButton may have switched Play on for an older stored narration, and it must stay
      // off during the conversion.
      if (conversion_) {
        state_.play = false;
        Changed();
      }
      return;
    }
    // Answering no gives the take up, and the move goes ahead at once.
    saved_ = true;
  }
  pendingMove_ = Move::kNone;
  CarryOut(move);
  UpdateNavButtons();
  UpdatePlayButton();
}

bool DubbingModel::CloseRequested() {
  // Done is off while recording, paused or playing, so the dialog cannot be closed then.
  if (!state_.done) return false;
  if (saved_) return true;
  if (dialogs_.AskYesNo(u"Save the recorded audio?", kCaption, PanelDialogs::Icon::kQuestion)) {
    // Set before Save, because a conversion that fails to start clears it again within that call.
    // If no conversion is running afterwards, for instance because replacing the old narration was
    // declined, the request is dropped. False keeps the dialog open until ConversionEnded closes
    // it.
    closeAfterSaving_ = true;
    Save();
    if (!conversion_) closeAfterSaving_ = false;
    return false;
  }
  saved_ = true;
  return true;
}

}  // namespace pavenna
