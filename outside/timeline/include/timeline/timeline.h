#pragma once
// Timeline: the storyline control as the main program creates and commands it. The handle is
// the control itself (common/timeline.h): the timeline bridge of the project library takes it
// as it is. Every function runs on the thread of the GUI, and a handle not made by
// CreateTimeline, or already destroyed, makes a function do nothing and return 0 or null.

#include <cstdint>
#include <functional>
#include <string>

#include "common/timeline.h"
#include "image/picture.h"

class QWidget;

// The control's place in its parent.
struct TimelineRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t width;
  std::int32_t height;
};

// How the control is made; the main program passes 1, 0, 0, 0, -1, 0. Only style 1 (the
// storyline) exists; the other values are kept for the caller's sake.
struct TimelineCreateParams {
  std::int32_t style;
  std::int32_t reserved[5];
};

extern "C" {

// A new storyline, a child of parent (a window of its own when parent is null). Freed with
// DestroyTimeline; null when it cannot be made.
TimelineControl* CreateTimeline(QWidget* parent, const TimelineRect* rect, const TimelineCreateParams* params);
void DestroyTimeline(TimelineControl* timeline);
// Destroys the controls still alive and forgets the query callback.
void ShutdownTimeline();

// A TLC_ command; its result.
std::intptr_t SendTimelineCommand(TimelineControl* timeline, int command, std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t TimelineCommand(TimelineControl* timeline, int command, std::uintptr_t wParam, std::intptr_t lParam);
// Installs the host's query callback for every storyline (reserved is 0).
void SetTimelineQueryHandle(TimelineQueryCallback callback, std::intptr_t reserved);
// Redraws after transitions changed.
void UpdateTimeline(TimelineControl* timeline);
// The control's widget, to place and show it.
QWidget* GetTimelineHwnd(TimelineControl* timeline);

// The bridge's entry points.
void RefreshTimeline(TimelineControl* timeline);
TimelineClipList* GetTimelineClipList(TimelineControl* timeline);
void SetTimelineNotify(TimelineControl* timeline, TimelineNotifyCallback callback, void* user);

}  // extern "C"

// How the storyline draws a photo clip. By default a clip shows its photo file as it is; a host
// whose photos are edited names, for a clip's element, the picture as edited: a key that changes
// with every edit (empty: the file as it is) and the maker of that picture, which runs on a
// worker thread and must use nothing the GUI thread changes.
struct TimelineEditedPicture {
  std::u16string key;
  std::function<imaging::Picture()> make;
};
using TimelinePictureSource = std::function<TimelineEditedPicture(void* element)>;
// Installs the source (empty: none) and redraws the clips.
void SetTimelinePictureSource(TimelineControl* timeline, TimelinePictureSource source);
