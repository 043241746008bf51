#pragma once
// The main window's reaction to project changes: the totals text, the modified mark, the button
// rules, page switching with the storyline button rows, and the storyline's effect queries.

#include <cstdint>
#include <functional>
#include <string>

#include "common/timeline.h"
#include "main_host.h"
#include "main_state.h"
#include "platform/window.h"

class ProjectFile;
struct TranEffectDataForUI;

namespace tvr {

// "Total: 1 photo/00:00:06  Bkgnd Music: 00:01:16"; lengths in seconds, rounded half to even.
std::u16string TotalsText(std::int32_t photoCount, double projectSeconds, double musicSeconds);

struct NotificationServices {
  MessageBoxes& boxes;
  StorylineCommands& storyline;
  PagePanels& panels;
  EffectsAndPreviews& previews;
};

class NotificationPresenter {
 public:
  NotificationPresenter(ProjectFile* file, MainWindowState& state, NotificationServices services);

  // Handles one WM_PROJECT_NOTIFY; unknown codes do nothing.
  void OnProjectNotify(WPARAM code, LPARAM data);

  void UpdateTotals();
  void MarkModified();
  bool HasUnsavedChanges() const;

  // The rules that set buttons from the project and the selections.
  void ApplyProjectButtons();
  void ApplyAllRule();
  void ApplySelectedRule();
  void EffectPreviewRule();

  void ShowStorylineButtons(int oldPage, int newPage);
  // A click on a page button; the new page is the button's index.
  void SwitchPage(int newPage);
  // The Edit, Theme and Publish pages count only when their panels exist; the caller shows pages.

  std::int32_t PhotoCount() const;

 private:
  bool EffectSelected() const { return services_.previews.SelectedEffect() != nullptr; }
  bool StorylineSays(int code) const { return services_.storyline.Command(code, 0, 0) == 1; }
  void SetEnabled(Control control, bool enabled) { state_[control].enabled = enabled; }
  void OnClipDoubleClick(LPARAM element);

  ProjectFile* file_;
  MainWindowState& state_;
  NotificationServices services_;
};

// The effects the storyline may ask about: the transition library, or a fake in tests.
struct EffectCatalog {
  std::function<std::int32_t()> count;
  std::function<bool(std::int32_t, TranEffectDataForUI*)> get;
};
// The transition library's effects.
EffectCatalog TransitionLibraryCatalog();

// Answers a storyline query (code 1: the named effect's data; code 2: a random effect's name).
// randomBelow(n) gives a number in 0..n-1.
std::int32_t AnswerTimelineQuery(const EffectCatalog& catalog, const std::function<std::int32_t(std::int32_t)>& randomBelow,
                                 int code, TimelineQueryRecord* record);

}  // namespace tvr
