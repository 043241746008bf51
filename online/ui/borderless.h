#pragma once
// What the online programs' borderless windows share: a title that drags its window, a fixed
// client size centred on the desktop, and message boxes with the program's title.

#include <QLabel>
#include <QMessageBox>

namespace online_ui {

// The height of a title band: its title and its close picture fill it.
inline constexpr int kTitleBandHeight = 28;

// A title picture (drawn as a coloured band with the caption) that moves its window when
// dragged.
class TitleLabel final : public QLabel {
 public:
  explicit TitleLabel(const QString& text, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint grab_;
};

// Makes a window borderless with the given client size, centred on the primary screen.
void MakeBorderless(QWidget& window, int width, int height);

// A close picture for a title band: a small "x" button that closes window.
QWidget* MakeCloseButton(QWidget& window, QWidget* parent);

// A modal message box titled title, owned by parent, its text shown as plain text; returns the
// button pressed.
QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);

}  // namespace online_ui
