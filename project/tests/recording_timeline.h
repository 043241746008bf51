#pragma once
// A storyline control for the bridge's tests: a plain clip list with the control's rules for
// where clips go, which records every call the bridge makes and raises events on demand.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/timeline.h"

namespace projara_test {

class RecordingTimeline final : public TimelineControl, public TimelineClipList {
 public:
  // The calls in order: "clear", "photo NAME", "transition ID -> NAME", "refresh",
  // "command CODE WPARAM" (wParam in hexadecimal).
  std::vector<std::string> calls;
  std::vector<TimelineClip> clips;
  bool valid = true;
  // Runs inside Command, after the call is recorded; its result is the command's.
  std::function<std::intptr_t(int command, std::uintptr_t wParam, std::intptr_t lParam)> onCommand;

  // The control's side: raises an event through the installed callback.
  std::intptr_t Raise(int code, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  bool HasCallback() const { return callback_ != nullptr; }

  static TimelineClip PhotoClip(void* element, std::u16string_view name, double begin, double end);
  static TimelineClip TransitionClip(void* element, std::u16string_view id, double begin, double end);

  // TimelineControl.
  void Refresh() override { calls.emplace_back("refresh"); }
  TimelineClipList* ClipList() override { return this; }
  void SetNotify(TimelineNotifyCallback callback, void* user) override;
  std::intptr_t Command(int command, std::uintptr_t wParam, std::intptr_t lParam) override;

  // TimelineClipList.
  bool IsValid() const override { return valid; }
  bool GetClip(TimelineClip* clip) const override;
  bool GetClipAt(int index, TimelineClip* clip) const override;
  bool SetClip(const TimelineClip* clip) override;
  bool SetClipAt(int index, const TimelineClip* clip) override;
  int GetClipCount() const override { return static_cast<int>(clips.size()); }
  bool InsertClip(const TimelineClip* clip, const TimelineClip* related) override;
  void Clear() override;
  int GetSelectedClips(TimelineClip* first, int* selected, int photos) const override;

 private:
  TimelineNotifyCallback callback_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace projara_test
