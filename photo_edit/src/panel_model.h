#pragma once
// The edit panel's operations without widgets: loading a photo element with its filters and edit
// cache, the live preview and Apply of the four track bars, rotation, crop, colour filters,
// undo, redo and restore, zoom, the motion effect, the caption overlay and the narration strip.
// Every edit is written into the element at once through the project library's functions. The
// panel widget forwards its controls here and shows State(), View() and Shown(); message boxes
// and the narration player are interfaces, so tests answer the one and fake the other.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "edit_cache.h"
#include "edit_history.h"
#include "platform/window.h"
#include "view_geometry.h"

class BaseElement;
class ProjectFile;

namespace pavenna {

// The message boxes the panel asks; the widgets show real ones.
class PanelDialogs {
 public:
  enum class Icon { kError, kWarning, kInformation, kQuestion };
  virtual ~PanelDialogs() = default;
  virtual void Show(std::u16string_view text, std::u16string_view caption, Icon icon) = 0;
  // True for Yes.
  virtual bool AskYesNo(std::u16string_view text, std::u16string_view caption, Icon icon) = 0;
};

// The narration player: Sonerra's audio player, which the Photo Dubbing dialog shares.
class NarrationPlayer {
 public:
  virtual ~NarrationPlayer() = default;
  virtual bool Open(const std::filesystem::path& file) = 0;
  virtual void SetCallback(HWND window, UINT message) = 0;
  virtual void Play(double from, double to) = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
};

// The four track bars, in the order Apply stores their filters.
enum class Track : int { kBright = 0, kContrast = 1, kBlur = 2, kSharpen = 3 };
inline constexpr int kTrackCount = 4;

// The colour-filter box's entries by index: No Effect, Old Film, Negative, Gray, Black&White,
// White&Black.
inline constexpr int kColourCount = 6;

// The largest working size of a photo in the panel.
inline constexpr int kWorkWidth = 720;
inline constexpr int kWorkHeight = 540;

// Whole seconds as "hh:mm:ss" (hours keep all their digits past 99).
std::u16string FormatHMS(long long seconds);

// What the panel's controls show.
struct PanelState {
  // Enabled states.
  bool tracks = false, apply = false, rotate = false, crop = false, colour = false, colourAll = false;
  bool undo = false, redo = false, restore = false, zoomIn = false, zoomOut = false;
  bool motion = false, motionAll = false, randomize = false, textSettings = false;
  bool record = false, play = false, stop = false, deleteNarration = false;
  std::array<int, kTrackCount> trackPositions{};
  std::u16string cropCaption = u"Crop";
  int colourIndex = 0;
  std::vector<std::u16string> motionItems;
  int motionIndex = -1;
  std::u16string narrationTime = u"00:00:00";
  // Shown in the view when an element is current but its photo cannot be shown.
  std::u16string status;
};

class EditPanelModel {
 public:
  // convert: the photo filters' entry point (null: no filter runs). player may be null (no
  // narration playback).
  EditPanelModel(PanelDialogs& dialogs, NarrationPlayer* player, std::filesystem::path cacheFolder,
                 TavConvertBitmapProc convert = &TavConvertBitmap);
  EditPanelModel(const EditPanelModel&) = delete;
  EditPanelModel& operator=(const EditPanelModel&) = delete;
  ~EditPanelModel();

  // ---- What the exports do.
  bool SetProjectFile(ProjectFile* file);
  // Loads a photo element; true when its picture is shown.
  bool SetElement(BaseElement* element);
  // True when element was the current one (then the panel is emptied and disabled).
  bool UnloadElement(BaseElement* element, bool deleteCache);
  void ClearPanel();
  // When a project file is set and no element is current: loads the first photo (painting asks).
  void LoadFirstWhenIdle();

  // ---- Controls.
  // A track bar moved: the preview becomes due (RunPreview); changes that arrive before it runs
  // are coalesced into one preview.
  void TrackChanged(Track track, int position);
  bool PreviewPending() const { return previewPending_; }
  void RunPreview();
  void Apply();
  // 90 (left), -90 (right) or 180.
  void Rotate(int angle);
  void Crop();
  void ColourChanged(int index);
  void ColourApplyToAll();
  void Undo();
  void Redo();
  void Restore();
  void ZoomIn();
  void ZoomOut();
  void MotionChanged(int index);
  void MotionApplyToAll();
  void Randomize();
  void RefreshTextOverlay(BaseElement* element);
  void RefreshDubbingInfo();
  void PlayNarration();
  void StopNarration();  // Stop, and the player's end notice
  void DeleteNarration();
  // The window the player's end notice goes to (the panel's).
  void SetNotifyWindow(HWND window) { notifyWindow_ = window; }

  // ---- What is shown.
  const PanelState& State() const { return state_; }
  ViewGeometry& View() { return view_; }
  const ViewGeometry& View() const { return view_; }
  // The picture in the view: the current picture, or the live preview.
  const Picture& Shown() const { return shown_; }
  // Counts the changes of the shown picture, so a widget converts it for painting only when new.
  std::uint64_t ShownGeneration() const { return shownGeneration_; }
  const Picture& Current() const { return current_; }
  BaseElement* CurrentElement() const { return element_; }
  ProjectFile* GetProjectFile() const { return projectFile_; }
  TImageFilter& History() { return history_; }
  const EditCache& Cache() const { return cache_; }
  // The caption dialog reads the edit cache and filters with the panel's filter code.
  EditCache& Cache() { return cache_; }
  // The current element's narration length in whole seconds, handed to the narration dialog.
  int NarrationSeconds() const { return narrationSeconds_; }
  const std::filesystem::path& CachePath() const { return cachePath_; }
  bool Playing() const { return playing_; }
  // Told after every change of what is shown (the widget repaints and refreshes its controls).
  void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

 private:
  bool HasPicture() const { return element_ != nullptr && !current_.Empty(); }
  std::vector<FilterParam> Filters(BaseElement* element) const;
  int LastFilterIndex() const;
  void ShowCurrent();
  // The history's current snapshot becomes the current picture, shown and cached.
  void ShowSnapshot();
  // Undo and Redo follow the history, the track bars go to 0, the widgets refresh.
  void FinishEdit();
  void ShowPicture(const Picture& picture, bool refit);
  void WriteCache();
  // Puts the filter of the colour box's index first on element, in place of its colour filter.
  void ReplaceColorFilter(int colourIndex, BaseElement* element);
  void RebuildFromOriginal();
  void EndCropMode();
  void ResetTracks();
  void UpdateUndoRedo();
  void EnableControls(bool on);
  void FillMotionBox();
  void SelectCurrentMotion();
  void StopPlayback();
  void ShowNothing(BaseElement* element, std::u16string status);
  void Changed();

  PanelDialogs& dialogs_;
  NarrationPlayer* player_;
  EditCache cache_;
  TImageFilter history_;
  TParamRemember log_;
  ViewGeometry view_;
  PanelState state_;
  ProjectFile* projectFile_ = nullptr;
  BaseElement* element_ = nullptr;
  Picture current_;
  Picture shown_;
  std::uint64_t shownGeneration_ = 0;
  std::filesystem::path cachePath_;
  int colourIndex_ = 0;
  bool cropMode_ = false;
  bool previewPending_ = false;
  bool playing_ = false;
  int narrationSeconds_ = 0;
  HWND notifyWindow_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace pavenna
