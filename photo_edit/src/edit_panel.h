#pragma once
// The Edit page panel (TedForm): lays out the skinned controls around the photo view, forwards
// them to the panel model and shows its state. Notices posted to the panel's platform window
// (the audio player's end of playback) arrive as MessageEvents.

#include <QWidget>

#include <array>
#include <memory>

#include "panel_model.h"

class QComboBox;
class QLabel;
class AudioPlayer;

namespace pavenna {

class ButtonShow;
class DubbingDialog;
class TextEffectDialog;
class TrackShow;
class ImageShow;

// Message boxes shown with QMessageBox, owned by the panel.
class QtPanelDialogs final : public PanelDialogs {
 public:
  explicit QtPanelDialogs(QWidget* owner) : owner_(owner) {}
  void Show(std::u16string_view text, std::u16string_view caption, Icon icon) override;
  bool AskYesNo(std::u16string_view text, std::u16string_view caption, Icon icon) override;

 private:
  QWidget* owner_;
};

// The narration player over Sonerra's audio player, which it owns.
class SonerraNarrationPlayer final : public NarrationPlayer {
 public:
  SonerraNarrationPlayer();
  ~SonerraNarrationPlayer() override;
  SonerraNarrationPlayer(const SonerraNarrationPlayer&) = delete;
  SonerraNarrationPlayer& operator=(const SonerraNarrationPlayer&) = delete;
  bool Open(const std::filesystem::path& file) override;
  void SetCallback(HWND window, UINT message) override;
  void Play(double from, double to) override;
  void Stop() override;
  void Close() override;

 private:
  AudioPlayer* player_;
};

class EditPanel final : public QWidget {
  Q_OBJECT
 public:
  // dialogs and player: null makes the panel's own (message boxes and Sonerra's player).
  explicit EditPanel(QWidget* parent = nullptr, std::unique_ptr<PanelDialogs> dialogs = nullptr,
                     std::unique_ptr<NarrationPlayer> player = nullptr);
  ~EditPanel() override;

  EditPanelModel& Model() { return *model_; }
  // The two dialogs, made hidden with the panel and freed with it.
  TextEffectDialog& TextEffect() { return *textEffect_; }
  DubbingDialog& Dubbing() { return *dubbing_; }
  // An element is about to be removed (TEDelElement): its edit cache goes, the panel lets go of
  // it when it is shown, and a narration conversion for it is cancelled. True when it was shown.
  bool ElementDeleted(BaseElement* element);
  // TEClear: the panel is emptied, every cache file deleted, every conversion cancelled.
  void ClearAll();
  // The panel's platform window (made with the panel).
  HWND Window() const { return window_; }

  // Clicks of the panel's buttons by name, for the test host: "apply", "left", "right", "flip",
  // "crop", "undo", "redo", "restore", "zoomin", "zoomout", "colourall", "motionall",
  // "randomize", "play", "stop", "delete", "textsettings", "record" (the last two open their
  // dialogs modally). False for an unknown name.
  bool Press(const QString& name);
  ImageShow& View() { return *view_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ButtonShow* MakeButton(const QString& caption, bool wide);
  QLabel* MakeLabel(const QString& text);
  void Refresh();
  void SchedulePreview();
  void LayOut();
  // Below this height the panel lays its controls out closer together.
  static constexpr int kShortPanel = 340;
  void OpenTextEffect();
  void OpenDubbing();

  std::unique_ptr<PanelDialogs> dialogs_;
  std::unique_ptr<NarrationPlayer> player_;
  std::unique_ptr<EditPanelModel> model_;
  HWND window_ = nullptr;
  ImageShow* view_ = nullptr;
  TextEffectDialog* textEffect_ = nullptr;
  DubbingDialog* dubbing_ = nullptr;
  std::array<TrackShow*, kTrackCount> tracks_{};
  std::array<QLabel*, kTrackCount> trackLabels_{};
  ButtonShow *apply_, *left_, *right_, *flip_, *crop_, *undo_, *redo_, *restore_, *zoomIn_, *zoomOut_;
  ButtonShow *colourAll_, *motionAll_, *randomize_, *textSettings_, *record_, *play_, *stop_, *delete_;
  QComboBox* colour_ = nullptr;
  QComboBox* motion_ = nullptr;
  QLabel *adjustTitle_, *colourTitle_, *motionTitle_, *rotateTitle_, *audioTitle_, *time_;
  bool previewScheduled_ = false;
  bool refreshing_ = false;
  bool loadScheduled_ = false;
};

}  // namespace pavenna
