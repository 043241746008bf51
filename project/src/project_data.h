#pragma once
// ProjectData: one slide-show project in memory (the PD handle). It owns its layers of elements,
// the transitions between photos, the music list, the title, template, prelude and end-title
// texts and the export settings, and announces every change callers can see to its observer
// (the project file object; null for export copies and previews).
//
// Not thread-safe: a project is used on the thread that owns it. Announcements run on that
// thread, synchronously, after each change; a receiver may call back into the project.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/project_observer.h"
#include "common/project_records.h"
#include "elements.h"
#include "id_manager.h"
#include "values.h"

namespace projara {

struct TemplateValue {
  std::u16string id;
  std::u16string text;  // set only by the project file; cleared by every other change
  std::array<std::int32_t, 4> photoArea{100, 60, 300, 240};
  std::array<std::int32_t, 4> textArea{40, 250, 300, 280};
  std::array<std::int32_t, 2> sceneSize{720, 540};
};

struct PreludeValue {
  std::u16string templateId;
  TextValue director;
  TextValue starring;
  TextValue motive;
};

struct EndTitleValue {
  std::u16string templateId;
  TextValue starring;
};

inline constexpr ExportSettings kNewProjectExportSettings{5, 5, 640, 480, 15, 0, kExportSwf, 0, 1, 0};

// How a transition is applied to a photo.
enum class Announce { No, Yes };
enum class AdjustTimes { No, Yes };

}  // namespace projara

class ProjectData {
 public:
  using Layer = std::vector<std::unique_ptr<BaseElement>>;

  // An empty project announcing to observer (may be null), with the default texts of the
  // language library.
  explicit ProjectData(ProjectObserver* observer);
  ProjectData(const ProjectData&) = delete;
  ProjectData& operator=(const ProjectData&) = delete;
  // Destroys every element, then announces PFN_PROJECT_RESET.
  virtual ~ProjectData();

  ProjectObserver* Observer() const { return observer_; }
  // Makes the project and all its elements announce nothing from now on.
  void DetachObserver();
  // True while one of the project's operations that announce several steps runs. A receiver of
  // those announcements may replace the project (PFLoad); its owner must then keep it alive
  // until it is no longer in use.
  bool InUse() const { return activeCalls_ > 0; }

  // ---- Layers and elements. Layer numbers and indexes out of range never reach an element.
  std::int32_t LayerCount() const { return static_cast<std::int32_t>(layers_.size()); }
  // The elements of a layer, for readers that walk it (no trace lines); empty when out of range.
  const Layer& LayerElements(std::int32_t layer) const;
  // With the trace lines of the flat functions for a layer or index out of range.
  std::int32_t ElementCount(std::int32_t layer) const;
  BaseElement* ElementAt(std::int32_t layer, std::int32_t index) const;
  // The element after cursor in the layer (the first for a null cursor or one not in the layer);
  // null at the end or for a layer out of range (traced when trace is set).
  BaseElement* NextElement(std::int32_t layer, const BaseElement* cursor, bool trace = true) const;
  // The element's index in its layer (and the layer through layerOut), or -1 when it is not in
  // this project. Never dereferences a pointer that is not one of this project's elements.
  std::int32_t IndexOf(const BaseElement* element, std::int32_t* layerOut = nullptr) const;
  bool Contains(const BaseElement* element) const { return element && members_.contains(element); }

  // Creates an element of type (kPhotoElement or kTextElement) in front of before, or at the end
  // when before is null or not in the layer; layers up to layer are created. id 0 (or an id
  // already taken) gets a new id. A photo placed at the end is timed after the last element.
  // Announces the timing and then PFN_ELEMENT_INSERTED. Null for another type or a layer that
  // is negative or not below kMaxLayers.
  BaseElement* InsertElement(std::int32_t layer, std::int32_t type, const BaseElement* before, std::uint32_t id = 0);
  // The same, the new element placed directly behind after (at the end when after is null or
  // not in the layer).
  BaseElement* InsertElementBehind(std::int32_t layer, std::int32_t type, const BaseElement* after, std::uint32_t id = 0);
  // Destroys an element of the layer and announces PFN_ELEMENT_DELETED; false (nothing done)
  // when it is not in that layer.
  bool DeleteElement(std::int32_t layer, BaseElement* element);
  // Destroys every element and removes all layers; announces PFN_PROJECT_RESET.
  void DeleteAllElements();
  // Puts an element of the layer in front of before (at the end when before is null or not in
  // the layer, once the element is taken out) and announces PFN_PROJECT_RESET. Transitions are
  // not relinked. False when the element is not in that layer.
  bool MoveElement(std::int32_t layer, BaseElement* element, const BaseElement* before);
  // Puts an element of the layer directly behind after (at the front when after is null or not
  // in the layer), without announcement. False when the element is not in that layer.
  bool MoveElementBehind(std::int32_t layer, BaseElement* element, const BaseElement* after);

  // Sets (or, for a null transition, removes) the transition into a photo of this project and,
  // when asked, applies the timing rule and announces PFN_TRANSITION_CHANGED. Nothing for an
  // element that is not a photo of this project.
  void ApplyTransition(BaseElement* element, const TransParam* transition, projara::Announce announce,
                       projara::AdjustTimes adjust);

  // The largest end time among the last elements of the layers; 0.0 without elements.
  double Length() const;

  // ---- Title, template, prelude, end title.
  const projara::TextValue& TitleItem() const { return title_; }
  void SetTitleItem(projara::TextValue title);   // PFN_TITLE_CHANGED (0)
  void SetTitleText(std::u16string_view text);   // PFN_TITLE_CHANGED (0)
  const projara::TemplateValue& Template() const { return template_; }
  void SetTemplate(projara::TemplateValue value);  // PFN_TITLE_CHANGED (export settings)
  const projara::PreludeValue& Prelude() const { return prelude_; }
  void SetPrelude(projara::PreludeValue value);    // PFN_TITLE_CHANGED (export settings)
  // The title item and then the prelude, each announced as above.
  void SetTitleAndPrelude(projara::TextValue title, projara::PreludeValue value);
  const projara::EndTitleValue& EndTitle() const { return endTitle_; }
  void SetEndTitle(projara::EndTitleValue value);  // PFN_TITLE_CHANGED (0)

  // ---- Export.
  const ExportSettings& Settings() const { return exportSettings_; }
  void SetExportSettings(const ExportSettings& settings);  // PFN_EXPORT_SETTINGS_CHANGED
  const std::u16string& ExportPath() const { return exportPath_; }
  // Sets the path when given; announces PFN_EXPORT_SETTINGS_CHANGED in every case.
  void SetExportPath(const std::u16string* path);
  const std::u16string& ExportFileTitle() const { return exportFileTitle_; }
  void SetExportFileTitle(std::u16string_view title) { exportFileTitle_ = title; }  // silent

  // ---- Music.
  const std::u16string& BackgroundMusic() const { return backgroundMusic_; }
  void SetBackgroundMusic(std::u16string_view path);  // PFN_BKGND_MUSIC_CHANGED
  const std::vector<projara::AudioValue>& Music() const { return music_; }
  // Changes announce PFN_BKGND_MUSIC_CHANGED; out of range: nothing, false.
  void AddMusic(projara::AudioValue item);
  bool DeleteMusic(std::int32_t index);
  bool ModifyMusic(std::int32_t index, projara::AudioValue item);
  bool MoveMusic(std::int32_t index, std::int32_t before);
  // The sum of the items' lengths (a negative length: the file's own) and pauses, in seconds.
  double MusicLength() const;

  // Announces PFN_INSERT_IMAGES with a request for the storyline; changes nothing.
  void InsertImages(const char16_t* const* paths, std::int32_t count, std::int32_t insertMode);

  // Makes this project a copy of source (elements with their ids, transitions applied with
  // announcement and without time adjustment) and announces PFN_PROJECT_RESET. A copy onto
  // itself does nothing.
  void CopyFrom(const ProjectData& source);

  // The diagnostic listing of layer 0 and the ids, on the debugger output.
  void Dump() const;

 private:
  // Marks the project in use for the lifetime of the object.
  class InUseScope {
   public:
    explicit InUseScope(ProjectData& project) : project_(project) { ++project_.activeCalls_; }
    ~InUseScope() { --project_.activeCalls_; }
    InUseScope(const InUseScope&) = delete;
    InUseScope& operator=(const InUseScope&) = delete;

   private:
    ProjectData& project_;
  };

  void Notify(int code, std::intptr_t data = 0) const;
  std::intptr_t SettingsHandle() const { return reinterpret_cast<std::intptr_t>(&exportSettings_); }
  // The element's index when it is in that layer.
  std::optional<std::size_t> IndexInLayer(const BaseElement* element, std::int32_t layer) const;
  std::unique_ptr<BaseElement> MakeElement(std::int32_t type, std::uint32_t id) const;
  // Puts a new element at position in layer and keeps the bookkeeping.
  BaseElement* Place(std::size_t layer, std::size_t position, std::unique_ptr<BaseElement> element);
  std::unique_ptr<BaseElement> TakeOut(std::size_t layer, std::size_t position);
  void Renumber(std::size_t layer, std::size_t from);
  // The common part of the two insertions: create, place, time, announce.
  enum class Placement { InFront, Behind };
  BaseElement* Create(std::int32_t layer, std::int32_t type, std::uint32_t id, Placement placement,
                      const BaseElement* anchor);
  // Frees a photo's head transition and clears every tail in its layer that points to it.
  void FreeHead(ImageElement& photo);
  // Destroys every element and layer without announcement.
  void ClearElements();
  double Span(std::size_t layer, std::size_t index) const;
  void ShiftFrom(std::size_t layer, std::size_t from, double seconds);
  // The timing rule after a new transition of duration seconds between previous and photo.
  void AdjustTimesForTransition(BaseElement* previous, BaseElement* photo, double duration);
  // Whether previous still stands directly before photo (receivers may change the project while
  // the timing rule announces its steps).
  bool StillAdjacent(const BaseElement* previous, const BaseElement* photo) const;

  projara::IdManager ids_;
  ProjectObserver* observer_;
  std::vector<Layer> layers_;
  std::unordered_set<const BaseElement*> members_;  // every element of every layer
  projara::TextValue title_;
  std::u16string backgroundMusic_;
  std::u16string exportPath_;
  std::u16string exportFileTitle_;
  ExportSettings exportSettings_ = projara::kNewProjectExportSettings;
  projara::TemplateValue template_;
  projara::PreludeValue prelude_;
  projara::EndTitleValue endTitle_;
  std::vector<projara::AudioValue> music_;
  int activeCalls_ = 0;
};
