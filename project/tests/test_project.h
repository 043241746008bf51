#pragma once
// Helpers shared by the project library's tests: record builders, notification recorders and
// the project of the golden file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/project_observer.h"
#include "projara/projara.h"

namespace projara_test {

using Event = std::pair<int, std::intptr_t>;
using Events = std::vector<Event>;

// A message window that records every WM_PROJECT_NOTIFY it receives; react, when set, runs
// inside the delivery.
class WindowRecorder {
 public:
  WindowRecorder();
  ~WindowRecorder();
  WindowRecorder(const WindowRecorder&) = delete;
  WindowRecorder& operator=(const WindowRecorder&) = delete;
  HWND Window() const { return window_; }

  Events events;
  std::function<void(int code, std::intptr_t data)> react;

 private:
  HWND window_;
};

// An observer that records what it is told (the storyline bridge's place, or a project's own
// observer in tests without a project file).
class ObserverRecorder final : public ProjectObserver {
 public:
  void OnNotify(int code, std::intptr_t data) override { events.emplace_back(code, data); }
  Events events;
};

std::intptr_t H(const void* handle);

// The data of every event with that code, in order.
std::vector<std::intptr_t> DataOf(const Events& events, int code);

TextItem MakeTextItem(std::u16string_view text);
AudioItem MakeAudioItem(std::u16string_view file);
TransParam MakeTransition(std::u16string_view id, double duration);
FilterParam MakeFilter(std::u16string_view name, std::int32_t p1);
std::u16string U16(const std::filesystem::path& path);

// Fills an empty project with the content of the golden file: two photos joined by a
// transition, filters, captions with colour and area, a narration held as bytes, a text element
// in layer 1, background music and export settings holding a -1.
void BuildGoldenProject(ProjectData* project);

// The text of the process-wide log of this test program.
std::string GlobalLogText();

}  // namespace projara_test
