#pragma once
// The update program's request to close the main window (its WM_CLOSE, through the
// single-instance channel). It runs the window's normal Close, but never under a modal dialog: a
// running publishing job is stopped first (its dialog then ends on its own), any other dialog or
// message box is waited for, and a running transition preview job is stopped just before the
// Close. The request is kept until then; the window retries it while it waits.

#include <functional>

namespace tvr {

struct CloseRequestServices {
  std::function<bool()> publishing;        // a publishing dialog runs its job
  std::function<void()> abort_publishing;  // asks that job to stop; its dialog ends when it has
  std::function<bool()> modal_open;        // a modal dialog or message box is open
  std::function<void()> stop_previews;     // a running transition preview job ends
  std::function<void()> close;             // the normal Close (which may ask to save)
};

class CloseRequest {
 public:
  explicit CloseRequest(CloseRequestServices services) : services_(std::move(services)) {}

  // A close request arrived: it runs now when nothing stands in its way.
  void Request();
  // Tries a waiting request again; true while it still waits.
  bool Retry();
  bool Pending() const { return pending_; }

 private:
  CloseRequestServices services_;
  bool pending_ = false;
  bool abort_sent_ = false;  // the running publishing job was asked to stop for this request
};

}  // namespace tvr
