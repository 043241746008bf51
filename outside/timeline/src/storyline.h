#pragma once
// Storyline: the storyline control without its widget. It holds the clips, runs the commands of
// the main program, turns the user's actions into changes of the clips and raises the events the
// timeline bridge hears. The widget forwards input to it and draws what it holds.
//
// Events are raised synchronously, at the end of each action, after the clips are in their new
// state; a receiver may command the control and read or write the clips meanwhile. No Qt here.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/timeline.h"
#include "storyline_clips.h"

namespace storyline {

// How a click extends the selection.
enum class SelectMode { Only, Toggle, Range };

class Storyline final : public TimelineControl {
 public:
  // The host's answer to a query (TimelineQueryCallback without its ignored arguments).
  using Query = std::function<std::int32_t(int code, TimelineQueryRecord* record)>;
  // The widget's part: redraw the clips (clipsChanged); load the thumbnails of these photos and
  // report the progress (prefetch); redraw everything after a refresh (refreshed).
  struct View {
    std::function<void()> clipsChanged;
    std::function<void(std::vector<std::u16string> paths)> prefetch;
    std::function<void()> refreshed;
  };

  explicit Storyline(int clipLimit = kTimelineClipLimit);
  void SetView(View view);
  void SetQuery(Query query) { query_ = std::move(query); }

  // ---- TimelineControl.
  void Refresh() override;
  TimelineClipList* ClipList() override { return &clips_; }
  void SetNotify(TimelineNotifyCallback callback, void* user) override;
  std::intptr_t Command(int command, std::uintptr_t wParam, std::intptr_t lParam) override;

  const StorylineClips& Clips() const { return clips_; }
  int ClipLimit() const { return clipLimit_; }

  // ---- The user's actions (clip indexes as the clips stand now).
  // A click on clip index (-1: on no clip).
  void Click(int index, SelectMode mode);
  void DoubleClick(int index);
  // Drags photo number from in front of photo number to.
  void MovePhoto(int from, int to);
  void ResizeClip(int index, double seconds);  // a photo's new end, or a transition's new length
  void DeleteSelected();
  // Viewer records dropped in front of photo number gap: photos are handed to the bridge and
  // inserted there; a transition effect between two photos becomes a 2 s transition clip.
  void Drop(std::span<const tagPhoto* const> records, int gap);
  // Thumbnail loading progress of the clips added last, in percent.
  void ReportLoadProgress(int percent);

  // Whether the selection can take an effect, and can be previewed.
  bool CanApply() const;
  bool CanPreview() const;

 private:
  std::intptr_t Raise(int code, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  void RaiseSelection();
  // Raises an event carrying a zero-ended array of elements.
  void RaiseElements(int code, std::vector<void*> elements);
  std::intptr_t InsertFiles(std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t ApplyEffect(std::uintptr_t milliseconds, const char16_t* name);
  void DeleteAll();
  // True when the host knows the effect (or no host answers queries).
  bool KnownEffect(std::u16string_view name) const;
  std::u16string RandomEffect() const;

  StorylineClips clips_;
  View view_;
  Query query_;
  TimelineNotifyCallback notify_ = nullptr;
  void* notifyUser_ = nullptr;
  const int clipLimit_;
  int anchor_ = -1;      // where a range selection starts
  int dropPoint_ = -1;   // photo number where dropped photos go; -1 outside a drop
};

}  // namespace storyline
