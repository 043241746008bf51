/*
 * Carries out the main window's commands by changing the project and then bringing the buttons,
 * file name, panels and previews into line with it. New and OpenProject go through SaveIfChanged
 * before they load anything, and untitled_ sends Save on to SaveAs. Folder listings wait until the
 * browse viewer exists; its records then supply the paths that InsertPaths puts into the project.
 * Transitions are either written element by element through SetTransitions or left to the
 * storyline for the selected clips.
 */
#include "commands.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "tessivo/tessivo.h"
#include "unregistered.h"

namespace tvr {
namespace {

constexpr std::array<std::string_view, 9> kPictureExtensions = {"bmp", "dib", "jpg", "jpeg", "jpe",
                                                                "jfif", "tif", "tiff", "png"};

// Only the text after the last dot counts, so "trip.old.PNG" passes as "png", while "notes" and a
// name ending in a dot fail.
bool IsPictureName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  // Lowers A to Z only, independent of the locale, which is enough because the listed extensions
  // are plain ASCII.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return std::find(kPictureExtensions.begin(), kPictureExtensions.end(), extension) != kPictureExtensions.end();
}

std::u16string FileNamePart(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::vector<tagPhoto> ListPictures(const std::filesystem::path& folder) {
  std::vector<tagPhoto> photos;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return photos;
  // The error_code form of increment reports a failed read instead of throwing, so pictures found
  // before the failure are still returned.
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    std::error_code statError;
    // is_regular_file follows links: a link to a picture counts, a folder named like one does not.
    if (!IsPictureName(name) || !it->is_regular_file(statError)) continue;
    tagPhoto photo;
    // The index counts accepted pictures, not directory entries, so skipped files leave no gaps.
    photo.index = static_cast<std::int32_t>(photos.size());
    photo.path = platform::ToUtf16(it->path().string());
    photo.caption = platform::ToUtf16(name);
    photos.push_back(std::move(photo));
  }
  return photos;
}

std::u16string UiText(const char16_t* id) { return MLGetTextOrId(id); }

// Fills each "%s" from left to right. A placeholder without an argument vanishes and surplus
// arguments are ignored: "%s of %s" with only "3" gives "3 of ". Any other "%" is copied as it
// stands.
std::u16string UiTextWith(const char16_t* id, std::initializer_list<std::u16string_view> arguments) {
  const std::u16string text = UiText(id);
  std::u16string filled;
  const std::u16string_view* next = arguments.begin();
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == u'%' && at + 1 < text.size() && text[at + 1] == u's') {
      if (next != arguments.end()) filled += *next++;
      ++at;
    } else {
      filled += text[at];
    }
  }
  return filled;
}

CommandPresenter::CommandPresenter(ProjectFile* file, HWND window, MainWindowState& state,
                                   NotificationPresenter& notifications, CommandServices services, EffectCatalog catalog,
                                   std::function<std::int32_t(std::int32_t)> randomBelow)
    : file_(file),
      window_(window),
      state_(state),
      notifications_(notifications),
      services_(services),
      catalog_(std::move(catalog)),
      random_below_(std::move(randomBelow)) {}

// True means the caller may replace or close the project: nothing had changed, the user declined
// to save, or the save went through. Cancel falls to the default case, and a failed save also
// keeps the current project.
bool CommandPresenter::SaveIfChanged() {
  if (!notifications_.HasUnsavedChanges()) return true;
  switch (services_.boxes.Show(UiText(u"FUI_PROJECTCHANGE"), UiText(u"FUI_DLGCOMFIRM"), BoxIcon::Question,
                               BoxButtons::YesNoCancel)) {
    case BoxAnswer::Yes:
      return Save();
    case BoxAnswer::No:
      return true;
    default:
      return false;
  }
}

// Takes the result of PFSave or PFSaveAs, where 0 means failure, and shows the error here so that
// callers only need to pass false on.
bool CommandPresenter::CheckSaved(std::int32_t written) {
  if (written != 0) return true;
  services_.boxes.Show(UiText(u"FUI_SAVEPROJECTERROR"), UiText(u"FUI_DLGERROR"), BoxIcon::Error, BoxButtons::Ok);
  return false;
}

bool CommandPresenter::New() {
  const Unregistered unregistered(file_, window_);
  if (!SaveIfChanged()) return false;
  PFLoad(file_, u"");
  state_.file_name = UiText(u"FUI_UNTITLEFILE");
  // Makes the next Save ask for a file name through SaveAs.
  untitled_ = true;
  services_.panels.ThemeLoadProject(true);
  ShowBrowsePage();
  // DelAPix, RandomAll and the publish buttons come back on in InsertPaths once photos are added.
  for (Control control : {Control::DelAPix, Control::AppSel, Control::AppAll, Control::RandomAll, Control::EftPub,
                          Control::EftPlay, Control::PreviewPlay})
    state_[control].enabled = false;
  for (Control control : kPublishButtons) state_[control].enabled = false;
  services_.previews.StopEffectPreview();
  services_.previews.StopPublishPreview();
  state_.totals = u"Total: 0 photo/00:00:00  Bkgnd Music: 00:00:00";
  services_.panels.EditClear();
  return true;
}

bool CommandPresenter::Open() {
  const auto path = services_.dialogs.OpenFile(UiText(u"FUI_PROJECTFILTER"));
  if (!path) return false;
  const bool opened = OpenProject(*path);
  // OpenProject stops the previews only on its way to success; stopping them here ends them also
  // when the user cancels at the save question.
  services_.previews.StopEffectPreview();
  services_.previews.StopPublishPreview();
  return opened;
}

// The save question comes first because PFLoad works on the same file_ that holds the unsaved
// changes. If the load returns 0, New sets up an untitled project, and the answer is still false.
bool CommandPresenter::OpenProject(const std::u16string& path) {
  if (!SaveIfChanged()) return false;
  if (PFLoad(file_, path.c_str()) == 0) {
    services_.boxes.Show(UiText(u"FUI_OPENPROJECTERROR"), UiText(u"FUI_DLGERROR"), BoxIcon::Error, BoxButtons::Ok);
    state_.file_name = u"Untitle";
    New();
    return false;
  }
  untitled_ = false;
  services_.panels.ThemeLoadProject(false);
  ShowBrowsePage();
  state_[Control::EftPlay].enabled = false;
  state_[Control::PreviewPlay].enabled = false;
  services_.previews.StopEffectPreview();
  services_.previews.StopPublishPreview();
  notifications_.UpdateTotals();
  services_.panels.EditClear();
  // The title shows only the part after the last slash: "/home/a/trip.tvp" becomes "trip.tvp".
  state_.file_name = FileNamePart(platform::View16(PFGetFileName(file_)));
  return true;
}

bool CommandPresenter::Save() {
  if (untitled_) return SaveAs();
  if (!CheckSaved(PFSave(file_))) return false;
  state_.file_name = FileNamePart(platform::View16(PFGetFileName(file_)));
  untitled_ = false;
  return true;
}

// A cancelled dialog ends the test before PFSaveAs is called. The name and untitled_ change only
// after a successful write, so a failed first save leaves the project untitled.
bool CommandPresenter::SaveAs() {
  const auto path = services_.dialogs.SaveFile(UiText(u"FUI_PROJECTFILTER"), u"tvp");
  if (!path || !CheckSaved(PFSaveAs(file_, path->c_str()))) return false;
  state_.file_name = FileNamePart(*path);
  untitled_ = false;
  return true;
}

bool CommandPresenter::Close() { return SaveIfChanged(); }

void CommandPresenter::ShowBrowsePage() {
  // Needs both the old and the new page, so it must run before state_.page is overwritten.
  notifications_.ShowStorylineButtons(state_.page, kPageBrowse);
  state_.page = kPageBrowse;
}

// Selections made before this call were ignored by OnFolderSelected, so the folder selected by now
// is passed in and listed here.
void CommandPresenter::OnBrowseViewerCreated(const std::u16string& selectedFolder) {
  browse_ready_ = true;
  listed_folder_ = selectedFolder;
  ListFolder(selectedFolder);
}

// Selecting the folder already listed does nothing, which keeps the viewer's contents and
// selection. An empty name clears the viewer and turns AddAPix off.
void CommandPresenter::OnFolderSelected(const std::u16string& folder) {
  if (!browse_ready_ || folder == listed_folder_) return;
  listed_folder_ = folder;
  if (folder.empty()) {
    services_.browser.Clear();
    state_[Control::AddAPix].enabled = false;
    return;
  }
  ListFolder(folder);
}

void CommandPresenter::ListFolder(const std::u16string& folder) {
  std::vector<tagPhoto> photos = folder.empty() ? std::vector<tagPhoto>{} : ListPictures(platform::ToUtf8(folder));
  // Must be read before the list is moved into the viewer.
  const bool any = !photos.empty();
  services_.browser.Clear();
  services_.browser.AddPhotos(std::move(photos));
  state_[Control::AddAPix].enabled = any;
  services_.browser.SortByName();
}

void CommandPresenter::OnBrowseSelectionChanged() {
  state_[Control::AddPix].enabled = !services_.browser.Selected().empty();
}

// The array holds pointers into the photo records' own strings, so those records must stay alive
// and unchanged until PDInsertImages returns.
void CommandPresenter::InsertPaths(const std::vector<const tagPhoto*>& photos) {
  std::vector<const char16_t*> paths;
  paths.reserve(photos.size());
  for (const tagPhoto* photo : photos) paths.push_back(photo->path.c_str());
  ProjectData* project = PFGetProjectData(file_);
  PDInsertImages(project, 0, paths.data(), static_cast<std::int32_t>(paths.size()), 7, 0);
  notifications_.UpdateTotals();
  // Counted after the insertion, so the buttons follow what the project really holds rather than
  // how many paths were offered.
  const bool any = notifications_.PhotoCount() >= 1;
  state_[Control::DelAPix].enabled = any;
  state_[Control::RandomAll].enabled = any;
  for (Control control : kPublishButtons) state_[control].enabled = true;
}

void CommandPresenter::Add() { InsertPaths(services_.browser.Selected()); }
void CommandPresenter::AddAll() { InsertPaths(services_.browser.All()); }

void CommandPresenter::Remove() {
  services_.storyline.Command(TLC_DELETE_SELECTED, 0, 0);
  notifications_.UpdateTotals();
}

// Only Yes deletes; the totals are refreshed whatever the answer.
void CommandPresenter::RemoveAll() {
  if (services_.boxes.Show(UiText(u"FUI_DLGDELALLPIX"), UiText(u"FUI_DLGCOMFIRM"), BoxIcon::Question,
                           BoxButtons::YesNo) == BoxAnswer::Yes) {
    services_.storyline.Command(TLC_DELETE_ALL, 0, 0);
    for (Control control : {Control::DelPix, Control::AppSel, Control::EftPub}) state_[control].enabled = false;
    services_.panels.EditClear();
  }
  notifications_.UpdateTotals();
}

void CommandPresenter::OnEffectSelectionChanged() {
  notifications_.ApplySelectedRule();
  notifications_.ApplyAllRule();
}

// Starts at index 1, so the first element gets no transition: four elements receive three. Each
// one begins from a zeroed record with duration 2.0, which choose completes; when choose returns
// false, that element keeps the transition it had. The storyline is redrawn once, after the whole
// pass.
void CommandPresenter::SetTransitions(const std::function<bool(TransParam&)>& choose) {
  ProjectData* project = PFGetProjectData(file_);
  const std::int32_t count = PDGetElementCount(project, 0);
  for (std::int32_t index = 1; index < count; ++index) {
    TransParam transition{};
    transition.duration = 2.0;
    if (choose(transition)) PDSetElementTransParam(project, PDGetElement(project, 0, index), &transition);
  }
  services_.storyline.Redraw();
}

void CommandPresenter::ApplyToAll() {
  const tagPhoto* effect = services_.previews.SelectedEffect();
  if (effect == nullptr) return;
  const std::u16string name = effect->name;
  SetTransitions([&](TransParam& transition) {
    platform::CopyCut(name, transition.strTransID);
    return true;
  });
}

// Draws afresh for each element, so an effect may repeat. The count is tested before random_below_
// is called, so that function never gets an empty range.
void CommandPresenter::RandomizeAll() {
  SetTransitions([&](TransParam& transition) {
    const std::int32_t count = catalog_.count();
    TranEffectDataForUI effect{};
    if (count <= 0 || !catalog_.get(random_below_(count), &effect)) return false;
    platform::CopyCut(platform::ArrayText(effect.Name), transition.strTransID);
    return true;
  });
}

void CommandPresenter::ApplyToSelected() {
  const tagPhoto* effect = services_.previews.SelectedEffect();
  if (effect == nullptr) return;
  // Passes the address of the effect record's own name, so the record must last through the call.
  services_.storyline.Command(TLC_APPLY_EFFECT_SELECTED, 2000, reinterpret_cast<std::intptr_t>(effect->name.c_str()));
}

}  // namespace tvr
