#pragma once
// The update program's dialogs without widgets: what the new-version dialog shows for an
// outcome, and the wizard's pages and buttons through download and update. The widgets show a
// WizardState and forward clicks; the transfers and waits run elsewhere and report back here.

#include <string>

#include "language_file.h"
#include "version_check.h"

namespace renovo {

struct FindVersionView {
  std::string label;     // lblNewVision
  std::string details;   // edtWhatnew
  bool detailsVisible = true;
  bool labelMoved = false;  // to (70, 100)
  bool okVisible = true;
  std::string cancelCaption;  // empty: the language file's "Later"
  bool cancelEnabled = true;  // false (with the close picture) for a forced update
};
FindVersionView MakeFindVersionView(const CheckResult& result, const LanguageTexts& texts);

enum class WizardPage { Welcome = 0, Download = 1, Finish = 2, DoUpdate = 3 };

struct WizardState {
  WizardPage page = WizardPage::Welcome;
  bool prevEnabled = false, prevVisible = true;
  bool nextEnabled = true, nextVisible = true;
  std::string nextCaption;  // empty: the language file's caption
  bool finishEnabled = true;
  std::string finishCaption;  // empty: the language file's caption
  bool closeWithoutAsking = false;  // the tag of btnFinish
  std::string finishText;           // edtFinish
  std::string doUpdateText;         // lblDoUpdate; empty: the language file's caption
  int progress = 0, progressMaximum = 100;
  bool animating = false;
};

class UpdateWizard {
 public:
  explicit UpdateWizard(const LanguageTexts& texts) : texts_(texts) {}
  const WizardState& State() const { return state_; }

  enum class NextAction { None, AskForFolder, StartDownload, RunUpdate };
  // btnNext. With an empty download folder the user is told to choose one; on the welcome page a
  // download starts; on the update page the update runs again.
  NextAction Next(bool downloadFolderEmpty);
  // btnPrev: only from the finish page back to the welcome page.
  void Previous();

  void DownloadProgress(std::uint64_t done, std::uint64_t total);
  // The download ended: ok, failed (with the error's message), a bad package, or cancelled.
  enum class DownloadEnd { Done, Failed, BadPackage, Cancelled };
  // Returns true when the update is to run now.
  bool DownloadFinished(DownloadEnd end, const std::string& message);

  // The update: the close request went out (page 3 shows); then how the steps went.
  void UpdateStarted();
  enum class UpdateEnd { MainStillRunning, InstallFailed, Started };
  // Returns true when the program is to end (started, nothing more to say).
  bool UpdateFinished(UpdateEnd end, const std::string& information);
  // Shown while the uninstaller and installer run.
  void Updating();
  // The uninstaller could not be started; the installer is still to come.
  void UninstallFailed();

  // The close picture or btnFinish: true when the user must be asked first.
  bool CloseNeedsQuestion() const { return !state_.closeWithoutAsking; }

 private:
  const LanguageTexts& texts_;
  WizardState state_;
};

}  // namespace renovo
