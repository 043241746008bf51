#pragma once
// The frame of the photo-editing dialogs: a borderless dialog that draws its own title bar (its
// title moves the dialog when dragged) and close button, in the panel's colours. The close button
// asks to close, as Done and the system do; closeEvent decides.

#include <QDialog>
#include <QPoint>

class QLabel;

namespace pavenna {

class ButtonShow;

class BorderlessDialog : public QDialog {
  Q_OBJECT
 public:
  // caption: the window's own name; title: the text of its title bar.
  BorderlessDialog(QWidget* parent, const QString& caption, const QString& title);

  // The area under the title bar where the dialog lays out its controls.
  QRect ClientArea() const;
  // A skinned button of the dialog.
  ButtonShow* MakeButton(const QString& caption, bool wide = false);
  QLabel* MakeLabel(const QString& text);
  // Places the dialog over the middle of its owner's window (the main window), as the main
  // program's own dialogs open.
  void CentreOnOwner();

  static constexpr int kTitleHeight = 26;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* title_;
  QWidget* close_;
  QPoint grab_;
  bool moving_ = false;
};

}  // namespace pavenna
