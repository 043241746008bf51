/*
 * Builds the page's widgets and ties them to ThemeModel. Reload, ShowMusic and ShowVolume fill the
 * widgets from the model, and the signal handlers write each edit back at once. Filling fires some
 * of the same signals as editing, so loading_ tells those handlers to write nothing meanwhile.
 * ShowMusic and ShowVolume end by clearing loading_, so Reload calls ShowMusic only after its own
 * fields are filled.
 */
#include "theme_panel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "platform/qt/widget_window.h"

namespace theme {
namespace {

// Rounds before splitting, so 59.6 gives 1:00 and not 0:60. Minutes aren't turned into hours: 3725
// gives 62:05. Negative values show as 0:00.
QString Duration(double seconds) {
  const long long whole = std::llround(std::max(0.0, seconds));
  return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

// A text box of two lines at least and four at most: the page is short in the smallest window.
QPlainTextEdit* TextBox(const char* name, QWidget* parent) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(name);
  // Tab moves on to the next field instead of typing a tab into the text.
  box->setTabChangesFocus(true);
  const int line = box->fontMetrics().lineSpacing();
  box->setMinimumHeight(line * 2 + 10);
  box->setMaximumHeight(line * 4 + 12);
  return box;
}

QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// The handlers are connected once all the widgets exist, and Reload comes last because it fills
// every part of the page.
ThemePanel::ThemePanel(QWidget* parent) : QWidget(parent) {
  window_ = platform::CreateWidgetWindow(*this);
  setAutoFillBackground(true);

  auto* templatesBox = new QGroupBox("Template", this);
  templates_ = new QListWidget(templatesBox);
  templates_->setObjectName("templates");
  (new QVBoxLayout(templatesBox))->addWidget(templates_);

  auto* opening = new QGroupBox("Opening movie", this);
  auto* openingForm = new QFormLayout(opening);
  title_ = new QLineEdit(opening);
  title_->setObjectName("title");
  // The project keeps at most 1023 characters, so the field takes no more than will be stored.
  title_->setMaxLength(1023);
  director_ = new QLineEdit(opening);
  director_->setObjectName("director");
  director_->setMaxLength(1023);
  starring_ = TextBox("starring", opening);
  motive_ = TextBox("motive", opening);
  openingForm->addRow("Title:", title_);
  openingForm->addRow("Director:", director_);
  openingForm->addRow("Starring:", starring_);
  openingForm->addRow("Motive:", motive_);
  auto* ending = new QGroupBox("Ending movie", this);
  auto* endingForm = new QFormLayout(ending);
  endStarring_ = TextBox("endStarring", ending);
  endingForm->addRow("Starring:", endStarring_);
  auto* texts = new QVBoxLayout;
  texts->addWidget(opening, 2);
  texts->addWidget(ending, 1);

  auto* musicBox = new QGroupBox("Background music", this);
  auto* musicLayout = new QVBoxLayout(musicBox);
  music_ = new QListWidget(musicBox);
  music_->setObjectName("music");
  music_->setMinimumHeight(music_->fontMetrics().lineSpacing() * 2 + 8);
  add_ = new QPushButton("Add...", musicBox);
  add_->setObjectName("addMusic");
  remove_ = new QPushButton("Remove", musicBox);
  remove_->setObjectName("removeMusic");
  up_ = new QPushButton("Up", musicBox);
  up_->setObjectName("musicUp");
  down_ = new QPushButton("Down", musicBox);
  down_->setObjectName("musicDown");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {add_, remove_, up_, down_}) buttons->addWidget(button);
  volume_ = new QSlider(Qt::Horizontal, musicBox);
  volume_->setObjectName("volume");
  volume_->setRange(0, 100);
  volumeText_ = new QLabel(musicBox);
  auto* volumeRow = new QHBoxLayout;
  volumeRow->addWidget(new QLabel("Volume:", musicBox));
  volumeRow->addWidget(volume_, 1);
  volumeRow->addWidget(volumeText_);
  total_ = new QLabel(musicBox);
  total_->setObjectName("musicTotal");
  status_ = new QLabel(musicBox);
  status_->setObjectName("musicStatus");
  status_->setWordWrap(true);
  // Takes no room until ShowStatus has something to say.
  status_->hide();
  musicLayout->addWidget(music_, 1);
  musicLayout->addLayout(buttons);
  musicLayout->addLayout(volumeRow);
  musicLayout->addWidget(total_);
  musicLayout->addWidget(status_);

  auto* columns = new QHBoxLayout(this);
  columns->addWidget(templatesBox, 2);
  columns->addLayout(texts, 3);
  columns->addWidget(musicBox, 3);

  // Rows match the indices of Templates(), as Reload adds them in that order. Row -1 means that
  // nothing is selected.
  connect(templates_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (loading_ || row < 0) return;
    if (!model_.ChooseTemplate(static_cast<std::size_t>(row))) {
      ShowStatus("That template cannot be read; the project keeps its template.");
      // Puts the selection back on the template the project still has; the message stays, since
      // Reload doesn't touch the status.
      Reload();
    }
  });
  // textEdited fires for the user's typing but not for setText, so the line edits need no loading_
  // check.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.SetTitle(text.toStdU16String()); });
  connect(director_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.SetDirector(text.toStdU16String()); });
  // textChanged, unlike textEdited, also fires when Reload sets the text, so the check of loading_
  // is needed here.
  const auto textBox = [this](QPlainTextEdit* box, void (ThemeModel::*set)(std::u16string_view)) {
    connect(box, &QPlainTextEdit::textChanged, this, [this, box, set] {
      if (loading_) return;
      // The project keeps its line breaks as CR LF.
      QString text = box->toPlainText();
      // Existing pairs are first reduced to LF, or they would end up as CR CR LF. The cut to 1023
      // comes after, because each added CR counts too.
      text.replace("\r\n", "\n").replace('\n', "\r\n");
      (model_.*set)(text.left(1023).toStdU16String());
    });
  };
  textBox(starring_, &ThemeModel::SetStarring);
  textBox(motive_, &ThemeModel::SetMotive);
  textBox(endStarring_, &ThemeModel::SetEndStarring);

  connect(add_, &QPushButton::clicked, this, [this] { ChooseFiles(); });
  connect(remove_, &QPushButton::clicked, this, [this] {
    const int row = SelectedMusic();
    // The list still shows the removed row, so count - 2 is the last row of the new list. Removing
    // row 2 of 3 selects row 1; removing the only row gives -1 and an empty list.
    if (model_.RemoveMusic(row)) ShowMusic(std::min(row, music_->count() - 2));
  });
  connect(up_, &QPushButton::clicked, this, [this] {
    const int row = SelectedMusic();
    // The selection goes along with the item, so repeated clicks keep moving the same one.
    if (model_.MoveMusic(row, -1)) ShowMusic(row - 1);
  });
  connect(down_, &QPushButton::clicked, this, [this] {
    const int row = SelectedMusic();
    if (model_.MoveMusic(row, 1)) ShowMusic(row + 1);
  });
  // Not held back by loading_: it only reads the project and sets the controls.
  connect(music_, &QListWidget::currentRowChanged, this, [this](int) { ShowVolume(); });
  connect(volume_, &QSlider::valueChanged, this, [this](int value) {
    // Comes before the check, so the label follows the slider while it is being filled as well.
    volumeText_->setText(QString("%1 %").arg(value));
    if (loading_) return;
    const int row = SelectedMusic();
    if (model_.SetVolume(row, value)) {
      // Read back from the model, which may have clamped the value. Only this row's text is
      // replaced, so the list isn't rebuilt at each step of a drag.
      const MusicRow shown = model_.Music().at(static_cast<std::size_t>(row));
      music_->item(row)->setText(QString("%1   %2   %3 %").arg(QFileInfo(Text(shown.path)).fileName(),
                                                             Duration(shown.seconds)).arg(shown.volume));
    }
  });
  Reload();
}

// -1 when no row is selected.
int ThemePanel::SelectedMusic() const { return music_->currentRow(); }

void ThemePanel::Reload() {
  loading_ = true;
  model_.ListTemplates();
  templates_->clear();
  for (const TemplateChoice& choice : model_.Templates()) templates_->addItem(Text(choice.caption));
  // Needs the list just read, since the model looks up the project's template id in it.
  templates_->setCurrentRow(static_cast<int>(model_.ChosenTemplate()));
  const TitleTexts texts = model_.Texts();
  title_->setText(Text(texts.title));
  director_->setText(Text(texts.director));
  starring_->setPlainText(Text(texts.starring));
  motive_->setPlainText(Text(texts.motive));
  endStarring_->setPlainText(Text(texts.endStarring));
  const bool enabled = model_.HasProject();
  // The other music controls are missing here because ShowVolume sets them by the selection.
  for (QWidget* widget : std::initializer_list<QWidget*>{templates_, title_, director_, starring_, motive_, endStarring_, add_}) {
    widget->setEnabled(enabled);
  }
  loading_ = false;
  ShowMusic(0);
}

// The list is rebuilt from the project, so callers may pass a row beyond either end; it is brought
// into range.
void ThemePanel::ShowMusic(int selected) {
  loading_ = true;
  music_->clear();
  for (const MusicRow& row : model_.Music()) {
    music_->addItem(QString("%1   %2   %3 %").arg(QFileInfo(Text(row.path)).fileName(), Duration(row.seconds)).arg(row.volume));
  }
  // Skipped for an empty list, where the upper bound would be -1 and std::clamp is undefined.
  if (music_->count() > 0) music_->setCurrentRow(std::clamp(selected, 0, music_->count() - 1));
  loading_ = false;
  // Called directly, because the row signal doesn't fire when the selected row stays the same, as
  // in a list that stays empty.
  ShowVolume();
  // The total follows the project's music every time the list is shown (a project opened anew
  // included).
  total_->setText(model_.HasProject() ? QString("Total: %1").arg(Duration(model_.MusicSeconds())) : QString());
}

// An empty text hides the line.
void ThemePanel::ShowStatus(const QString& text) {
  status_->setText(text);
  status_->setVisible(!text.isEmpty());
}

void ThemePanel::ShowVolume() {
  const int row = SelectedMusic();
  const std::vector<MusicRow> rows = model_.Music();
  // Checked against the rows just read, as the row number comes from the widget and may be -1.
  const bool any = row >= 0 && row < static_cast<int>(rows.size());
  loading_ = true;
  volume_->setValue(any ? rows[static_cast<std::size_t>(row)].volume : 100);
  // Set here too, since the slider sends no signal when its value doesn't change.
  volumeText_->setText(QString("%1 %").arg(volume_->value()));
  loading_ = false;
  volume_->setEnabled(any);
  remove_->setEnabled(any);
  // Up needs a row above and Down one below, so a single item can move neither way.
  up_->setEnabled(any && row > 0);
  down_->setEnabled(any && row + 1 < static_cast<int>(rows.size()));
}

void ThemePanel::ChooseFiles() {
  const QStringList paths = QFileDialog::getOpenFileNames(this, "Add background music", QString(),
                                                          "Sounds (*.mp3 *.wav *.MP3 *.WAV)");
  // A cancelled dialog gives an empty list, which adds nothing and hides the status.
  AddMusicFiles(paths);
}

void ThemePanel::AddMusicFiles(const QStringList& paths) {
  QStringList refused;
  for (const QString& path : paths) {
    // A refused file doesn't stop the rest; its name is kept for one message about all of them.
    if (model_.AddMusic(path.toStdU16String()) != AddMusicResult::Added) refused << QFileInfo(path).fileName();
  }
  ShowStatus(refused.isEmpty() ? QString()
                               : QString("Not an MP3 or WAV sound that can be played: %1").arg(refused.join(", ")));
  // Aims at the last row: the widget still has the old count, so 3 shown and 2 added give 5, which
  // ShowMusic brings down to 4. Refused files only make the number larger, with the same result.
  ShowMusic(music_->count() + static_cast<int>(paths.size()));
}

}  // namespace theme
