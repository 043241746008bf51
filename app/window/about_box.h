#pragma once
// The about box, which is also the splash screen: the program's name and version on a picture,
// a link to the product's site and a warning against copying. A click on it closes it.

#include <QWidget>

#include <functional>
#include <string>

namespace tvr {

// "1.0.0.0": the program's version in four parts (a Linux program file has no version block: the
// version is the one the program was built as).
std::string GetFileVersionText();
QString VersionText();

class AboutBox final : public QWidget {
 public:
  // openSite opens the product's site; a splash screen passes none and shows no link.
  AboutBox(QWidget* owner, std::function<void()> openSite);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> open_site_;
};

// Shows the about box modally over owner; it frees itself when closed.
void ShowAboutBox(QWidget* owner, std::function<void()> openSite);

}  // namespace tvr
