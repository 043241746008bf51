#pragma once
// The storyline control as its users see it: the main program commands it (TLC_ codes), the
// timeline bridge of the project library hears its events (DMC_ codes) and reads and writes its
// clips. The control is reached through the abstract classes below, so the project library
// never links the GUI toolkit the control is made with.
//
// Everything runs on the thread that owns the control (the main window's thread). Events are
// raised synchronously from inside the control's own operations and commands; a receiver may
// command the control and read or write its clip list while it handles one.

#include <cstdint>

#include "common/photo_record.h"

// ---- Commands (TimelineControl::Command).
inline constexpr int TLC_DELETE_SELECTED = 5001;       // 0, 0: removes the selected clips
inline constexpr int TLC_DELETE_ALL = 5002;            // 0, 0: removes every clip
inline constexpr int TLC_INITIALIZE = 5006;            // 0, 0: once after creation
inline constexpr int TLC_APPLY_EFFECT_SELECTED = 5007;  // duration in ms, const char16_t* effect name
inline constexpr int TLC_CLIPS_ADDED = 5008;            // photo count, 0: the bridge added clips
inline constexpr int TLC_QUERY_CAN_APPLY = 5011;        // 0, 0 -> 1 when an effect can be applied
inline constexpr int TLC_QUERY_CAN_PREVIEW = 5013;      // 0, 0 -> 1 when the selection can be previewed
// count in the low word, insert mode in the high word; const char16_t* const* paths.
inline constexpr int TLC_INSERT_FILES = 5014;

// Insert modes of TLC_INSERT_FILES: the main program adds at the end, a drop at the drop point.
inline constexpr int kInsertAtEnd = 7;
inline constexpr int kInsertAtDropPoint = 10;

// ---- Events (the notify callback's code; lParam, and wParam where named).
inline constexpr int DMC_CLIPS_DELETE = 9;         // zero-ended array of the elements deleted
inline constexpr int DMC_CLIPS_SELECT = 10;        // wParam 1: can remove; lParam 1: can preview
inline constexpr int DMC_CLIPS_DELETE_ALL = 11;
inline constexpr int DMC_CLIP_DOUBLECLK = 12;      // the photo element, or 0 for a transition clip
inline constexpr int DMC_CLIP_CLICK = 13;          // the photo element
inline constexpr int DMC_CLIPS_LOAD_PROGRESS = 14;  // percent; over 99: done
inline constexpr int DMC_OVER_CLIP_COUNT = 15;      // the clip limit that was reached
inline constexpr int DMC_CLIPS_REMOVING = 16;       // zero-ended array of the elements leaving
inline constexpr int DMC_QUERY_CLIP_STATE = 17;     // the element whose selection changed
inline constexpr int DMC_FILES_DROP = 102;          // const TimelineDropRecord*
// Changes of the clips (the bridge makes the project follow them); lParam 0.
inline constexpr int DMC_CLIPS_MOVED = 1;
inline constexpr int DMC_CLIPS_RESIZED = 2;
inline constexpr int DMC_CLIPS_ADDED = 3;
inline constexpr int DMC_TRANSITIONS_CHANGED = 4;
inline constexpr int DMC_CLIPS_REMOVED = 5;

// The photo clip limit of the storyline.
inline constexpr int kTimelineClipLimit = 200;

// ---- Records.

// The kinds of clip.
inline constexpr std::int32_t kClipPhoto = 2;
inline constexpr std::int32_t kClipTransition = 5;

// One clip as the clip list hands it out and takes it back.
struct TimelineClip {
  // The project's photo element of a photo clip, the TransParam of a transition clip; null for
  // a clip the project does not know yet. The control only stores and compares it.
  void* element;
  std::int32_t kind;  // kClipPhoto or kClipTransition
  double begin;       // seconds
  double end;
  char16_t name[1024];  // photo path, or transition id
  char16_t name2[64];   // transition id
  std::int32_t selected;
  std::int32_t narrated;          // 1: the photo has a narration
  std::int32_t narration_length;  // whole seconds
};

// The data of DMC_FILES_DROP: the viewer records dropped on the storyline, valid during the
// event only.
struct TimelineDropRecord {
  std::int32_t count;
  const tagPhoto* const* photos;
};

// The record of the host's query callback: code 1 asks for the named effect's data and
// plug-in module (result 0, or 1 when no effect has that name); code 2 asks for the name of a
// random effect (result 0).
struct TimelineQueryRecord {
  char16_t name[64];
  std::intptr_t effect_data;
  std::intptr_t module;
};
inline constexpr int kTimelineQueryEffect = 1;
inline constexpr int kTimelineQueryRandomEffect = 2;

using TimelineQueryCallback = std::int32_t (*)(std::intptr_t ignored, int code, std::intptr_t ignored2,
                                               TimelineQueryRecord* record);
// The control's event callback: code, wParam, lParam and the user data given with it; returns 0.
using TimelineNotifyCallback = std::intptr_t (*)(int code, std::uintptr_t wParam, std::intptr_t lParam, void* user);

// The clips of a control, in storyline order: photo clips, with a transition clip between two
// photo clips where the second one has a transition. Writes raise no events.
class TimelineClipList {
 public:
  TimelineClipList() = default;
  TimelineClipList(const TimelineClipList&) = delete;
  TimelineClipList& operator=(const TimelineClipList&) = delete;

  // True when the list may be used.
  virtual bool IsValid() const = 0;
  // Fills *clip with the clip whose element is clip->element; false (record unchanged) when no
  // clip refers to it or the element is null.
  virtual bool GetClip(TimelineClip* clip) const = 0;
  // Fills *clip with the clip at index; false (record zeroed) for an index out of range.
  virtual bool GetClipAt(int index, TimelineClip* clip) const = 0;
  // Writes the times and the selected and narration fields to the clip whose element is
  // clip->element; false when there is none.
  virtual bool SetClip(const TimelineClip* clip) = 0;
  // Writes the record, element included, to the clip at index (its kind stays); false for an
  // index out of range.
  virtual bool SetClipAt(int index, const TimelineClip* clip) = 0;
  virtual int GetClipCount() const = 0;
  // Adds a photo clip at the end (related null), or a transition clip in front of the photo
  // clip whose element is related->element, replacing a transition clip standing there. False
  // when a transition clip would not stand between two photo clips.
  virtual bool InsertClip(const TimelineClip* clip, const TimelineClip* related) = 0;
  virtual void Clear() = 0;
  // With photos set: the number of photo clips from the first selected photo clip to the last
  // one, the first of them copied into *first and the number of selected photo clips into
  // *selected. Otherwise the same for transition clips: the number of selected transition clips
  // (into *selected as well), the first of them copied into *first. 0 (record zeroed) when
  // nothing of that kind is selected.
  virtual int GetSelectedClips(TimelineClip* first, int* selected, int photos) const = 0;

 protected:
  ~TimelineClipList() = default;
};

// The control.
class TimelineControl {
 public:
  TimelineControl() = default;
  TimelineControl(const TimelineControl&) = delete;
  TimelineControl& operator=(const TimelineControl&) = delete;

  // Shows the clips again after they were written.
  virtual void Refresh() = 0;
  // The clip list; null when the control has none. Owned by the control.
  virtual TimelineClipList* ClipList() = 0;
  // Installs the event callback (null: none) and the user data it is given.
  virtual void SetNotify(TimelineNotifyCallback callback, void* user) = 0;
  // Runs a TLC_ command; its result (0 for commands without one).
  virtual std::intptr_t Command(int command, std::uintptr_t wParam, std::intptr_t lParam) = 0;

 protected:
  ~TimelineControl() = default;
};
