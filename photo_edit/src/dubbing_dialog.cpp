/*
 * Puts widgets over a DubbingModel and holds no recording logic itself. Clicks go to the model,
 * the model reports each change through a listener, and Refresh copies its whole state back into
 * the widgets and starts or stops the timer to match. The end of playback comes the other way, as
 * a platform message that event() hands to the model. Closing by the button, Done or Escape meets
 * in closeEvent, which asks the model first; the model can also close the dialog later by itself,
 * once a save has ended.
 */
#include "dubbing_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include "dubbing_devices.h"
#include "edit_panel.h"
#include "narration_files.h"
#include "photo_box.h"
#include "platform/qt/widget_window.h"
#include "skinned_widgets.h"
#include "sonerra/sonerra.h"
#include "work_picture.h"

namespace pavenna {

// Members are initialised in the order of their declaration, not of this list. The model is built
// on references to the dialogs, recorder and converter, so those must stay declared before it;
// they then also outlive it on destruction.
DubbingDialog::DubbingDialog(QWidget* parent, NarrationPlayer* player, PanelDialogs* dialogs,
                             std::unique_ptr<SoundRecorder> recorder, std::unique_ptr<Mp3Converter> converter)
    : BorderlessDialog(parent, QStringLiteral("Photo Dubbing"), QStringLiteral("Record audio")),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtPanelDialogs>(this)),
      dialogs_(dialogs ? dialogs : ownDialogs_.get()),
      recorder_(recorder ? std::move(recorder) : std::make_unique<VocaltiRecorder>()),
      converter_(converter ? std::move(converter) : std::make_unique<SonerraConverter>()),
      model_(std::make_unique<DubbingModel>(*dialogs_, player, *recorder_, *converter_, NarrationTempFolder())) {
  setModal(true);
  box_ = new FontPhotoBox(this);
  slide_ = MakeLabel(QString());
  length_ = MakeLabel(QStringLiteral("00:00:00"));
  QFont large = length_->font();
  large.setPointSize(large.pointSize() + 6);
  length_->setFont(large);
  saving_ = MakeLabel(QStringLiteral("Saving file, please wait..."));
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  record_ = MakeButton(QStringLiteral("Record"));
  pause_ = MakeButton(QStringLiteral("Pause"));
  stop_ = MakeButton(QStringLiteral("Stop"));
  play_ = MakeButton(QStringLiteral("Play"));
  save_ = MakeButton(QStringLiteral("Save"));
  settings_ = MakeButton(QStringLiteral("Settings"));
  first_ = MakeButton(QStringLiteral("First"));
  previous_ = MakeButton(QStringLiteral("Previous"));
  next_ = MakeButton(QStringLiteral("Next"));
  last_ = MakeButton(QStringLiteral("Last"));
  done_ = MakeButton(QStringLiteral("Done"));
  // Refresh does not touch this button, so Settings stays available in every state, during a
  // recording as well.
  settings_->setEnabled(true);

  connect(record_, &ButtonShow::clicked, this, [this] { model_->Record(); });
  connect(pause_, &ButtonShow::clicked, this, [this] { model_->Pause(); });
  connect(stop_, &ButtonShow::clicked, this, [this] { model_->Stop(); });
  connect(play_, &ButtonShow::clicked, this, [this] { model_->Play(); });
  connect(save_, &ButtonShow::clicked, this, [this] { model_->Save(); });
  connect(settings_, &ButtonShow::clicked, this, [this] { model_->Settings(); });
  connect(first_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kFirst); });
  connect(previous_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kPrevious); });
  connect(next_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kNext); });
  connect(last_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kLast); });
  connect(done_, &ButtonShow::clicked, this, &QWidget::close);

  timer_.setInterval(DubbingModel::kTimerMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { model_->Tick(); });

  window_ = platform::CreateWidgetWindow(*this);
  // The model hands this window to the player when playback starts, so it has to be set before the
  // first Play.
  model_->SetNotifyWindow(window_);
  // The narration dialog shows the photo itself, without its filters.
  // The photo as the Edit page shows it: filtered with the panel's filter code, or its edit cache.
  model_->SetPhotoChanged([this](BaseElement* element) {
    // The panel is looked up on each call, so UsePanel may come after construction; without a
    // panel both pointers are null.
    box_->SetPicture(DialogPicture(element, panel_ ? &panel_->Cache() : nullptr, panel_ ? &panel_->History() : nullptr));
  });
  model_->SetChangeListener([this] { Refresh(); });
  model_->SetCloseRequest([this] {
    // The model has already decided to close, so the flag keeps closeEvent from asking it a second
    // time should hiding the dialog send a close event.
    closing_ = true;
    QDialog::reject();
    closing_ = false;
  });
  resize(560, 340);
  LayOut();
  Refresh();
}

DubbingDialog::~DubbingDialog() {
  // The timer is declared after the model and so is destroyed before it. The model's destructor
  // runs Clear, which reports a change, and with the listener still set Refresh would then use the
  // dead timer.
  model_->SetChangeListener({});
  model_->SetPhotoChanged({});
  model_->SetCloseRequest({});
  timer_.stop();
}

void DubbingDialog::Open(int duration, BaseElement* element, ProjectFile* file) {
  // Setup has to come before exec, because showing the dialog runs Shown, which displays the
  // element and duration stored here.
  model_->Setup(duration, element, file);
  CentreOnOwner();
  exec();
}

bool DubbingDialog::Press(const QString& name) {
  const std::pair<const char*, ButtonShow*> buttons[] = {
      {"record", record_}, {"pause", pause_}, {"stop", stop_},   {"play", play_},   {"save", save_},
      {"first", first_},   {"previous", previous_}, {"next", next_}, {"last", last_}, {"done", done_}};
  for (const auto& [key, button] : buttons) {
    if (name == QLatin1String(key)) {
      // A disabled button is left alone, as with a real click, but its name is known and the
      // result is still true.
      if (button->isEnabled()) emit button->clicked();
      return true;
    }
  }
  return false;
}

QString DubbingDialog::LengthText() const { return length_->text(); }

void DubbingDialog::Refresh() {
  const DubbingState& s = model_->State();
  record_->setEnabled(s.record);
  pause_->setEnabled(s.pause);
  pause_->SetCaption(QString::fromStdU16String(s.pauseCaption));
  stop_->setEnabled(s.stop);
  play_->setEnabled(s.play);
  play_->SetCaption(QString::fromStdU16String(s.playCaption));
  save_->setEnabled(s.save);
  first_->setEnabled(s.first);
  previous_->setEnabled(s.previous);
  next_->setEnabled(s.next);
  last_->setEnabled(s.last);
  done_->setEnabled(s.done);
  saving_->setVisible(s.savingNotice);
  progress_->setVisible(s.savingNotice);
  progress_->setValue(s.progress);
  length_->setText(QString::fromStdU16String(s.length));
  slide_->setText(QString::fromStdU16String(s.slide));
  // Calling start on a running QTimer begins its interval anew. Refresh runs on every change, so
  // without the check frequent changes would keep putting off the next tick.
  if (model_->TimerRunning() && !timer_.isActive()) timer_.start();
  if (!model_->TimerRunning()) timer_.stop();
}

void DubbingDialog::LayOut() {
  const QRect area = ClientArea();
  // The client area begins at (1, 26), so the photo box goes to (13, 36). The other places follow
  // from the box's size and are set once, from the constructor.
  const int left = area.left() + 12, top = area.top() + 10;
  box_->move(left, top);
  const int right = left + box_->width() + 16;
  slide_->setGeometry(right, top, 190, 20);
  length_->setGeometry(right, top + 24, 190, 30);
  record_->move(right, top + 64);
  pause_->move(right + 90, top + 64);
  stop_->move(right, top + 94);
  play_->move(right + 90, top + 94);
  save_->move(right, top + 124);
  settings_->move(right + 90, top + 124);
  saving_->setGeometry(right, top + 164, 190, 20);
  progress_->setGeometry(right, top + 186, 170, 18);
  int x = left;
  const int y = top + box_->height() + 12;
  for (ButtonShow* button : {first_, previous_, next_, last_}) {
    button->move(x, y);
    x += button->width() + 6;
  }
  done_->move(right + 90, y);
}

bool DubbingDialog::event(QEvent* event) {
  if (event->type() == platform::MessageEvent::EventType()) {
    const auto& message = static_cast<platform::MessageEvent*>(event)->Message();
    // Other messages to the window are consumed without effect; events of other types go on to the
    // base class.
    if (message.message == WM_AUDIO_PLAYER_NOTIFY && message.wParam == APN_PLAY_END) model_->PlayEnded();
    return true;
  }
  return BorderlessDialog::event(event);
}

void DubbingDialog::showEvent(QShowEvent* event) {
  BorderlessDialog::showEvent(event);
  model_->Shown();
}

void DubbingDialog::closeEvent(QCloseEvent* event) {
  // The model refuses while it records or plays, and also when it has just begun a save after
  // which it will close the dialog itself.
  if (!closing_ && !model_->CloseRequested()) {
    event->ignore();
    return;
  }
  // QDialog's closeEvent calls reject() on a visible dialog. With the flag set, the override below
  // goes to the base class instead of calling close() again.
  closing_ = true;
  BorderlessDialog::closeEvent(event);
  closing_ = false;
}

void DubbingDialog::reject() {
  // Escape asks as the close button does.
  if (closing_) {
    BorderlessDialog::reject();
  } else {
    close();
  }
}

}  // namespace pavenna
