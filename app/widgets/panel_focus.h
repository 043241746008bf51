#pragma once
// The main window's panels (the Edit and the Theme page's): a panel that takes the focus hands it
// on to the storyline, and arrow keys that reach a panel unhandled stop there, so the storyline's
// selection is moved only from the storyline itself.

#include <QObject>

#include <functional>

class QWidget;

namespace tvr {

class PanelFocusFilter final : public QObject {
 public:
  // storyline gives the storyline's widget, or null while there is none.
  PanelFocusFilter(std::function<QWidget*()> storyline, QObject* parent);
  // Installs the filter on panel, which takes the focus when clicked.
  void Watch(QWidget* panel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<QWidget*()> storyline_;
};

}  // namespace tvr
