/*
 * Connects the photo editing controls to the panel model and shows the model's state. User input
 * goes to the model, whose change listener calls Refresh, which copies the whole PanelState back
 * into the widgets. Track changes also schedule a preview, and the first photo is loaded from a
 * paint; both wait for the event loop. The panel owns the message boxes, the narration player and
 * the model, and shares the player and the model with its two dialogs, so these must let go of an
 * element before the model does.
 */
#include "edit_panel.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include "dubbing_dialog.h"
#include "image_show.h"
#include "text_effect_dialog.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "skinned_widgets.h"
#include "sonerra/sonerra.h"

namespace pavenna {
namespace {

const QColor kPanelColour(241, 242, 243);
const QColor kTextColour(59, 80, 134);
const QColor kTrackBack(0xDE, 0xE2, 0xEB);  // BackColor 15459038 (0x00EBE2DE)

// The length is passed along, so the text needs no terminating zero.
QString ToQ(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

QMessageBox::Icon ToQt(PanelDialogs::Icon icon) {
  switch (icon) {
    case PanelDialogs::Icon::kError: return QMessageBox::Critical;
    case PanelDialogs::Icon::kWarning: return QMessageBox::Warning;
    case PanelDialogs::Icon::kInformation: return QMessageBox::Information;
    case PanelDialogs::Icon::kQuestion: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void QtPanelDialogs::Show(std::u16string_view text, std::u16string_view caption, Icon icon) {
  QMessageBox box(ToQt(icon), ToQ(caption), ToQ(text), QMessageBox::Ok, owner_);
  box.exec();
}

// Blocks until the box is answered; any result other than Yes counts as no.
bool QtPanelDialogs::AskYesNo(std::u16string_view text, std::u16string_view caption, Icon icon) {
  QMessageBox box(ToQt(icon), ToQ(caption), ToQ(text), QMessageBox::Yes | QMessageBox::No, owner_);
  return box.exec() == QMessageBox::Yes;
}

// The player handle lives exactly as long as this object: created here and destroyed in the
// destructor.
SonerraNarrationPlayer::SonerraNarrationPlayer() : player_(APCreateAudioPlayer()) {}
SonerraNarrationPlayer::~SonerraNarrationPlayer() { APDestroyAudioPlayer(player_); }
bool SonerraNarrationPlayer::Open(const std::filesystem::path& file) {
  return APOpen(player_, platform::ToUtf16(file.string()).c_str()) != 0;
}
void SonerraNarrationPlayer::SetCallback(HWND window, UINT message) { APSetCallback(player_, window, message); }
void SonerraNarrationPlayer::Play(double from, double to) { APPlay(player_, from, to); }
void SonerraNarrationPlayer::Stop() { APStop(player_); }
void SonerraNarrationPlayer::Close() { APClose(player_); }

// Null dialogs or player select the Qt message boxes and the Sonerra player. The model is handed
// both, so they must exist before it and outlive it. PanelFolder can throw, and then no panel is
// made.
EditPanel::EditPanel(QWidget* parent, std::unique_ptr<PanelDialogs> dialogs, std::unique_ptr<NarrationPlayer> player)
    : QWidget(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtPanelDialogs>(this)),
      player_(player ? std::move(player) : std::make_unique<SonerraNarrationPlayer>()),
      model_(std::make_unique<EditPanelModel>(*dialogs_, player_.get(), EditCache::PanelFolder())) {
  // paintEvent fills the whole rectangle itself, so Qt need not paint a background first.
  setAutoFillBackground(false);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, kTextColour);
  setPalette(colours);

  view_ = new ImageShow(*model_, this);
  adjustTitle_ = MakeLabel(QStringLiteral("Adjust"));
  const char* trackNames[kTrackCount] = {"Brightness", "Contrast", "Blur", "Sharpness"};
  for (int i = 0; i < kTrackCount; ++i) {
    trackLabels_[static_cast<std::size_t>(i)] = MakeLabel(QString::fromLatin1(trackNames[i]));
    auto* track = new TrackShow(this);
    track->SetFaces(LoadFaces(QStringLiteral("thumb")), LoadGroove());
    // Brightness and Contrast (i below 2) run from -100 to 100 with 0 as the middle; Blur and
    // Sharpness run from 0 to 100.
    track->SetRange(i < 2 ? -100 : 0, 100);
    track->SetBackColor(kTrackBack);
    track->SetMargins(5, 10);
    track->SetPosition(0);
    track->resize(150, 28);
    connect(track, &TrackShow::changed, this, [this, i](int position) {
      // The loop index doubles as the Track value, so the order of trackNames must match that
      // enumeration.
      model_->TrackChanged(static_cast<Track>(i), position);
      SchedulePreview();
    });
    tracks_[static_cast<std::size_t>(i)] = track;
  }
  apply_ = MakeButton(QStringLiteral("Apply"), false);
  colourTitle_ = MakeLabel(QStringLiteral("Color Filter"));
  colour_ = new QComboBox(this);
  colour_->addItems({QStringLiteral("No Effect"), QStringLiteral("Old Film"), QStringLiteral("Negative"), QStringLiteral("Gray"),
                     QStringLiteral("Black&White"), QStringLiteral("White&Black")});
  colourAll_ = MakeButton(QStringLiteral("Apply to All"), true);
  motionTitle_ = MakeLabel(QStringLiteral("Photo Motion"));
  motion_ = new QComboBox(this);
  motionAll_ = MakeButton(QStringLiteral("Apply to All"), true);
  randomize_ = MakeButton(QStringLiteral("Randomize"), true);
  rotateTitle_ = MakeLabel(QStringLiteral("Rotate And Crop"));
  left_ = MakeButton(QStringLiteral("90\u00B0 Left"), false);
  right_ = MakeButton(QStringLiteral("90\u00B0 Right"), false);
  flip_ = MakeButton(QStringLiteral("180\u00B0 Flip"), false);
  crop_ = MakeButton(QStringLiteral("Crop"), false);
  audioTitle_ = MakeLabel(QStringLiteral("Audio record"));
  time_ = MakeLabel(QStringLiteral("00:00:00"));
  record_ = MakeButton(QStringLiteral("Record"), false);
  play_ = MakeButton(QStringLiteral("Play"), false);
  stop_ = MakeButton(QStringLiteral("Stop"), false);
  delete_ = MakeButton(QStringLiteral("Delete"), false);
  textSettings_ = MakeButton(QStringLiteral("Text Settings"), true);
  undo_ = MakeButton(QStringLiteral("Undo"), false);
  redo_ = MakeButton(QStringLiteral("Redo"), false);
  restore_ = MakeButton(QStringLiteral("Restore"), false);
  zoomOut_ = MakeButton(QStringLiteral("Zoom Out"), false);
  zoomIn_ = MakeButton(QStringLiteral("Zoom In"), false);

  connect(apply_, &ButtonShow::clicked, this, [this] { model_->Apply(); });
  connect(left_, &ButtonShow::clicked, this, [this] { model_->Rotate(90); });
  connect(right_, &ButtonShow::clicked, this, [this] { model_->Rotate(-90); });
  connect(flip_, &ButtonShow::clicked, this, [this] { model_->Rotate(180); });
  connect(crop_, &ButtonShow::clicked, this, [this] { model_->Crop(); });
  connect(undo_, &ButtonShow::clicked, this, [this] { model_->Undo(); });
  connect(redo_, &ButtonShow::clicked, this, [this] { model_->Redo(); });
  connect(restore_, &ButtonShow::clicked, this, [this] { model_->Restore(); });
  connect(zoomIn_, &ButtonShow::clicked, this, [this] { model_->ZoomIn(); });
  connect(zoomOut_, &ButtonShow::clicked, this, [this] { model_->ZoomOut(); });
  connect(colourAll_, &ButtonShow::clicked, this, [this] { model_->ColourApplyToAll(); });
  connect(motionAll_, &ButtonShow::clicked, this, [this] { model_->MotionApplyToAll(); });
  connect(randomize_, &ButtonShow::clicked, this, [this] { model_->Randomize(); });
  connect(play_, &ButtonShow::clicked, this, [this] { model_->PlayNarration(); });
  connect(stop_, &ButtonShow::clicked, this, [this] { model_->StopNarration(); });
  connect(delete_, &ButtonShow::clicked, this, [this] { model_->DeleteNarration(); });
  connect(textSettings_, &ButtonShow::clicked, this, [this] { OpenTextEffect(); });
  connect(record_, &ButtonShow::clicked, this, [this] { OpenDubbing(); });
  // QComboBox emits activated only for a choice by the user, so the setCurrentIndex calls in
  // Refresh do not come back to the model as edits.
  connect(colour_, &QComboBox::activated, this, [this](int index) { model_->ColourChanged(index); });
  connect(motion_, &QComboBox::activated, this, [this](int index) { model_->MotionChanged(index); });

  // Messages posted to this window reach the panel as MessageEvent objects in event(); the model
  // is given the window for its notices.
  window_ = platform::CreateWidgetWindow(*this);
  model_->SetNotifyWindow(window_);
  // The dialogs are made hidden; the narration dialog shares the panel's player.
  // Message boxes given to the panel (tests) answer for the dialogs too.
  PanelDialogs* given = dynamic_cast<QtPanelDialogs*>(dialogs_.get()) ? nullptr : dialogs_.get();
  textEffect_ = new TextEffectDialog(this, model_.get(), given);
  dubbing_ = new DubbingDialog(this, player_.get(), given);
  dubbing_->UsePanel(model_.get());
  // A conversion runs in the background and the dialog can step to other photos, so the stored
  // narration may belong to a photo the panel is not showing. Only the current element's narration
  // changes what is displayed here.
  dubbing_->Model().SetNarrationStored([this](BaseElement* element) {
    if (element == model_->CurrentElement()) model_->RefreshDubbingInfo();
  });
  // Set only now because Refresh touches every control, and all of them must exist. The call after
  // it brings the new widgets in line with the model's initial state.
  model_->SetChangeListener([this] { Refresh(); });
  Refresh();
}

// The listener is taken away first, so that clearing the model does not call Refresh on a panel
// being torn down.
EditPanel::~EditPanel() {
  model_->SetChangeListener({});
  ClearAll();
  // The child widgets use the model: they go before it does.
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// The order matters: the narration dialog cancels a conversion for the element and both dialogs
// drop it before the panel's model unloads it. The answer is that of UnloadElement.
bool EditPanel::ElementDeleted(BaseElement* element) {
  dubbing_->Model().ElementDeleted(element);
  textEffect_->Model().Forget(element);
  return model_->UnloadElement(element, true);
}

// Follows the order of ElementDeleted: both dialogs first, the panel's model last.
void EditPanel::ClearAll() {
  dubbing_->Model().Clear();
  textEffect_->Model().Forget(nullptr);
  model_->ClearPanel();
}

void EditPanel::OpenTextEffect() {
  if (!model_->CurrentElement()) return;
  textEffect_->Open(model_->CurrentElement(), model_->GetProjectFile());
}

// Does nothing without a current element. The dialog starts from the panel's narration length,
// element and project, and the panel's own narration display is brought up to date once Open
// returns.
void EditPanel::OpenDubbing() {
  if (!model_->CurrentElement()) return;
  dubbing_->Open(model_->NarrationSeconds(), model_->CurrentElement(), model_->GetProjectFile());
  model_->RefreshDubbingInfo();
}

ButtonShow* EditPanel::MakeButton(const QString& caption, bool wide) {
  return MakeSkinnedButton(this, caption, wide, kTextColour);
}

// The label becomes a child of the panel, which therefore deletes it; the colour is set on the
// label's own palette.
QLabel* EditPanel::MakeLabel(const QString& text) {
  auto* label = new QLabel(text, this);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, kTextColour);
  label->setPalette(colours);
  return label;
}

void EditPanel::SchedulePreview() {
  if (previewScheduled_) return;
  previewScheduled_ = true;
  // Changes that arrive before the preview runs are folded into it.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the preview runs, so a change made while it is running can schedule another
    // one.
    previewScheduled_ = false;
    model_->RunPreview();
  });
}

// Triggers a button by its key, such as "zoomin", through the same signal as a mouse click. True
// means the key is known, even when the button is disabled and nothing was triggered; false means
// there is no such key.
bool EditPanel::Press(const QString& name) {
  const std::pair<const char*, ButtonShow*> buttons[] = {
      {"apply", apply_},   {"left", left_},       {"right", right_},         {"flip", flip_},
      {"crop", crop_},     {"undo", undo_},       {"redo", redo_},           {"restore", restore_},
      {"zoomin", zoomIn_}, {"zoomout", zoomOut_}, {"colourall", colourAll_}, {"motionall", motionAll_},
      {"randomize", randomize_}, {"play", play_}, {"stop", stop_},           {"delete", delete_},
      {"textsettings", textSettings_}, {"record", record_}};
  for (const auto& [key, button] : buttons) {
    if (name == QLatin1String(key)) {
      if (button->isEnabled()) emit button->clicked();
      return true;
    }
  }
  return false;
}

void EditPanel::Refresh() {
  // Setting a control can lead back here through the model's listener; a nested call returns at
  // once instead of recursing.
  if (refreshing_) return;
  refreshing_ = true;
  const PanelState& state = model_->State();
  for (int i = 0; i < kTrackCount; ++i) {
    tracks_[static_cast<std::size_t>(i)]->setEnabled(state.tracks);
    tracks_[static_cast<std::size_t>(i)]->SetPosition(state.trackPositions[static_cast<std::size_t>(i)]);
  }
  apply_->setEnabled(state.apply);
  for (ButtonShow* button : {left_, right_, flip_}) button->setEnabled(state.rotate);
  crop_->setEnabled(state.crop);
  crop_->SetCaption(ToQ(state.cropCaption));
  colour_->setEnabled(state.colour);
  colour_->setCurrentIndex(state.colourIndex);
  colourAll_->setEnabled(state.colourAll);
  undo_->setEnabled(state.undo);
  redo_->setEnabled(state.redo);
  restore_->setEnabled(state.restore);
  zoomIn_->setEnabled(state.zoomIn);
  zoomOut_->setEnabled(state.zoomOut);
  motion_->setEnabled(state.motion);
  // The list is filled again only when the number of items differs, which spares the box from
  // being cleared at each refresh. This has to come before the index is set, since clear() also
  // drops the selection.
  if (motion_->count() != static_cast<int>(state.motionItems.size())) {
    motion_->clear();
    for (const std::u16string& item : state.motionItems) motion_->addItem(ToQ(item));
  }
  motion_->setCurrentIndex(state.motionIndex);
  motionAll_->setEnabled(state.motionAll);
  randomize_->setEnabled(state.randomize);
  textSettings_->setEnabled(state.textSettings);
  record_->setEnabled(state.record);
  play_->setEnabled(state.play);
  stop_->setEnabled(state.stop);
  delete_->setEnabled(state.deleteNarration);
  time_->setText(ToQ(state.narrationTime));
  view_->Refresh();
  refreshing_ = false;
}

// The player's end notice is handled like a press of Stop, so the model leaves its playing state
// in one way. Other posted messages are swallowed too: every MessageEvent is reported as handled
// and never reaches QWidget.
bool EditPanel::event(QEvent* event) {
  if (event->type() == platform::MessageEvent::EventType()) {
    auto* message = static_cast<platform::MessageEvent*>(event);
    if (message->Message().message == WM_AUDIO_PLAYER_NOTIFY && message->Message().wParam == APN_PLAY_END) {
      model_->StopNarration();
    }
    return true;
  }
  return QWidget::event(event);
}

void EditPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPanelColour);
  // The rounded frame round the row of Undo, Redo, Restore, Zoom Out and Zoom In.
  const QRect row = QRect(undo_->geometry().topLeft(), zoomIn_->geometry().bottomRight()).adjusted(-10, -10, 10, 10);
  // Without antialiasing the one pixel wide lines stay sharp.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(129, 154, 179), 1));
  painter.setBrush(QColor(222, 226, 235));
  painter.drawRoundedRect(row, 5, 5);
  // A frame round the view.
  painter.setBrush(Qt::NoBrush);
  // A one pixel pen draws the right and bottom lines at x + width and y + height, so the frame
  // lies just outside the view. A view 100 wide at x 217 covers columns 217 to 316, and the lines
  // fall on 216 and 317.
  painter.drawRect(view_->geometry().adjusted(-1, -1, 0, 0));
  // With a project and no photo shown, the first photo is loaded (after the paint).
  if (model_->GetProjectFile() && !model_->CurrentElement() && !loadScheduled_) {
    // Paints can come in quick succession; the flag keeps them from queuing more than one load. It
    // is cleared before the load, so a later paint may try again if there is still no current
    // element.
    loadScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      loadScheduled_ = false;
      model_->LoadFirstWhenIdle();
    });
  }
}

void EditPanel::resizeEvent(QResizeEvent*) { LayOut(); }

// Places every control by hand from the panel's size: the left column, the view with its row of
// buttons, then the right column. In both columns y runs downwards and each group starts where the
// one before it ended.
void EditPanel::LayOut() {
  const int w = width();
  const int h = height();
  // The 383 is 217 on the left and 166 on the right. At 800 x 500 the view is 417 x 445 and ends
  // at x 634, four pixels before the right column at 638. The lower bound of 1 keeps the size
  // positive in a tiny panel.
  view_->setGeometry(217, 4, std::max(1, w - 383), std::max(1, h - 55));

  // Left column: the track bars and Apply, then the colour filter. A short panel (the smallest
  // window's) puts each track bar beside its name, the colour box beside its Apply to All and
  // Text Settings under them, so that every control stays inside the panel.
  const bool shortPanel = h < kShortPanel;
  int y = shortPanel ? 4 : 8;
  adjustTitle_->setGeometry(10, y, 200, shortPanel ? 16 : 18);
  y += shortPanel ? 18 : 22;
  // In the normal layout y starts at 30 and grows by 46 four times, putting Apply at 214. In the
  // short one it goes from 22 by 28 to 134, and Apply lands at 138.
  for (int i = 0; i < kTrackCount; ++i) {
    QLabel* label = trackLabels_[static_cast<std::size_t>(i)];
    TrackShow* track = tracks_[static_cast<std::size_t>(i)];
    if (shortPanel) {
      label->setGeometry(12, y + 6, 66, 16);
      track->setGeometry(80, y, 130, 28);
      y += 28;
    } else {
      label->setGeometry(12, y, 200, 16);
      track->setGeometry(12, y + 16, 190, 28);
      y += 46;
    }
  }
  if (shortPanel) {
    apply_->move(12, y + 4);
    colourTitle_->setGeometry(10, y + 32, 200, 16);
    colour_->setGeometry(12, y + 50, 100, 24);
    colourAll_->move(116, y + 50);
    textSettings_->move(12, y + 80);
  } else {
    apply_->move(12, y);
    const int colourTop = std::max(192, h - 106);
    // The colour group keeps to the bottom of the panel but never comes closer than 34 pixels
    // below the top of Apply. With Apply at 214, a height of 500 puts the title at 394, while any
    // height under 354 leaves it at 248.
    const int colourY = std::max(colourTop, y + 34);
    colourTitle_->setGeometry(10, colourY, 200, 18);
    colour_->setGeometry(12, colourY + 22, 190, 24);
    colourAll_->move(12, colourY + 52);
  }

  // The row under the view.
  const int rowWidth = 5 * undo_->width() + 4 * 4;
  // Centres the five buttons and their four gaps under the view. With buttons 74 wide the row
  // takes 386, so under a view of 417 it starts 15 pixels in, at x 232.
  int x = 217 + (std::max(1, w - 383) - rowWidth) / 2;
  for (ButtonShow* button : {undo_, redo_, restore_, zoomOut_, zoomIn_}) {
    button->move(x, h - 35);
    x += button->width() + 4;
  }

  // Right column: Photo Motion, Rotate And Crop, Audio record, Text Settings.
  const int right = w - 162;
  const bool tall = h > 341;
  const int gap = tall ? 14 : 4;
  y = shortPanel ? 4 : 6;
  motionTitle_->setGeometry(right, y, 150, 18);
  motion_->setGeometry(right, y + 20, 150, 24);
  motionAll_->move(right, y + 48);
  randomize_->move(right, y + 76);
  // With the gap of 14 and a start at 6, the rotate group begins at 124, the audio group at 214
  // and Text Settings at 304. The gap of 4 moves them up to 114, 194 and 274.
  y += 104 + gap;
  rotateTitle_->setGeometry(right, y, 150, 18);
  left_->move(right, y + 20);
  right_->move(right + 82, y + 20);
  flip_->move(right, y + 48);
  crop_->move(right + 82, y + 48);
  y += 76 + gap;
  audioTitle_->setGeometry(right, y, 80, 18);
  time_->setGeometry(right + 82, y, 70, 18);
  record_->move(right, y + 20);
  play_->move(right + 82, y + 20);
  stop_->move(right, y + 48);
  delete_->move(right + 82, y + 48);
  y += 76 + gap;
  // A short panel has already put this button in the left column.
  if (!shortPanel) textSettings_->move(right, y);
  // The frames in paintEvent are drawn from the children's geometry, so moving the children calls
  // for a repaint of the panel itself.
  update();
}

}  // namespace pavenna
