#pragma once
// The Theme page's widgets: the template list, the opening and ending texts and the music list
// with its buttons and volume. They show the model's state and forward every edit to it.

#include <QWidget>

#include "platform/window.h"
#include "theme_model.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace theme {

class ThemePanel final : public QWidget {
 public:
  explicit ThemePanel(QWidget* parent = nullptr);

  HWND Window() const { return window_; }
  ThemeModel& Model() { return model_; }
  // Shows the templates and the project's choices afresh.
  void Reload();
  // Adds sound files, telling in the status line about those refused.
  void AddMusicFiles(const QStringList& paths);

 private:
  void ShowMusic(int selected);
  void ShowVolume();
  // The status line under the music: why files were refused; hidden when there is nothing to say.
  void ShowStatus(const QString& text);
  int SelectedMusic() const;
  void ChooseFiles();

  HWND window_ = nullptr;
  ThemeModel model_;
  bool loading_ = false;  // widgets being filled from the project: their signals change nothing
  QListWidget* templates_;
  QLineEdit* title_;
  QLineEdit* director_;
  QPlainTextEdit* starring_;
  QPlainTextEdit* motive_;
  QPlainTextEdit* endStarring_;
  QListWidget* music_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* up_;
  QPushButton* down_;
  QSlider* volume_;
  QLabel* volumeText_;
  QLabel* total_;
  QLabel* status_;
};

}  // namespace theme
