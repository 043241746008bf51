/*
 * Sends the focus of watched panels on to the storyline and keeps arrow keys from travelling
 * further up.
 */
#include "panel_focus.h"

#include <QKeyEvent>
#include <QWidget>

namespace tvr {

PanelFocusFilter::PanelFocusFilter(std::function<QWidget*()> storyline, QObject* parent)
    : QObject(parent), storyline_(std::move(storyline)) {}

void PanelFocusFilter::Watch(QWidget* panel) {
  // Without a focus policy a click would bring no FocusIn to forward.
  panel->setFocusPolicy(Qt::ClickFocus);
  panel->installEventFilter(this);
}

bool PanelFocusFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      // The storyline is looked up on each focus change, so it may be replaced or absent.
      if (QWidget* storyline = storyline_ ? storyline_() : nullptr) storyline->setFocus(Qt::OtherFocusReason);
      return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
          event->accept();
          // True ends delivery, so neither panel nor parent sees the key.
          return true;
        default:
          return false;
      }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace tvr
