#pragma once
// nocturo-install: the installer package. It carries a finished saver as its resource SCR 101 and,
// run on any machine, installs it for the user: into the ScreenSavers folder, registered with
// xscreensaver. The questions go to whoever can answer them (a message box or the terminal).

#include <filesystem>
#include <functional>
#include <string>

#include "xscreensaver_registration.h"

namespace screensaver {

// Asks the user; no answer counts as No.
class Asker {
 public:
  enum class Icon { Question, Warning };
  virtual ~Asker() = default;
  virtual bool Ask(const std::string& title, const std::string& text, Icon icon) = 0;
  // Tells the outcome: an error, or that the saver is installed.
  virtual void Tell(const std::string& text, bool error) = 0;
};

struct InstallerSetup {
  std::filesystem::path self;  // the installer's own file (/proc/self/exe)
  std::string selfName;        // its file name, which names the saver it installs
  // The folder to install into, made when missing (throws when it cannot be).
  std::function<std::filesystem::path()> saverDir;
  XScreenSaverFiles xscreensaver;
};

// Runs the installer: the exit code, 0 when the user declined or the saver is installed and
// registered. A missing or damaged saver, a folder that cannot be written or a failed
// registration are told, give 1, and nothing is registered after a failed write.
int RunInstaller(const InstallerSetup& setup, Asker& asker);

// Questions on a terminal: the text with "[y/N]" on standard output, the answer a line from
// standard input ("y" or "yes" in any case); the end of the input answers No.
class TerminalAsker : public Asker {
 public:
  bool Ask(const std::string& title, const std::string& text, Icon icon) override;
  void Tell(const std::string& text, bool error) override;
};

}  // namespace screensaver
