/*
 * Starts the window with the delete and stop buttons disabled and the Effect page's own storyline
 * buttons hidden.
 */
#include "main_state.h"

namespace tvr {

MainWindowState::MainWindowState() {
  (*this)[Control::DelPix].enabled = false;
  (*this)[Control::EftStop].enabled = false;
  (*this)[Control::PreviewStop].enabled = false;
  for (Control hidden : {Control::AppSel, Control::AppAll, Control::RandomAll}) (*this)[hidden].visible = false;
}

}  // namespace tvr
