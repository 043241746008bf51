// The five exports over the one panel of the process.

#include <QPointer>

#include "ostrana/ostrana.h"
#include "platform/border_guard.h"
#include "platform/qt/widget_window.h"
#include "theme/theme.h"
#include "theme_panel.h"

namespace {

// QPointer turns null when the panel is deleted by other means, as when Qt deletes its parent
// widget, so the exports then see no panel instead of a dangling pointer.
QPointer<theme::ThemePanel>& ThePanel() {
  static QPointer<theme::ThemePanel> panel;
  return panel;
}

// Being noexcept, it would end the program if an exception got past it. The void exports return a
// dummy 0 because a Result is required.
template <typename Result, typename Call>
Result Guard(const char* function, Result fallback, Call&& call) noexcept {
  return platform::GuardedCall(&QVLog, "Theme", function, fallback, std::forward<Call>(call));
}

}  // namespace

extern "C" {

HWND THCreateForm(HWND, HWND parent, int left, int top, int width, int height) {
  return Guard("THCreateForm", static_cast<HWND>(nullptr), [&]() -> HWND {
    // A second call ignores its parent and geometry.
    if (ThePanel()) return ThePanel()->Window();
    auto* panel = new theme::ThemePanel(platform::WidgetOfWindow(parent));
    panel->setGeometry(left, top, width, height);
    panel->show();
    ThePanel() = panel;
    return panel->Window();
  });
}

bool THDestroyForm(HWND window) {
  return Guard("THDestroyForm", false, [&] {
    theme::ThemePanel* panel = ThePanel();
    if (!panel || window != panel->Window()) return false;
    // Cleared first, so that nothing running during the deletion finds the panel.
    ThePanel() = nullptr;
    delete panel;
    return true;
  });
}

bool THSetProjectFile(ProjectFile* file) {
  return Guard("THSetProjectFile", false, [&] {
    if (!ThePanel() || !ThePanel()->Model().SetProjectFile(file)) return false;
    ThePanel()->Reload();
    return true;
  });
}

// A new and an opened project are shown alike, so the argument is unused.
void THLoadProject(int) {
  Guard("THLoadProject", 0, [&] {
    if (ThePanel()) ThePanel()->Reload();
    return 0;
  });
}

void THSetActive(int active) {
  Guard("THSetActive", 0, [&] {
    // Leaving the page needs no work: edits are already in the project.
    if (ThePanel() && active != 0) ThePanel()->Reload();
    return 0;
  });
}

}  // extern "C"
