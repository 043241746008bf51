/*
 * Decides what the dialogs show, as plain state without touching a widget. MakeFindVersionView
 * maps a check's result to one view. UpdateWizard is a state machine: button handlers and progress
 * reports change state_, and their return values tell the caller what to start next. Downloading
 * leads from Welcome to Download, then to Finish on a failure or to DoUpdate.
 */
#include "update_wizard.h"

#include "platform/numbers.h"

namespace renovo {

FindVersionView MakeFindVersionView(const CheckResult& result, const LanguageTexts& texts) {
  FindVersionView view;
  // Shared by the outcomes that leave nothing to accept: one button remains, captioned as close.
  const auto closeOnly = [&] {
    view.okVisible = false;
    view.cancelCaption = texts.Text("CAP_CLOSE");
  };
  switch (result.outcome) {
    case CheckOutcome::NewVersion: {
      std::string label = texts.Text("MSG_FINDNEWVISION");
      // Only the first "%s" is replaced, and a text without one is shown unchanged.
      if (const auto at = label.find("%s"); at != std::string::npos) label.replace(at, 2, result.answer.version);
      view.label = label;
      view.details = result.answer.updateMessage;
      view.cancelEnabled = !result.answer.forced;
      break;
    }
    case CheckOutcome::NoOffer:
      view.label = texts.Text("MSG_HINT");
      view.details = result.answer.information;
      closeOnly();
      break;
    case CheckOutcome::NoAdapter:
      view.label = texts.Text("MSG_HINT");
      view.details = texts.Text("MSG_CARDERROR");
      closeOnly();
      break;
    case CheckOutcome::UpToDate:
      view.label = texts.Text("MSG_ISNEW");
      view.labelMoved = true;
      view.detailsVisible = false;
      closeOnly();
      break;
    case CheckOutcome::Failed:
      view.label = texts.Text("MSG_HINT");
      view.details = result.errorDetail;
      closeOnly();
      break;
  }
  return view;
}

UpdateWizard::NextAction UpdateWizard::Next(bool downloadFolderEmpty) {
  if (state_.page == WizardPage::Welcome) {
    // The page stays Welcome here, so the next click tries again with the folder then chosen.
    if (downloadFolderEmpty) return NextAction::AskForFolder;
    state_.page = WizardPage::Download;
    state_.prevEnabled = false;
    state_.nextEnabled = false;
    state_.progress = 0;
    state_.progressMaximum = 100;
    state_.animating = true;
    return NextAction::StartDownload;
  }
  // Reached by the retry button after MainStillRunning, which enables Next on this page.
  if (state_.page == WizardPage::DoUpdate) return NextAction::RunUpdate;
  return NextAction::None;
}

void UpdateWizard::Previous() {
  // DownloadFinished enables Previous only on the Finish page; a call from another page changes
  // nothing.
  if (state_.page != WizardPage::Finish) return;
  state_.page = WizardPage::Welcome;
  state_.nextEnabled = true;
  state_.prevEnabled = false;
}

void UpdateWizard::DownloadProgress(std::uint64_t done, std::uint64_t total) {
  // In per mille of the announced size (64-bit arithmetic; an unknown size shows nothing yet).
  state_.progressMaximum = 1000;
  // 150 of 600 bytes gives 250. Capping done at total keeps the bar within 1000 when more arrives
  // than was announced.
  state_.progress = total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total);
}

bool UpdateWizard::DownloadFinished(DownloadEnd end, const std::string& message) {
  state_.animating = false;
  switch (end) {
    case DownloadEnd::Done:
      // Fills the bar whatever its scale, which is still 100 if no progress was reported.
      state_.progress = state_.progressMaximum;
      return true;
    case DownloadEnd::Failed:
      state_.finishText = texts_.Text("MSG_DOWNLOADERROR") + "\r\n" + message;
      state_.page = WizardPage::Finish;
      state_.prevEnabled = true;
      return false;
    case DownloadEnd::BadPackage:
      // Nothing was closed, removed or run; only closing is left.
      state_.page = WizardPage::DoUpdate;
      state_.doUpdateText = texts_.Text("MSG_INSTALLERROR");
      state_.prevVisible = false;
      // On the DoUpdate page Next would answer RunUpdate, so the button has to go.
      state_.nextVisible = false;
      state_.finishCaption = texts_.Text("CAP_CLOSE");
      state_.closeWithoutAsking = true;
      return false;
    case DownloadEnd::Cancelled:
      // The page and buttons stay as Next left them; only the animation has stopped.
      return false;
  }
  return false;
}

void UpdateWizard::UpdateStarted() {
  state_.page = WizardPage::DoUpdate;
  state_.nextEnabled = false;
}

void UpdateWizard::Updating() {
  state_.doUpdateText = texts_.Text("MSG_UPDATING");
  state_.prevVisible = false;
  state_.nextVisible = false;
  // Finish stays disabled while the programs run; UpdateFinished enables it again if something
  // remains to be read.
  state_.finishEnabled = false;
  state_.finishCaption = texts_.Text("CAP_CLOSE");
  state_.closeWithoutAsking = true;
}

void UpdateWizard::UninstallFailed() { state_.doUpdateText = texts_.Text("MSG_UNINSTALLERROR"); }

bool UpdateWizard::UpdateFinished(UpdateEnd end, const std::string& information) {
  switch (end) {
    case UpdateEnd::MainStillRunning:
      state_.doUpdateText = texts_.Text("MSG_CLOSERETRY");
      state_.prevVisible = false;
      state_.nextCaption = texts_.Text("CAP_RETRY");
      // UpdateStarted disabled Next; enabling it under the retry caption lets the user run the
      // update again after closing the main program.
      state_.nextEnabled = true;
      return false;
    case UpdateEnd::InstallFailed: state_.doUpdateText = texts_.Text("MSG_INSTALLERROR"); break;
    case UpdateEnd::Started:
      // Without information the program is to end at once, so the buttons are left alone.
      // Otherwise the text stays up until the user closes.
      if (information.empty()) return true;
      state_.doUpdateText = information;
      break;
  }
  state_.finishEnabled = true;
  return false;
}

}  // namespace renovo
