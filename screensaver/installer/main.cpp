// nocturo-install: installs the screen saver it carries. With a display the questions come in
// message boxes, otherwise on the terminal.
#include <xcb/xcb.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>

#include "installer.h"
#include "platform/folders.h"

namespace {
namespace fs = std::filesystem;

class MessageBoxAsker : public screensaver::Asker {
 public:
  bool Ask(const std::string& title, const std::string& text, Icon icon) override {
    QMessageBox box(icon == Icon::Question ? QMessageBox::Question : QMessageBox::Warning, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }
  void Tell(const std::string& text, bool error) override {
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, error ? "ERROR" : "NOTICE",
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
  }
};

// A display the message boxes can be shown on. Qt ends the program when it cannot reach the
// display it is told about, so an X display is tried first.
bool HasDisplay() {
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) return true;
  const char* x = std::getenv("DISPLAY");
  if (!x || !*x) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}

}  // namespace

int main(int argc, char** argv) {
  screensaver::InstallerSetup setup;
  setup.self = "/proc/self/exe";
  std::error_code error;
  setup.selfName = fs::read_symlink(setup.self, error).filename().string();
  if (error || setup.selfName.empty()) setup.selfName = fs::path(argc > 0 ? argv[0] : "").filename().string();
  setup.saverDir = [] { return platform::ScreenSaverDir(); };
  setup.xscreensaver = screensaver::XScreenSaverFiles::ForUser();

  if (HasDisplay()) {
    QApplication application(argc, argv);
    MessageBoxAsker asker;
    return screensaver::RunInstaller(setup, asker);
  }
  screensaver::TerminalAsker asker;
  return screensaver::RunInstaller(setup, asker);
}
