// The six exports over the one panel of the process.

#include <QPointer>
#include <QWidget>

#include "edit_panel.h"
#include "ostrana/ostrana.h"
#include "pavenna/pavenna.h"
#include "platform/border_guard.h"
#include "platform/qt/widget_window.h"

namespace {

// QPointer goes null by itself when the widget is destroyed, for example along with its Qt parent,
// so the exports then find no panel and TECreateForm can build a new one.
QPointer<pavenna::EditPanel>& ThePanel() {
  static QPointer<pavenna::EditPanel> panel;
  return panel;
}

// Result is deduced from fallback, hence the cast nullptr in TECreateForm and the dummy 0 that
// TEClear passes and returns.
template <typename Result, typename Call>
Result Guard(const char* function, Result fallback, Call&& call) noexcept {
  return platform::GuardedCall(&QVLog, "Pavenna", function, fallback, std::forward<Call>(call));
}

}  // namespace

extern "C" {

HWND TECreateForm(HWND, HWND parent, int left, int top, int width, int height) {
  return Guard("TECreateForm", static_cast<HWND>(nullptr), [&]() -> HWND {
    // A repeated call returns the existing window; its parent and bounds are ignored.
    if (ThePanel()) return ThePanel()->Window();
    auto* panel = new pavenna::EditPanel(platform::WidgetOfWindow(parent));
    panel->hide();
    panel->setGeometry(left, top, width, height);
    panel->show();
    ThePanel() = panel;
    return panel->Window();
  });
}

bool TEDestroyForm(HWND window) {
  return Guard("TEDestroyForm", false, [&] {
    pavenna::EditPanel* panel = ThePanel();
    if (!panel) return false;
    // Emptying comes before the handle comparison, so a call with another window still clears the
    // panel, then returns false.
    panel->ClearAll();
    if (window != panel->Window()) return false;
    // Cleared before the delete, so an export called during destruction finds no panel.
    ThePanel() = nullptr;
    delete panel;
    return true;
  });
}

bool TESetElement(BaseElement* element) {
  // Without a panel the && stops early and the result is false.
  return Guard("TESetElement", false, [&] { return ThePanel() && ThePanel()->Model().SetElement(element); });
}

bool TESetProjectFile(ProjectFile* file) {
  return Guard("TESetProjectFile", false, [&] { return ThePanel() && ThePanel()->Model().SetProjectFile(file); });
}

bool TEDelElement(BaseElement* element) {
  return Guard("TEDelElement", false, [&] { return ThePanel() && ThePanel()->ElementDeleted(element); });
}

void TEClear() {
  Guard("TEClear", 0, [&] {
    if (ThePanel()) ThePanel()->ClearAll();
    return 0;
  });
}

}  // extern "C"
