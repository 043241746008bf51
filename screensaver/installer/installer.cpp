/*
 * Installs the screen saver carried inside the installer's own file. RunInstaller first settles
 * all that can fail or be declined without touching the disk, then copies the saver to its target,
 * and registers it last. It speaks to the user only through the Asker, for which TerminalAsker is
 * the console form. The result is 0 when installed or declined and 1 on failure.
 */
#include "installer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>

#include "platform/files.h"
#include "platform/resources.h"
#include "saver_names.h"

namespace screensaver {
namespace fs = std::filesystem;

int RunInstaller(const InstallerSetup& setup, Asker& asker) {
  if (!asker.Ask("NOTICE", "Do you want to proceed with installation of screen saver?", Asker::Icon::Question)) return 0;

  // The name derives from the installer's own file name, so it must pass the plain-name check
  // before it is joined to a folder.
  const std::string saverName = InstalledSaverName(setup.selfName);
  if (!IsPlainFileName(saverName)) {
    asker.Tell("This installer's name cannot name a screen saver: " + saverName, true);
    return 1;
  }
  // The saver must be whole before anything is written: its own table intact, its movie there.
  std::optional<platform::ResourceImage> self;
  platform::FileRange saver;
  try {
    self = platform::ResourceImage::Open(setup.self);
    const platform::ResourceEntry& entry = self->Get(kSaverProgram);
    // Called only for its check: the result is dropped, and a missing movie ends in the catch
    // below.
    self->Nested(entry).Get(kMovie);
    saver = self->RangeOf(entry);
  } catch (const platform::ResourceError& error) {
    asker.Tell(std::string("The installer is damaged, nothing was installed: ") + error.what(), true);
    return 1;
  }

  fs::path target;
  try {
    target = setup.saverDir() / saverName;
  } catch (const std::exception& error) {
    asker.Tell(std::string("The screen saver was not installed: ") + error.what(), true);
    return 1;
  }
  // With an error code exists() does not throw; a failed check counts as no such file, and the
  // write below reports the trouble.
  std::error_code ignored;
  if (fs::exists(target, ignored) &&
      !asker.Ask("WARNING", "File already exit, overwrite it?", Asker::Icon::Warning)) {
    return 0;
  }
  try {
    platform::SaveFile out(target, platform::SaveFile::Sync::No);
    // Set before Commit, so the file has its program mode by the time it is complete.
    out.SetMode(kProgramMode);
    if (out.CopyFrom(saver.fd, saver.offset, saver.size) != platform::SaveFile::CopyResult::Done || !out.Commit()) {
      throw std::runtime_error("cannot write " + target.string());
    }
  } catch (const std::exception& error) {
    asker.Tell(std::string("The screen saver was not installed: ") + error.what(), true);
    return 1;
  }
  try {
    // The label is the name without its extension, MyShow for MyShow.scr. If this step fails the
    // saver stays on disk, and the message says so.
    RegisterSaver(setup.xscreensaver, fs::path(saverName).stem().string(), target);
  } catch (const std::exception& error) {
    asker.Tell("The screen saver was written to " + target.string() +
                   ", but could not be registered with xscreensaver: " + error.what(),
               true);
    return 1;
  }
  asker.Tell("The screen saver " + target.string() + " is installed and selected in xscreensaver.", false);
  return 0;
}

bool TerminalAsker::Ask(const std::string& title, const std::string& text, Icon) {
  std::cout << title << ": " << text << " [y/N] " << std::flush;
  std::string answer;
  // End of input counts as no.
  if (!std::getline(std::cin, answer)) {
    std::cout << '\n';
    return false;
  }
  // The unsigned char parameter matters: tolower is undefined for negative values.
  std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
  return answer == "y" || answer == "yes";
}

void TerminalAsker::Tell(const std::string& text, bool error) { (error ? std::cerr : std::cout) << text << std::endl; }

}  // namespace screensaver
