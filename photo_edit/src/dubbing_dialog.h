#pragma once
// The Photo Dubbing window (TForm2): the photo, the slide and length labels, Record, Pause, Stop,
// Play, Save and Settings, the four moves and Done, the saving notice with its progress bar,
// over the narration dialog's logic (DubbingModel). It runs the model's 500 ms timer, forwards
// the player's end notice posted to its platform window and lets the model decide on closing.

#include <QTimer>

#include <memory>

#include "dialog_frame.h"
#include "dubbing_model.h"

class QLabel;
class QProgressBar;

namespace pavenna {

class ButtonShow;
class EditPanelModel;
class FontPhotoBox;

class DubbingDialog final : public BorderlessDialog {
  Q_OBJECT
 public:
  // player: the panel's narration player, shared (may be null). dialogs (not owned), recorder
  // and converter: null makes the dialog's own (message boxes, Vocalti and Sonerra).
  DubbingDialog(QWidget* parent, NarrationPlayer* player, PanelDialogs* dialogs = nullptr,
                std::unique_ptr<SoundRecorder> recorder = nullptr, std::unique_ptr<Mp3Converter> converter = nullptr);
  ~DubbingDialog() override;

  DubbingModel& Model() { return *model_; }
  // The panel's Record button: the narration's length, the element and its project; then shown
  // modally. Returns when the dialog has closed.
  void Open(int duration, BaseElement* element, ProjectFile* file);
  // Clicks of the dialog's buttons by name, for tests: "record", "pause", "stop", "play", "save",
  // "first", "previous", "next", "last", "done". False for an unknown name.
  bool Press(const QString& name);
  FontPhotoBox& Box() { return *box_; }
  QString LengthText() const;
  // The panel whose edit cache and filter code show the photo as edited (null: the photo as it is).
  void UsePanel(EditPanelModel* panel) { panel_ = panel; }

 public slots:
  void reject() override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Refresh();
  void LayOut();

  std::unique_ptr<PanelDialogs> ownDialogs_;  // when none was given
  PanelDialogs* dialogs_;
  std::unique_ptr<SoundRecorder> recorder_;
  std::unique_ptr<Mp3Converter> converter_;
  std::unique_ptr<DubbingModel> model_;
  HWND window_ = nullptr;
  QTimer timer_;
  bool closing_ = false;
  EditPanelModel* panel_ = nullptr;
  FontPhotoBox* box_;
  QLabel *slide_, *length_, *saving_;
  QProgressBar* progress_;
  ButtonShow *record_, *pause_, *stop_, *play_, *save_, *settings_;
  ButtonShow *first_, *previous_, *next_, *last_, *done_;
};

}  // namespace pavenna
