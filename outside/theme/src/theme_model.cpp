/*
 * Carries out the panel's actions by reading a record from the project library, changing it and
 * writing it back. Setters fetch the whole record first, so the fields they don't touch survive
 * the write. The project is looked up from the file at each call, and the template list is the
 * only data cached. Template indices refer to that list, so ListTemplates has to run before
 * ChosenTemplate or ChooseTemplate can find anything.
 */
#include "theme_model.h"

#include <algorithm>

#include "platform/text.h"
#include "projara/projara.h"
#include "sonerra/sonerra.h"
#include "tessivo/tessivo.h"

namespace theme {
namespace {

// The template record of a project without a template.
TemplateData NoTemplate() {
  // Zeroed, so the id is empty, which ChosenTemplate reads as entry 0.
  TemplateData data{};
  const std::int32_t photo[4] = {100, 60, 300, 240};
  const std::int32_t text[4] = {40, 250, 300, 280};
  std::copy(std::begin(photo), std::end(photo), data.photo_area);
  std::copy(std::begin(text), std::end(text), data.text_area);
  data.scene_size[0] = 720;
  data.scene_size[1] = 540;
  return data;
}

}  // namespace

// Keeps the pointer without owning it: the file must outlive its use here. A null leaves the
// former file in place.
bool ThemeModel::SetProjectFile(ProjectFile* file) {
  if (file == nullptr) return false;
  file_ = file;
  return true;
}

ProjectData* ThemeModel::Project() const { return file_ ? PFGetProjectData(file_) : nullptr; }

void ThemeModel::ListTemplates() {
  // "None" takes place 0, so the library's template i stands at i + 1.
  templates_.assign(1, TemplateChoice{u"", u"None"});
  const std::int32_t count = GetTotalTemplateCount();
  for (std::int32_t index = 0; index < count; ++index) {
    TTemplateForUI info{};
    // Stops at the first template that fails instead of skipping it, which keeps that shift by one
    // true for the whole list.
    if (!GetTemplateInfo(index, &info)) break;
    templates_.push_back({std::u16string(platform::ArrayText(info.Name)), std::u16string(platform::ArrayText(info.Caption))});
  }
}

std::size_t ThemeModel::ChosenTemplate() const {
  ProjectData* project = Project();
  if (project == nullptr) return 0;
  TemplateData data{};
  PDGetTemplateData(project, &data);
  const std::u16string_view id = platform::ArrayText(data.id);
  if (id.empty()) return 0;
  for (std::size_t i = 1; i < templates_.size(); ++i) {
    if (templates_[i].id == id) return i;
  }
  return 0;
}

bool ThemeModel::ChooseTemplate(std::size_t index) {
  ProjectData* project = Project();
  if (project == nullptr || index >= templates_.size()) return false;
  // Starting from the defaults, the choice of "None" also resets the areas and the 720 x 540
  // scene.
  TemplateData data = NoTemplate();
  const std::u16string& id = templates_[index].id;
  if (!id.empty()) {
    TTemplate chosen{};
    // Read before the first write, so a failure leaves the project as it was.
    if (!GetTemplateParam(id.c_str(), &chosen)) return false;
    platform::CopyCut(id, data.id);
    std::copy(std::begin(chosen.Param.PhotoArea), std::end(chosen.Param.PhotoArea), data.photo_area);
    std::copy(std::begin(chosen.Param.TextArea), std::end(chosen.Param.TextArea), data.text_area);
    data.scene_size[0] = chosen.Param.SceneWidth;
    data.scene_size[1] = chosen.Param.SceneHeight;
  }
  PDSetTemplateData(project, &data);
  // The title records also hold the user's texts; they are fetched so that only the template id
  // changes.
  PreludeData prelude{};
  PDGetPreludeData(project, &prelude);
  platform::CopyCut(id, prelude.template_);
  PDSetPreludeData(project, &prelude);
  EndTitleData ending{};
  PDGetEndTitleData(project, &ending);
  platform::CopyCut(id, ending.template_);
  PDSetEndTitleData(project, &ending);
  return true;
}

TitleTexts ThemeModel::Texts() const {
  ProjectData* project = Project();
  if (project == nullptr) return {};
  PreludeData prelude{};
  PDGetPreludeData(project, &prelude);
  EndTitleData ending{};
  PDGetEndTitleData(project, &ending);
  // The values go by position in the order of TitleTexts. All are strings, so a swapped pair would
  // still compile.
  return {std::u16string(platform::View16(PDGetTitle(project))), std::u16string(platform::ArrayText(prelude.director.text)),
          std::u16string(platform::ArrayText(prelude.starring.text)), std::u16string(platform::ArrayText(prelude.motive.text)),
          std::u16string(platform::ArrayText(ending.starring.text))};
}

void ThemeModel::SetTitle(std::u16string_view text) {
  // The copy supplies the terminating zero, which a view need not have.
  if (ProjectData* project = Project()) PDSetTitle(project, std::u16string(text).c_str());
}

// The member pointer picks the text to replace, so three setters share one read and write. Only
// the characters change; the rest of the TextItem stays.
void ThemeModel::SetPreludeText(TextItem PreludeData::*item, std::u16string_view text) {
  ProjectData* project = Project();
  if (project == nullptr) return;
  PreludeData prelude{};
  PDGetPreludeData(project, &prelude);
  platform::CopyCut(text, (prelude.*item).text);
  PDSetPreludeData(project, &prelude);
}

void ThemeModel::SetDirector(std::u16string_view text) { SetPreludeText(&PreludeData::director, text); }
void ThemeModel::SetStarring(std::u16string_view text) { SetPreludeText(&PreludeData::starring, text); }
void ThemeModel::SetMotive(std::u16string_view text) { SetPreludeText(&PreludeData::motive, text); }

void ThemeModel::SetEndStarring(std::u16string_view text) {
  ProjectData* project = Project();
  if (project == nullptr) return;
  EndTitleData ending{};
  PDGetEndTitleData(project, &ending);
  platform::CopyCut(text, ending.starring.text);
  PDSetEndTitleData(project, &ending);
}

std::vector<MusicRow> ThemeModel::Music() const {
  std::vector<MusicRow> rows;
  ProjectData* project = Project();
  const std::int32_t count = PDGetBkgndMusicCount(project);
  for (std::int32_t index = 0; index < count; ++index) {
    AudioItem item{};
    if (PDGetBkmusic(project, index, &item) == 0) continue;
    MusicRow row;
    row.path = std::u16string(platform::ArrayText(item.filename));
    // A negative length means unset; the file is then asked, in milliseconds: 215000 gives 215.0
    // seconds.
    row.seconds = item.length >= 0 ? item.length : GetAudioLength(row.path.c_str()) * 0.001;
    row.volume = item.volume;
    rows.push_back(std::move(row));
  }
  return rows;
}

double ThemeModel::MusicSeconds() const { return PDGetBkMusicLength(Project()); }

AddMusicResult ThemeModel::AddMusic(std::u16string_view path) {
  ProjectData* project = Project();
  if (project == nullptr) return AddMusicResult::NoProject;
  AudioItem item{};
  // A path as long as the array leaves no room for the terminating zero. It is refused and not
  // cut, because a cut path would name another file.
  if (path.empty() || path.size() >= std::size(item.filename)) return AddMusicResult::NotSound;
  const std::u16string file(path);
  if (GetAudioLength(file.c_str()) <= 0) return AddMusicResult::NotSound;
  platform::CopyCut(file, item.filename);
  item.begin_time = -1.0;
  // The unset mark that makes Music() ask the file for its length.
  item.length = -1.0;
  item.volume = 100;
  PDAddBkgndMusic(project, &item);
  return AddMusicResult::Added;
}

bool ThemeModel::RemoveMusic(std::int32_t index) {
  ProjectData* project = Project();
  if (index < 0 || index >= PDGetBkgndMusicCount(project)) return false;
  PDDeleteBkgndMusic(project, index);
  return true;
}

// Of four items, moving 1 up puts it in front of 0. Moving 1 down puts it in front of 3, since in
// front of its neighbour 2 is where it already stands. Moving 2 down gives -1, the end.
bool ThemeModel::MoveMusic(std::int32_t index, int delta) {
  ProjectData* project = Project();
  const std::int32_t count = PDGetBkgndMusicCount(project);
  const std::int32_t target = index + delta;
  if (index < 0 || index >= count || target < 0 || target >= count || delta == 0) return false;
  // The item goes in front of the one at before; past the last, to the end (-1).
  const std::int32_t before = delta < 0 ? target : (target + 1 < count ? target + 1 : -1);
  return PDMoveBkgndMusic(project, index, before) == 1;
}

bool ThemeModel::SetVolume(std::int32_t index, std::int32_t volume) {
  ProjectData* project = Project();
  AudioItem item{};
  if (PDGetBkmusic(project, index, &item) == 0) return false;
  // Out of range values are pulled in, not refused: 130 becomes 100.
  item.volume = std::clamp(volume, 0, 100);
  PDModifyBkgndMusic(project, index, &item);
  return true;
}

}  // namespace theme
