/*
 * Draws a dialog without a system frame and supplies what that frame would give: a title strip, a
 * border, a close button and moving by mouse. paintEvent paints the strip and border, resizeEvent
 * places the title label and the button on the strip, and the label's mouse events pass through
 * eventFilter, which moves the dialog.
 */
#include "dialog_frame.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "skinned_widgets.h"

namespace pavenna {
namespace {

const QColor kBackground(241, 242, 243);
const QColor kTitleBar(222, 226, 235);
const QColor kFrame(129, 154, 179);
const QColor kText(59, 80, 134);

}  // namespace

BorderlessDialog::BorderlessDialog(QWidget* parent, const QString& caption, const QString& title)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(caption);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  colours.setColor(QPalette::WindowText, kText);
  setPalette(colours);
  title_ = new QLabel(title, this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->installEventFilter(this);
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("\u00D7"));
  close->setAutoRaise(true);
  close->setToolTip(QStringLiteral("Close"));
  connect(close, &QToolButton::clicked, this, &QWidget::close);
  close_ = close;
}

// Leaves out the title strip and one border pixel on the other sides: a dialog of 560 x 340 gives
// 558 x 313 at (1, 26).
QRect BorderlessDialog::ClientArea() const { return rect().adjusted(1, kTitleHeight, -1, -1); }

ButtonShow* BorderlessDialog::MakeButton(const QString& caption, bool wide) {
  return MakeSkinnedButton(this, caption, wide, kText);
}

QLabel* BorderlessDialog::MakeLabel(const QString& text) {
  auto* label = new QLabel(text, this);
  return label;
}

void BorderlessDialog::CentreOnOwner() {
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) return;
  move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
}

void BorderlessDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  painter.fillRect(QRect(0, 0, width(), kTitleHeight), kTitleBar);
  painter.setPen(kFrame);
  // A one-pixel outline reaches one pixel beyond its rectangle at the right and bottom, so a
  // smaller rectangle keeps those edges inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawLine(0, kTitleHeight - 1, width(), kTitleHeight - 1);
}

void BorderlessDialog::resizeEvent(QResizeEvent*) {
  // At a width of 560 the label covers x 8 to 527 and the button 534 to 555, so they do not
  // overlap.
  title_->setGeometry(8, 0, width() - 40, kTitleHeight);
  close_->setGeometry(width() - 26, 2, 22, kTitleHeight - 4);
}

bool BorderlessDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched != title_) return QDialog::eventFilter(watched, event);
  // Dragging the title moves the dialog.
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      moving_ = true;
      // Screen coordinates, because the label moves with the dialog: grabbed at (510, 212) with
      // the dialog at (500, 200), the offset is (10, 12), and a pointer at (540, 220) puts the
      // dialog at (530, 208).
      grab_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
      return true;
    }
    case QEvent::MouseMove:
      if (moving_) {
        move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      moving_ = false;
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace pavenna
