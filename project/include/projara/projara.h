#pragma once
// Projara: the project library. It owns every project of the system and offers them through a
// flat interface of opaque handles:
//   ProjectFile*  (PF)  the edited project and its file; made by PFCreate, freed by PFDestroy;
//   ProjectData*  (PD)  a project; the one of a ProjectFile belongs to it and is replaced by
//                       every PFLoad (fetch it again with PFGetProjectData);
//   BaseElement*  (BE, IE for a photo, TE for a text) an element of a project, valid until it is
//                       deleted or its project replaced or destroyed;
//   TimelineBridge* (EFT) keeps a project file and the storyline control in step; made by
//                       EFTCreate, freed by EFTDestroy.
// A null handle makes every function do nothing and return 0, null, 0.0 or "". An IE function
// given a text element, or a TE function given a photo, does the same. No function throws.
//
// Changes are announced synchronously, on the calling thread, to the windows registered with
// the project file (WM_PROJECT_NOTIFY with a PFN_ code, common/project_notify.h). Returned
// strings and records point into the project and stay valid until that value changes or its
// owner is destroyed; callers copy them. Records passed in are copied.

#include <cstdint>

#include "common/project_notify.h"
#include "common/project_records.h"
#include "platform/window.h"

class ProjectFile;
class ProjectData;
class BaseElement;
class TimelineBridge;
class TimelineControl;

extern "C" {

// ---- Elements (BE: any element).
std::int32_t BEGetType(BaseElement* element);  // 0 photo, 1 text
double BEGetBeginTime(BaseElement* element);
double BEGetEndTime(BaseElement* element);
double BEGetLength(BaseElement* element);  // end - begin
void BESetBeginTime(BaseElement* element, double seconds);  // PFN_ELEMENT_CHANGED
void BESetEndTime(BaseElement* element, double seconds);    // PFN_ELEMENT_CHANGED
std::int32_t BEGetState(BaseElement* element);              // bit 0: selected on the storyline

// ---- Photos (IE).
const char16_t* IEGetFileName(BaseElement* photo);
void IESetFileName(BaseElement* photo, const char16_t* path);  // null = ""; silent
// The transitions into and out of the photo, or null; valid until that transition is removed or
// its photo deleted.
const TransParam* IEGetHeadTrans(BaseElement* photo);
const TransParam* IEGetTailTrans(BaseElement* photo);
const char16_t* IEGetTitle(BaseElement* photo);
void IESetTitle(BaseElement* photo, const char16_t* text);              // silent
void IESetTitleTextItem(BaseElement* photo, const TextItem* item);      // silent; null: nothing
std::int32_t IEGetTitleTextItem(BaseElement* photo, TextItem* item);    // 1
void IESetDescriptionTextItem(BaseElement* photo, const TextItem* item);  // PFN_IMAGE_CHANGED; null: nothing
std::int32_t IEGetDescriptionTextItem(BaseElement* photo, TextItem* item);  // 1
std::int32_t IEGetFilterCount(BaseElement* photo);
// 1 after copying filter index out; 0 for an index out of range or a null record.
std::int32_t IEGetFilterParam(BaseElement* photo, std::int32_t index, FilterParam* filter);
std::int32_t IEAddFilter(BaseElement* photo, const FilterParam* filter);  // PFN_IMAGE_CHANGED; 0 for null
void IEDeleteFilter(BaseElement* photo, const char16_t* name);  // the first of that exact name; silent
// Removes filter index; a negative index removes all; past the end: nothing. Silent.
void IEDeleteFilterByIndex(BaseElement* photo, std::int32_t index);
// Sets the motion effect id and the second id, each only when given. PFN_IMAGE_CHANGED.
void IESetEffect(BaseElement* photo, const char16_t* effect, const char16_t* effectEx);
const char16_t* IEGetEffect(BaseElement* photo);
const char16_t* IEGetEffectEx(BaseElement* photo);
// Captions. Changes announce PFN_INTEREST_TEXT_CHANGED; an index out of range does nothing.
std::int32_t IEGetInterestTextCount(BaseElement* photo);
std::int32_t IEGetInterestTextItem(BaseElement* photo, std::int32_t index, TextItem* item);  // 1, or 0
void IEAddInterestText(BaseElement* photo, const TextItem* item);  // null: a default caption
void IEDeleteInterestText(BaseElement* photo, std::int32_t index);
void IEModifyInterestText(BaseElement* photo, std::int32_t index, const TextItem* item);  // null: default
// Moves caption index in front of the one at before (negative: to the end) and renumbers the
// depths; 1, or 0 when an index is out of range.
std::int32_t IEMoveInterestText(BaseElement* photo, std::int32_t index, std::int32_t before);
// Sets the narration, or clears its file name and bytes for null. PFN_DUBBING_CHANGED.
void IESetDubbing(BaseElement* photo, const AudioItem* dubbing);
// 1 when the photo has a narration, copied out when item is not null; else 0.
std::int32_t IEGetDubbing(BaseElement* photo, AudioItem* item);

// ---- Text elements (TE).
const char16_t* TEGetText(BaseElement* text);
void TESetText(BaseElement* text, const char16_t* value);  // null = ""; PFN_ELEMENT_CHANGED

// ---- Style bits of TextItem::style.
std::int32_t IsBold(std::int32_t style);
std::int32_t IsItalic(std::int32_t style);
std::int32_t IsStrikeOut(std::int32_t style);
std::int32_t IsUnderline(std::int32_t style);
std::int32_t IsSmooth(std::int32_t style);
std::int32_t IsShadow(std::int32_t style);

// ---- Projects (PD). Layers and indexes are 0-based; out of range they reach no element.
std::int32_t PDGetLayerCount(ProjectData* project);
// The element after *cursor in the layer (the first one for a null *cursor or one not in the
// layer), also stored into *cursor; null at the end. cursor must not be null.
BaseElement* PDGetNextElement(ProjectData* project, std::int32_t layer, BaseElement** cursor);
// A new element of type (0 photo, 1 text) in front of before, or at the end when before is null
// or not in the layer; layers up to layer are created (at most 256 layers). A photo added at
// the end is timed 4 s after the start of the last element (0 to 6 s in an empty layer).
// PFN_ELEMENT_CHANGED for that timing, then PFN_ELEMENT_INSERTED. Null for another type.
BaseElement* PDInsertElement(ProjectData* project, std::int32_t layer, std::int32_t type, BaseElement* before);
// Destroys an element of that layer; PFN_ELEMENT_DELETED with its former handle. An element
// not in that layer is left alone.
void PDDeleteElement(ProjectData* project, std::int32_t layer, BaseElement* element);
void PDDeleteAllElements(ProjectData* project);  // all elements and layers; PFN_PROJECT_RESET
// Moves an element of the layer in front of before (at the end when before is null or not in
// the layer); transitions are not relinked. 1 and PFN_PROJECT_RESET; 0 when it is not there.
std::int32_t PDMoveElement(ProjectData* project, std::int32_t layer, BaseElement* element, BaseElement* before);
std::int32_t PDSetBackgndMusic(ProjectData* project, const char16_t* path);  // 1; PFN_BKGND_MUSIC_CHANGED
const char16_t* PDGetBackgndMusic(ProjectData* project);
const char16_t* PDGetTitle(ProjectData* project);
void PDSetTitle(ProjectData* project, const char16_t* text);  // PFN_TITLE_CHANGED (0)
double PDGetLength(ProjectData* project);  // the latest end among the layers' last elements
const ExportSettings* PDGetExportSettings(ProjectData* project);
void PDSetExportSettings(ProjectData* project, const ExportSettings* settings);  // PFN_EXPORT_SETTINGS_CHANGED
std::int32_t PDGetElementCount(ProjectData* project, std::int32_t layer);
BaseElement* PDGetElement(ProjectData* project, std::int32_t layer, std::int32_t index);
const char16_t* PDGetExportFileTitleName(ProjectData* project);
void PDSetExportFileTitleName(ProjectData* project, const char16_t* title);  // when not null; silent
const char16_t* PDGetExportPath(ProjectData* project);
// Sets the path when not null; PFN_EXPORT_SETTINGS_CHANGED in every case.
void PDSetExportPath(ProjectData* project, const char16_t* path);
void PDGetTitleData(ProjectData* project, TextItem* item);
void PDSetTitleData(ProjectData* project, const TextItem* item);  // PFN_TITLE_CHANGED (0)
void PDGetTemplateData(ProjectData* project, TemplateData* data);
// Sets the template and clears its text; PFN_TITLE_CHANGED (the project's ExportSettings*).
void PDSetTemplateData(ProjectData* project, const TemplateData* data);
void PDGetPreludeData(ProjectData* project, PreludeData* data);
// Sets the project title (PFN_TITLE_CHANGED (0)), then the prelude (PFN_TITLE_CHANGED (the
// project's ExportSettings*)).
void PDSetPreludeData(ProjectData* project, const PreludeData* data);
void PDGetEndTitleData(ProjectData* project, EndTitleData* data);
void PDSetEndTitleData(ProjectData* project, const EndTitleData* data);  // PFN_TITLE_CHANGED (0)
// Sets the transition into a photo and applies the timing rule: the photos overlap by the
// transition's duration and each lasts at least that long (later elements move). Stores
// nothing on the first photo of a layer. PFN_ELEMENT_CHANGED for each retimed element, then
// PFN_TRANSITION_CHANGED. Nothing when an argument is null.
void PDSetElementTransParam(ProjectData* project, BaseElement* photo, const TransParam* transition);
// Announces PFN_INSERT_IMAGES with the paths for the storyline; changes nothing. 0.
std::int32_t PDInsertImages(ProjectData* project, std::int32_t layer, const char16_t* const* paths, std::int32_t count,
                            std::int32_t insertMode, std::int32_t reserved);
// Music list; changes announce PFN_BKGND_MUSIC_CHANGED; an index out of range does nothing.
void PDAddBkgndMusic(ProjectData* project, const AudioItem* item);
std::int32_t PDGetBkgndMusicCount(ProjectData* project);
std::int32_t PDGetBkmusic(ProjectData* project, std::int32_t index, AudioItem* item);  // 1, or 0
void PDDeleteBkgndMusic(ProjectData* project, std::int32_t index);
void PDModifyBkgndMusic(ProjectData* project, std::int32_t index, const AudioItem* item);
std::int32_t PDMoveBkgndMusic(ProjectData* project, std::int32_t index, std::int32_t before);  // 1, or 0
double PDGetBkMusicLength(ProjectData* project);  // seconds, pauses included
// The element's index in its layer (the layer into *layer when not null); -1 when it is in no
// layer of this project.
std::int32_t PDGetElementIndex(ProjectData* project, BaseElement* element, std::int32_t* layer);

// ---- Project files (PF).
ProjectFile* PFCreate();  // null when memory runs out
void PFDestroy(ProjectFile* file);  // announces PFN_PROJECT_RESET; not from inside a notification
// Tests that path can be written, then remembers it and sets the title (PFN_TITLE_CHANGED).
// 1, or 0 when it cannot be written (path and title unchanged).
std::int32_t PFCreateNewFile(ProjectFile* file, const char16_t* path, const char16_t* title);
// Replaces the project by a new one and reads the file into it; one PFN_PROJECT_LOADED at the
// end. 1 when loaded; 0 for an empty path or an unreadable file, which leave a new, empty
// project without a remembered path. Handles obtained before are invalid afterwards.
std::int32_t PFLoad(ProjectFile* file, const char16_t* path);
// Writes the project to the remembered path, through a temporary file renamed over it. The
// size of the file written (its low 32 bits), or 0 when nothing was written (the previous file
// is then intact).
std::int32_t PFSave(ProjectFile* file);
// As PFSave to path; the path is remembered only on success.
std::int32_t PFSaveAs(ProjectFile* file, const char16_t* path);
const char16_t* PFGetFileName(ProjectFile* file);
ProjectData* PFGetProjectData(ProjectFile* file);
void PFRegistNotifyHwnd(ProjectFile* file, HWND window);    // once per window
void PFUnregistNotifyHwnd(ProjectFile* file, HWND window);

// ---- The storyline bridge (EFT). It registers with the control (common/timeline.h) and becomes
// the project file's secondary observer, fills the control with the project's clips, and from
// then on makes each follow the other. Create it after both and destroy it before both.
TimelineBridge* EFTCreate(TimelineControl* timeline, ProjectFile* file);  // null when memory runs out
void EFTDestroy(TimelineBridge* bridge);
// A new project of the photos and transitions selected on the storyline (the whole project
// without background music when nothing usable is selected), also written as a snapshot to the
// temporary folder. Freed with EFTDestroyProjectData; null without a project.
ProjectData* EFTCreateProjectDataFromSelected(TimelineBridge* bridge);
// Frees a project made by the two preview functions of this bridge; any other is left alone.
void EFTDestroyProjectData(TimelineBridge* bridge, ProjectData* project);
// A new project of the two sample pictures "TransPrev.jpg" and "TransNext.jpg" of the resource
// folder joined by the transition, also written as a snapshot. Null without a project or
// transition, or (with a log line) when a picture is missing.
ProjectData* EFTCreateProjectDataForTransPreview(TimelineBridge* bridge, const TransParam* transition);

}  // extern "C"
