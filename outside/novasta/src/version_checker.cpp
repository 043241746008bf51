/*
 * Runs one version check at a time on a worker thread. Start hands over the options, the worker
 * stores its result and posts a message, and the owner's message loop calls Finish. Until that
 * loop runs, further starts are refused.
 */
#include "version_checker.h"

#include "platform/process.h"

namespace novasta {

VersionChecker::VersionChecker(CheckerServices services) : services_(std::move(services)) {
  window_ = platform::CreateMessageWindow([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == renovo::WM_CHECK_RESULT) Finish();
    return 0;
  });
}

VersionChecker::~VersionChecker() {
  // Cancel comes before the join, which could otherwise last the whole check; the window goes last
  // because the worker may still post to it.
  cancel_.Cancel();
  if (worker_.joinable()) worker_.join();
  platform::DestroyWindow(window_);
}

bool VersionChecker::Start(renovo::StartOptions options) {
  if (running_) return false;
  if (worker_.joinable()) worker_.join();
  running_ = true;
  options_ = std::move(options);
  cancel_.Reset();
  worker_ = std::thread([this] {
    result_ = renovo::RunVersionCheck(options_, services_.serviceUrl, services_.transfer, texts_,
                                      services_.adapterAddress, &cancel_);
    platform::PostMessage(window_, renovo::WM_CHECK_RESULT, 0, 0);
  });
  return true;
}

void VersionChecker::Finish() {
  if (!running_) return;
  // The join makes the worker's writes to result_ visible here and frees worker_ for the next
  // Start.
  worker_.join();
  running_ = false;
  // With minimumDays 5, UpToDate and NoOffer stay silent, while Failed and StartFailed are still
  // told.
  const bool quietWhenNothingNew = options_.minimumDays != 0;
  switch (result_.outcome) {
    case renovo::CheckOutcome::NewVersion:
      try {
        platform::StartDetachedProgram(services_.updateProgram, renovo::StartArguments(options_), {});
      } catch (const std::exception&) {
        services_.tell(Notice::StartFailed, {});
      }
      break;
    case renovo::CheckOutcome::UpToDate:
      if (!quietWhenNothingNew) services_.tell(Notice::NothingNew, {});
      break;
    case renovo::CheckOutcome::NoOffer:
      if (!quietWhenNothingNew) services_.tell(Notice::NothingNew, result_.answer.information);
      break;
    case renovo::CheckOutcome::NoAdapter:
    case renovo::CheckOutcome::Failed:
      services_.tell(Notice::CheckFailed, {});
      break;
  }
}

}  // namespace novasta
