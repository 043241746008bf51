// The flat functions of projects (PD).

#include "flat_border.h"
#include "platform/text.h"
#include "project_data.h"
#include "projara/projara.h"

using projara::AdjustTimes;
using projara::Announce;
using projara::ArrayText;
using projara::AudioValue;
using projara::CopyCut;
using projara::Guard;
using projara::GuardVoid;
using projara::TextValue;

extern "C" {

// This and the other one-line getters run outside Guard; a null project gives a neutral value
// here, so 0 can also mean that there was no project.
std::int32_t PDGetLayerCount(ProjectData* project) { return project ? project->LayerCount() : 0; }

// The cursor is both input and output: NextElement starts from *cursor and its result is stored
// there before it is returned, so a caller walks a layer by passing the same variable again. It
// must therefore hold a defined value before the first call.
BaseElement* PDGetNextElement(ProjectData* project, std::int32_t layer, BaseElement** cursor) {
  return Guard(u"PDGetNextElement", static_cast<BaseElement*>(nullptr), [&]() -> BaseElement* {
    if (!project || !cursor) return nullptr;
    *cursor = project->NextElement(layer, *cursor);
    return *cursor;
  });
}

// Only the project is checked here. The layer, type and before go on to InsertElement as they
// came.
BaseElement* PDInsertElement(ProjectData* project, std::int32_t layer, std::int32_t type, BaseElement* before) {
  return Guard(u"PDInsertElement", static_cast<BaseElement*>(nullptr),
               [&] { return project ? project->InsertElement(layer, type, before) : nullptr; });
}

void PDDeleteElement(ProjectData* project, std::int32_t layer, BaseElement* element) {
  GuardVoid(u"PDDeleteElement", [&] {
    if (project) project->DeleteElement(layer, element);
  });
}

void PDDeleteAllElements(ProjectData* project) {
  GuardVoid(u"PDDeleteAllElements", [&] {
    if (project) project->DeleteAllElements();
  });
}

std::int32_t PDMoveElement(ProjectData* project, std::int32_t layer, BaseElement* element, BaseElement* before) {
  // && binds tighter than ?:, so a null project and a move that MoveElement turns down both give
  // 0.
  return Guard(u"PDMoveElement", 0, [&] { return project && project->MoveElement(layer, element, before) ? 1 : 0; });
}

std::int32_t PDSetBackgndMusic(ProjectData* project, const char16_t* path) {
  return Guard(u"PDSetBackgndMusic", 0, [&] {
    if (!project) return 0;
    project->SetBackgroundMusic(platform::View16(path));
    // The 1 says that there was a project to set the path on; it tells nothing about the music
    // file itself.
    return 1;
  });
}

// The text belongs to the string behind c_str(), so the caller must not free it and should copy it
// before the project changes or is destroyed. A null project gives an empty literal, so the result
// is never null.
const char16_t* PDGetBackgndMusic(ProjectData* project) { return project ? project->BackgroundMusic().c_str() : u""; }

const char16_t* PDGetTitle(ProjectData* project) { return project ? project->TitleItem().text.c_str() : u""; }

void PDSetTitle(ProjectData* project, const char16_t* text) {
  GuardVoid(u"PDSetTitle", [&] {
    if (project) project->SetTitleText(platform::View16(text));
  });
}

double PDGetLength(ProjectData* project) { return project ? project->Length() : 0.0; }

// This is the address of the settings object itself, not a copy. It is const for the caller;
// changes go through PDSetExportSettings.
const ExportSettings* PDGetExportSettings(ProjectData* project) { return project ? &project->Settings() : nullptr; }

void PDSetExportSettings(ProjectData* project, const ExportSettings* settings) {
  GuardVoid(u"PDSetExportSettings", [&] {
    if (project && settings) project->SetExportSettings(*settings);
  });
}

std::int32_t PDGetElementCount(ProjectData* project, std::int32_t layer) {
  // A result of 0 does not tell an empty layer from a null project.
  return Guard(u"PDGetElementCount", 0, [&] { return project ? project->ElementCount(layer) : 0; });
}

BaseElement* PDGetElement(ProjectData* project, std::int32_t layer, std::int32_t index) {
  return Guard(u"PDGetElement", static_cast<BaseElement*>(nullptr),
               [&] { return project ? project->ElementAt(layer, index) : nullptr; });
}

const char16_t* PDGetExportFileTitleName(ProjectData* project) { return project ? project->ExportFileTitle().c_str() : u""; }

void PDSetExportFileTitleName(ProjectData* project, const char16_t* title) {
  GuardVoid(u"PDSetExportFileTitleName", [&] {
    // A null title is ignored and the old one stays, unlike in PDSetExportPath, where null is
    // passed on.
    if (project && title) project->SetExportFileTitle(platform::View16(title));
  });
}

const char16_t* PDGetExportPath(ProjectData* project) { return project ? project->ExportPath().c_str() : u""; }

void PDSetExportPath(ProjectData* project, const char16_t* path) {
  GuardVoid(u"PDSetExportPath", [&] {
    if (!project) return;
    // SetExportPath takes a pointer to a string, so the text needs a named local that lives until
    // the call returns. A null path arrives there as a null pointer and an empty path as a pointer
    // to an empty string, which keeps the two cases apart.
    const std::u16string value(platform::View16(path));
    project->SetExportPath(path ? &value : nullptr);
  });
}

void PDGetTitleData(ProjectData* project, TextItem* item) {
  // With a null project the caller's record is left as it was, so it should be initialized
  // beforehand.
  if (project && item) project->TitleItem().CopyOut(*item);
}

void PDSetTitleData(ProjectData* project, const TextItem* item) {
  GuardVoid(u"PDSetTitleData", [&] {
    if (project && item) project->SetTitleItem(TextValue::FromRecord(*item));
  });
}

void PDGetTemplateData(ProjectData* project, TemplateData* data) {
  if (!project || !data) return;
  const projara::TemplateValue& theme = project->Template();
  CopyCut(theme.id, data->id);
  // The length copied is that of the source, so each array in TemplateData must have room for the
  // whole matching array of TemplateValue. PDSetTemplateData copies the other way by the record's
  // length; the two lengths must stay equal if either type changes.
  std::copy(theme.photoArea.begin(), theme.photoArea.end(), data->photo_area);
  std::copy(theme.textArea.begin(), theme.textArea.end(), data->text_area);
  std::copy(theme.sceneSize.begin(), theme.sceneSize.end(), data->scene_size);
}

void PDSetTemplateData(ProjectData* project, const TemplateData* data) {
  GuardVoid(u"PDSetTemplateData", [&] {
    if (!project || !data) return;
    // The new template is filled in completely before it is moved into the project, so SetTemplate
    // receives all four fields in one call.
    projara::TemplateValue theme;
    theme.id = ArrayText(data->id);
    std::copy(std::begin(data->photo_area), std::end(data->photo_area), theme.photoArea.begin());
    std::copy(std::begin(data->text_area), std::end(data->text_area), theme.textArea.begin());
    std::copy(std::begin(data->scene_size), std::end(data->scene_size), theme.sceneSize.begin());
    project->SetTemplate(std::move(theme));
  });
}

void PDGetPreludeData(ProjectData* project, PreludeData* data) {
  if (!project || !data) return;
  const projara::PreludeValue& prelude = project->Prelude();
  CopyCut(prelude.templateId, data->template_);
  // The title is not part of PreludeValue: it comes from the project's title item, the same one
  // PDGetTitleData reads.
  project->TitleItem().CopyOut(data->title);
  prelude.director.CopyOut(data->director);
  prelude.starring.CopyOut(data->starring);
  prelude.motive.CopyOut(data->motive);
}

void PDSetPreludeData(ProjectData* project, const PreludeData* data) {
  GuardVoid(u"PDSetPreludeData", [&] {
    if (!project || !data) return;
    // Title and prelude go in through a single call because the record holds both while the
    // project keeps them apart. The braced values are matched by position: template, director,
    // starring, motive. Swapping two of the texts could still compile and would mix up the
    // credits.
    project->SetTitleAndPrelude(TextValue::FromRecord(data->title),
                                {std::u16string(ArrayText(data->template_)), TextValue::FromRecord(data->director),
                                 TextValue::FromRecord(data->starring), TextValue::FromRecord(data->motive)});
  });
}

void PDGetEndTitleData(ProjectData* project, EndTitleData* data) {
  if (!project || !data) return;
  CopyCut(project->EndTitle().templateId, data->template_);
  project->EndTitle().starring.CopyOut(data->starring);
}

void PDSetEndTitleData(ProjectData* project, const EndTitleData* data) {
  GuardVoid(u"PDSetEndTitleData", [&] {
    if (project && data) project->SetEndTitle({std::u16string(ArrayText(data->template_)), TextValue::FromRecord(data->starring)});
  });
}

void PDSetElementTransParam(ProjectData* project, BaseElement* photo, const TransParam* transition) {
  GuardVoid(u"PDSetElementTransParam", [&] {
    // Both options are fixed to Yes here, so a caller of the flat function has no way to apply a
    // transition without the announcement or the time adjustment.
    if (project && photo && transition) project->ApplyTransition(photo, transition, Announce::Yes, AdjustTimes::Yes);
  });
}

// The layer and the last parameter are ignored; the paths, count and insert mode go on unchecked.
std::int32_t PDInsertImages(ProjectData* project, std::int32_t /*layer*/, const char16_t* const* paths, std::int32_t count,
                            std::int32_t insertMode, std::int32_t /*reserved*/) {
  GuardVoid(u"PDInsertImages", [&] {
    if (project) project->InsertImages(paths, count, insertMode);
  });
  // The result is 0 whatever happened, so it cannot be used as a count or a success flag.
  return 0;
}

void PDAddBkgndMusic(ProjectData* project, const AudioItem* item) {
  GuardVoid(u"PDAddBkgndMusic", [&] {
    if (project && item) project->AddMusic(AudioValue::FromRecord(*item));
  });
}

std::int32_t PDGetBkgndMusicCount(ProjectData* project) {
  return project ? static_cast<std::int32_t>(project->Music().size()) : 0;
}

std::int32_t PDGetBkmusic(ProjectData* project, std::int32_t index, AudioItem* item) {
  // All checks come before the copy, so the record is untouched when 0 is returned. With three
  // items, index 2 is filled in and index 3 gives 0. The negative test comes before the cast to an
  // unsigned type.
  if (!project || !item || index < 0 || static_cast<std::size_t>(index) >= project->Music().size()) return 0;
  project->Music()[static_cast<std::size_t>(index)].CopyOut(*item);
  return 1;
}

void PDDeleteBkgndMusic(ProjectData* project, std::int32_t index) {
  GuardVoid(u"PDDeleteBkgndMusic", [&] {
    // Unlike in PDGetBkmusic, the index is not checked here but handed to DeleteMusic as it is;
    // PDModifyBkgndMusic does the same with ModifyMusic.
    if (project) project->DeleteMusic(index);
  });
}

void PDModifyBkgndMusic(ProjectData* project, std::int32_t index, const AudioItem* item) {
  GuardVoid(u"PDModifyBkgndMusic", [&] {
    if (project && item) project->ModifyMusic(index, AudioValue::FromRecord(*item));
  });
}

std::int32_t PDMoveBkgndMusic(ProjectData* project, std::int32_t index, std::int32_t before) {
  return Guard(u"PDMoveBkgndMusic", 0, [&] { return project && project->MoveMusic(index, before) ? 1 : 0; });
}

double PDGetBkMusicLength(ProjectData* project) {
  return Guard(u"PDGetBkMusicLength", 0.0, [&] { return project ? project->MusicLength() : 0.0; });
}

std::int32_t PDGetElementIndex(ProjectData* project, BaseElement* element, std::int32_t* layer) {
  // A null project gives -1 rather than 0, since 0 is a valid index; *layer is not written in that
  // case.
  return project ? project->IndexOf(element, layer) : -1;
}

}  // extern "C"
