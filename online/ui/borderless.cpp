#include "borderless.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace online_ui {

TitleLabel::TitleLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setStyleSheet("QLabel { background: #31599c; color: white; font-weight: bold; padding-left: 8px; }");
  setFixedHeight(kTitleBandHeight);
}

void TitleLabel::mousePressEvent(QMouseEvent* event) {
  grab_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
  // The window manager moves the window where it can; elsewhere the moves below do.
  if (window()->windowHandle() && window()->windowHandle()->startSystemMove()) grab_ = {};
}

void TitleLabel::mouseMoveEvent(QMouseEvent* event) {
  if (!grab_.isNull() && (event->buttons() & Qt::LeftButton)) window()->move(event->globalPosition().toPoint() - grab_);
}

void MakeBorderless(QWidget& window, int width, int height) {
  window.setWindowFlag(Qt::FramelessWindowHint, true);
  window.setFixedSize(width, height);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(width / 2, height / 2));
  }
}

QWidget* MakeCloseButton(QWidget& window, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("x"), parent);
  // As high as the title, so the band shows no gap of the window's colour above or below it.
  button->setFixedSize(24, kTitleBandHeight);
  button->setFlat(true);
  button->setStyleSheet("QPushButton { color: white; background: #31599c; border: none; font-weight: bold; }");
  QObject::connect(button, &QPushButton::clicked, &window, [&window] { window.close(); });
  return button;
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent);
  // Texts may carry what a server sent (an error's message): never read as markup.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace online_ui
