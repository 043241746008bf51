// The flat functions of the storyline control. Handles are checked against the controls made
// here, so a stale or foreign handle does nothing.

#include <QObject>
#include <atomic>
#include <exception>
#include <unordered_map>

#include "ostrana/ostrana.h"
#include "storyline_widget.h"
#include "timeline/timeline.h"

namespace {

using storyline::StorylineWidget;

// The controls alive, by handle; used on the GUI thread only.
std::unordered_map<TimelineControl*, StorylineWidget*>& Controls() {
  // Built on the first call, so it does not depend on the initialization order of other globals.
  static std::unordered_map<TimelineControl*, StorylineWidget*> controls;
  return controls;
}

// The host's query callback, shared by every control.
std::atomic<TimelineQueryCallback> g_query{nullptr};

// Reads the pointer once, so a reset between the test and the call cannot make it call null.
// Without a callback the answer is 0.
std::int32_t AskHost(int code, TimelineQueryRecord* record) {
  const TimelineQueryCallback query = g_query.load();
  return query ? query(0, code, 0, record) : 0;
}

// Compares the handle only as a key and never dereferences it, so null or a dangling pointer just
// yields nullptr.
StorylineWidget* Find(TimelineControl* handle) {
  const auto found = Controls().find(handle);
  return found == Controls().end() ? nullptr : found->second;
}

// Runs call on a known control; no exception leaves the library.
template <typename Result, typename Call>
Result OnControl(TimelineControl* handle, Result fallback, Call&& call) noexcept {
  try {
    // An unknown handle skips the call and ends at the same fallback as a caught exception.
    if (Find(handle)) return call(*handle);
  } catch (const std::exception& error) {
    QVLogEx(u"Timeline: %hs", error.what());
  }
  return fallback;
}

}  // namespace

extern "C" {

TimelineControl* CreateTimeline(QWidget* parent, const TimelineRect* rect, const TimelineCreateParams*) {
  try {
    auto* widget = new StorylineWidget(parent);
    if (rect) widget->setGeometry(rect->left, rect->top, rect->width, rect->height);
    widget->Model().SetQuery(AskHost);
    TimelineControl* handle = &widget->Model();
    // The handle is the address of the Storyline held inside the widget, so deleting needs this
    // map to get back to the widget. Qt emits destroyed from the QObject destructor, when that
    // member is already gone; the handler may therefore use the handle only as a key.
    Controls()[handle] = widget;
    // A parent that deletes the control with itself makes its handle unknown.
    QObject::connect(widget, &QObject::destroyed, [handle] { Controls().erase(handle); });
    return handle;
  } catch (const std::exception& error) {
    QVLogEx(u"Timeline: cannot create the storyline: %hs", error.what());
    return nullptr;
  }
}

void DestroyTimeline(TimelineControl* timeline) {
  StorylineWidget* widget = Find(timeline);
  if (!widget) return;
  // Unregistered before the delete, so a call arriving during destruction finds no control. The
  // erase in the destroyed handler then finds nothing to remove.
  Controls().erase(timeline);
  delete widget;
}

void ShutdownTimeline() {
  // Cleared first, so widgets being torn down get 0 from AskHost and no longer reach the host.
  g_query = nullptr;
  // Iterates over a copy because each delete runs the destroyed handler, which erases from the
  // real map and could invalidate the loop's iterator.
  const auto controls = Controls();
  Controls().clear();
  for (const auto& [handle, widget] : controls) delete widget;
}

std::intptr_t SendTimelineCommand(TimelineControl* timeline, int command, std::uintptr_t wParam, std::intptr_t lParam) {
  return OnControl(timeline, std::intptr_t{0}, [&](TimelineControl& control) { return control.Command(command, wParam, lParam); });
}

std::intptr_t TimelineCommand(TimelineControl* timeline, int command, std::uintptr_t wParam, std::intptr_t lParam) {
  return SendTimelineCommand(timeline, command, wParam, lParam);
}

// Takes effect at once for existing controls too, since AskHost loads the pointer on each query.
void SetTimelineQueryHandle(TimelineQueryCallback callback, std::intptr_t) { g_query = callback; }

void UpdateTimeline(TimelineControl* timeline) {
  OnControl(timeline, 0, [](TimelineControl& control) {
    control.Refresh();
    // OnControl needs a value to return; this one is discarded.
    return 0;
  });
}

void RefreshTimeline(TimelineControl* timeline) { UpdateTimeline(timeline); }

QWidget* GetTimelineHwnd(TimelineControl* timeline) { return Find(timeline); }

TimelineClipList* GetTimelineClipList(TimelineControl* timeline) {
  // The cast fixes Result as the list pointer; a bare nullptr would deduce std::nullptr_t, which
  // the call's result cannot convert to.
  return OnControl(timeline, static_cast<TimelineClipList*>(nullptr), [](TimelineControl& control) { return control.ClipList(); });
}

void SetTimelineNotify(TimelineControl* timeline, TimelineNotifyCallback callback, void* user) {
  OnControl(timeline, 0, [&](TimelineControl& control) {
    control.SetNotify(callback, user);
    return 0;
  });
}

}  // extern "C"

void SetTimelinePictureSource(TimelineControl* timeline, TimelinePictureSource source) {
  // Goes to the canvas, which paints the photos, and not through the TimelineControl interface,
  // hence Find in place of OnControl.
  if (StorylineWidget* widget = Find(timeline)) widget->Canvas().SetPictureSource(std::move(source));
}
