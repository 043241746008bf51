#pragma once
// Novasta: the version check behind the main program's Online Update command. It asks the update
// service whether a newer version of the installed program is offered, without blocking the
// caller's window; when one is, it starts the update program (renovo, beside the main program)
// with the installed program's description, and otherwise tells the user in a message box of the
// program's language texts that nothing is new or that the check failed.
//
// Texts are ANSI, which is UTF-8 here. Nothing here throws.

#include <cstdint>

#include "platform/window.h"

extern "C" {

// Starts a check for the installed program: its version ("a.b.c.d"), its uninstaller's path, its
// product id and the user's e-mail (may be empty or null), the user type (0: -R for the update
// program), the main window (the update program asks it to close before it installs, and the
// message boxes belong to it), the language id for the update service (0: none) and the minimum
// days between update checks (0: none; otherwise "nothing new" is not shown, and the update
// program honours the days). Call it on the thread of the main window's message loop; the outcome
// is handled there. 1 when a check was started; 0 when one is already running (nothing is done)
// or the description is not one the update program accepts.
std::int32_t CheckNewVersion(const char* version, const char* uninstaller, const char* productId, const char* email,
                             std::int32_t userType, HWND mainWindow, std::int32_t language, std::int32_t minimumDays);

}  // extern "C"
