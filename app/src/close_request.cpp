/*
 * Keeps one close request alive across retries; publishing is checked before other dialogs, and
 * both flags are cleared before close() so a nested Retry finds nothing pending.
 */
#include "close_request.h"

namespace tvr {

void CloseRequest::Request() {
  pending_ = true;
  Retry();
}

bool CloseRequest::Retry() {
  if (!pending_) return false;
  if (services_.publishing()) {
    if (!abort_sent_) services_.abort_publishing();
    abort_sent_ = true;
    return true;
  }
  if (services_.modal_open()) return true;
  pending_ = false;
  abort_sent_ = false;
  services_.stop_previews();
  services_.close();
  return false;
}

}  // namespace tvr
