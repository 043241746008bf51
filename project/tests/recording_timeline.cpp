/*
 * Stands in for the timeline control in tests and keeps everything in memory. The clips lie in one
 * list in the order shown, with a transition directly before the photo it leads into. Commands,
 * insertions and clearing also leave a line of text in a shared call log, so tests can check what
 * was asked for and in which order. Nothing is announced by itself: a test raises a notification,
 * which goes to the callback registered earlier.
 */
#include "recording_timeline.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"
#include "values.h"

namespace projara_test {

using projara::ArrayText;
using projara::CopyCut;

namespace {

std::string Utf8(std::u16string_view text) { return platform::ToUtf8(text); }

}  // namespace

// Lets a test play the part of the user acting on the control. Without a callback the answer is 0.
std::intptr_t RecordingTimeline::Raise(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  return callback_ ? callback_(code, wParam, lParam, user_) : 0;
}

TimelineClip RecordingTimeline::PhotoClip(void* element, std::u16string_view name, double begin, double end) {
  TimelineClip clip{};
  clip.element = element;
  clip.kind = kClipPhoto;
  clip.begin = begin;
  clip.end = end;
  CopyCut(name, clip.name);
  return clip;
}

TimelineClip RecordingTimeline::TransitionClip(void* element, std::u16string_view id, double begin, double end) {
  TimelineClip clip{};
  clip.element = element;
  clip.kind = kClipTransition;
  clip.begin = begin;
  clip.end = end;
  CopyCut(id, clip.name);
  // The id goes into both name fields, because InsertClip logs a transition by its second name.
  CopyCut(id, clip.name2);
  return clip;
}

void RecordingTimeline::SetNotify(TimelineNotifyCallback callback, void* user) {
  callback_ = callback;
  user_ = user;
}

std::intptr_t RecordingTimeline::Command(int command, std::uintptr_t wParam, std::intptr_t lParam) {
  char text[64];
  // A command 5 with wParam 255 is logged as "command 5 0x000000ff". The lParam is passed to the
  // handler but not logged.
  std::snprintf(text, sizeof text, "command %d 0x%08llx", command, static_cast<unsigned long long>(wParam));
  calls.emplace_back(text);
  return onCommand ? onCommand(command, wParam, lParam) : 0;
}

// The element in the caller's record is the search key, and the whole record is overwritten on
// success. On failure it stays as it was, unlike in GetClipAt, which empties it.
bool RecordingTimeline::GetClip(TimelineClip* clip) const {
  if (!clip->element) return false;
  const auto found = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.element == clip->element; });
  if (found == clips.end()) return false;
  *clip = *found;
  return true;
}

bool RecordingTimeline::GetClipAt(int index, TimelineClip* clip) const {
  if (index < 0 || index >= GetClipCount()) {
    *clip = TimelineClip{};
    return false;
  }
  *clip = clips[static_cast<std::size_t>(index)];
  return true;
}

// Changes only times, selection and narration. The kind and names given by the caller are ignored.
bool RecordingTimeline::SetClip(const TimelineClip* clip) {
  if (!clip->element) return false;
  for (TimelineClip& c : clips) {
    if (c.element != clip->element) continue;
    c.begin = clip->begin;
    c.end = clip->end;
    c.selected = clip->selected;
    c.narrated = clip->narrated;
    c.narration_length = clip->narration_length;
    return true;
  }
  return false;
}

bool RecordingTimeline::SetClipAt(int index, const TimelineClip* clip) {
  if (index < 0 || index >= GetClipCount()) return false;
  TimelineClip& target = clips[static_cast<std::size_t>(index)];
  // The rest of the record is overwritten, so the kind is saved first and put back: a photo cannot
  // turn into a transition.
  const std::int32_t kind = target.kind;
  target = *clip;
  target.kind = kind;
  return true;
}

bool RecordingTimeline::InsertClip(const TimelineClip* clip, const TimelineClip* related) {
  if (clip->kind == kClipPhoto) {
    calls.push_back("photo " + Utf8(ArrayText(clip->name)));
    clips.push_back(*clip);
    return true;
  }
  // Logged before the checks, so refused transitions show up in the log too.
  calls.push_back("transition " + Utf8(ArrayText(clip->name2)) + " -> " +
                  (related ? Utf8(ArrayText(related->name)) : std::string("nothing")));
  if (!related) return false;
  const auto target = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) {
    return c.kind == kClipPhoto && c.element == related->element;
  });
  // A transition needs a clip before its photo, so the first photo is refused. With photos A and
  // B, one into B gives A, T, B, and another into B replaces T.
  if (target == clips.end() || target == clips.begin()) return false;
  const auto before = target - 1;
  if (before->kind == kClipTransition) {
    *before = *clip;
  } else {
    clips.insert(target, *clip);
  }
  return true;
}

void RecordingTimeline::Clear() {
  calls.emplace_back("clear");
  clips.clear();
}

// For transitions the result is the number selected. For photos it is the number from the first to
// the last selected one, including those between: with A and C selected out of A, B, C, *selected
// is 2 and the result is 3.
int RecordingTimeline::GetSelectedClips(TimelineClip* first, int* selected, int photos) const {
  *first = TimelineClip{};
  *selected = 0;
  const std::int32_t kind = photos ? kClipPhoto : kClipTransition;
  int firstIndex = -1;
  int lastIndex = -1;
  for (int i = 0; i < GetClipCount(); ++i) {
    const TimelineClip& clip = clips[static_cast<std::size_t>(i)];
    if (clip.kind != kind || !clip.selected) continue;
    if (firstIndex < 0) firstIndex = i;
    lastIndex = i;
    ++*selected;
  }
  if (firstIndex < 0) return 0;
  *first = clips[static_cast<std::size_t>(firstIndex)];
  if (!photos) return *selected;
  return static_cast<int>(std::count_if(clips.begin() + firstIndex, clips.begin() + lastIndex + 1,
                                        [](const TimelineClip& clip) { return clip.kind == kClipPhoto; }));
}

}  // namespace projara_test
