#pragma once
// TimelineBridge: keeps the edited project and the storyline control in step (the EFT handle).
// From the project to the control it fills the clips, adds clips for new photos and transitions,
// relays picture-insert requests and lengthens a photo whose narration needs more time; from the
// control to the project it deletes, reorders, retimes and creates elements to match the clips,
// keeps the selection flags and relays clicks as PFN_ notifications. It also builds the two
// preview projects of the main program.
//
// Used on the control's thread only. The control calls back synchronously, also from inside the
// commands the bridge gives it; the enabled switch and the project file's notification switch
// keep the bridge's own changes from coming back to it. Nothing the control hands over is
// trusted: an element is used only when it is a photo of layer 0 of the current project, a
// transition only when the bridge detached it itself.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "common/project_observer.h"
#include "common/project_records.h"
#include "common/timeline.h"

class ProjectData;
class ProjectFile;
class BaseElement;
class ImageElement;

class TimelineBridge final : public ProjectObserver {
 public:
  // Registers with the control and becomes the project file's secondary observer (each when
  // given), then fills the control. resources is the folder of the transition preview's pictures.
  TimelineBridge(TimelineControl* timeline, ProjectFile* file, std::filesystem::path resources);
  // Leaves the control and the project file; previews not given back are freed. The control and
  // the project file must still exist.
  ~TimelineBridge() override;

  void OnNotify(int code, std::intptr_t data) override;
  // A control event (DMC_ code); always 0.
  std::intptr_t OnTimelineEvent(int code, std::uintptr_t wParam, std::intptr_t lParam);

  // The preview of the selected clips, also written as a snapshot to the temporary folder. The
  // bridge keeps it until DestroyPreview. Null without a project.
  ProjectData* CreateSelectionPreview();
  // Two sample pictures joined by the transition; null (with a log line) when a picture is
  // missing, or without a project.
  ProjectData* CreateTransitionPreview(const TransParam& transition);
  // Frees a preview this bridge made; any other project is left alone.
  void DestroyPreview(ProjectData* preview);

 private:
  ProjectData* Project() const;
  // The control's clip list when it may be used, else null.
  TimelineClipList* List() const;
  // The element as a photo of layer 0 of project, or null; never dereferences a pointer the
  // project does not hold.
  static ImageElement* PhotoOfLayer0(const ProjectData& project, const void* element);
  void Announce(int code, std::intptr_t data);
  // The element as a photo of layer 0 that has a clip, read into clip; null otherwise.
  ImageElement* PhotoWithClip(std::intptr_t element, TimelineClip& clip) const;

  // Fills the control with the clips of the project.
  void Fill();
  // One attempt; false when the project was replaced meanwhile.
  bool FillFrom(ProjectData* project);
  void AddClips(std::intptr_t first);
  void TransitionChanged(std::intptr_t element);
  void InsertImages(std::intptr_t request);
  void DubbingChanged(std::intptr_t element);
  // Copies the photo's times into its clip when they differ.
  void UpdateClipTimes(TimelineClipList& list, const BaseElement& photo);

  void DeleteClips(std::intptr_t elements);
  void SelectClips(std::uintptr_t wParam, std::intptr_t lParam);
  void RelayClick(int code, std::intptr_t element);
  void RelayRemoving(std::intptr_t elements);
  void QueryClipState(std::intptr_t element);
  void DropFiles(std::intptr_t record);
  // The project follows the clips: order, times, selection, new photos and transitions.
  void Resynchronise();

  TimelineControl* timeline_;
  ProjectFile* file_;
  std::filesystem::path resources_;
  bool enabled_ = true;
  std::unordered_map<ProjectData*, std::unique_ptr<ProjectData>> previews_;
};
