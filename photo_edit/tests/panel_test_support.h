#pragma once
// A project with photos for the panel's tests, message boxes that answer as told and a narration
// player that records what it was asked.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "panel_model.h"
#include "projara/projara.h"
#include "test_support.h"

namespace panel_testing {

class AnsweringDialogs final : public pavenna::PanelDialogs {
 public:
  void Show(std::u16string_view text, std::u16string_view, Icon) override { shown.emplace_back(text); }
  bool AskYesNo(std::u16string_view text, std::u16string_view, Icon) override {
    asked.emplace_back(text);
    if (answers.empty()) return answer;
    const bool next = answers.front();
    answers.erase(answers.begin());
    return next;
  }
  std::vector<std::u16string> shown;
  std::vector<std::u16string> asked;
  // Answers given in turn; once used up, answer.
  std::vector<bool> answers;
  bool answer = true;
};

class RecordingPlayer final : public pavenna::NarrationPlayer {
 public:
  bool Open(const std::filesystem::path& file) override {
    opened = file;
    return opens;
  }
  void SetCallback(HWND, UINT) override {}
  void Play(double, double) override { ++plays; }
  void Stop() override { ++stops; }
  void Close() override {}
  bool opens = true;
  std::filesystem::path opened;
  int plays = 0;
  int stops = 0;
};

// A project file with photo elements on layer 0.
class PhotoProject {
 public:
  PhotoProject();
  ~PhotoProject();
  PhotoProject(const PhotoProject&) = delete;
  PhotoProject& operator=(const PhotoProject&) = delete;
  BaseElement* Add(const std::filesystem::path& photo);
  ProjectFile* File() const { return file_; }
  ProjectData* Data() const { return PFGetProjectData(file_); }

 private:
  ProjectFile* file_;
};

std::vector<FilterParam> FiltersOf(BaseElement* element);
FilterParam Filter(const char16_t* name, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0);
// The element's filters applied afresh to the unfiltered picture, as the export copy runs them.
pavenna::Picture Fresh(pavenna::EditPanelModel& model, BaseElement* element);
// Drags a crop selection in the model's view.
void DragSelection(pavenna::EditPanelModel& model, int x0, int y0, int x1, int y1);
bool SameBytes(const pavenna::Picture& a, const pavenna::Picture& b);

}  // namespace panel_testing
