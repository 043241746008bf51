/*
 * Turns project notifications and page clicks into changes of the MainWindowState it shares with
 * the window. A notification runs the button rules its change can affect; these ask the project
 * for its photo count, the previews for the selected effect and the storyline for what it allows,
 * then set the enabled flags. Page changes also swap the storyline button rows. The functions at
 * the end stand apart from the presenter and answer the storyline's effect queries from a catalog.
 */
#include "notifications.h"

#include <cmath>

#include "common/photo_record.h"
#include "platform/format.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "tessivo/tessivo.h"

namespace tvr {
namespace {

struct Clock {
  std::int64_t hours, minutes, seconds;
};

// Rounds before splitting, so 59.5 s becomes 60 and shows as 00:01:00. Negative, infinite and NaN
// lengths count as 0. Hours are not wrapped into days: 90061 s gives 25, 1 and 1.
Clock ToClock(double seconds) {
  const double rounded = platform::RoundHalfEven(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
  // The cap keeps the cast inside the 64-bit range; converting a double beyond it is undefined.
  const auto whole = rounded > 1e15 ? static_cast<std::int64_t>(1e15) : static_cast<std::int64_t>(rounded);
  return {whole / 3600, whole % 3600 / 60, whole % 60};
}

// A notification can pack two 16-bit values into its data: 0x00010003 splits into a low word of 3
// and a high word of 1.
std::int32_t LowWord(LPARAM value) { return static_cast<std::int32_t>(value & 0xFFFF); }
std::int32_t HighWord(LPARAM value) { return static_cast<std::int32_t>((value >> 16) & 0xFFFF); }

}  // namespace

std::u16string TotalsText(std::int32_t photoCount, double projectSeconds, double musicSeconds) {
  const Clock show = ToClock(projectSeconds);
  const Clock music = ToClock(musicSeconds);
  const char16_t* photoFormat =
      photoCount == 0 || photoCount == 1 ? u"Total: %d photo/%2.2lld:%2.2lld:%2.2lld" : u"Total: %d photos/%2.2lld:%2.2lld:%2.2lld";
  return platform::Format16(256, photoFormat, photoCount, static_cast<long long>(show.hours),
                            static_cast<long long>(show.minutes), static_cast<long long>(show.seconds)) +
         platform::Format16(256, u"  Bkgnd Music: %2.2lld:%2.2lld:%2.2lld", static_cast<long long>(music.hours),
                            static_cast<long long>(music.minutes), static_cast<long long>(music.seconds));
}

NotificationPresenter::NotificationPresenter(ProjectFile* file, MainWindowState& state, NotificationServices services)
    : file_(file), state_(state), services_(services) {}

std::int32_t NotificationPresenter::PhotoCount() const { return PDGetElementCount(PFGetProjectData(file_), 0); }

void NotificationPresenter::UpdateTotals() {
  ProjectData* project = PFGetProjectData(file_);
  state_.totals = TotalsText(PhotoCount(), PDGetLength(project), PDGetBkMusicLength(project));
}

// The trailing star is itself the modified flag, with no separate field behind it. Testing for it
// first keeps repeated changes from adding a second star, and code that replaces file_name also
// decides whether the project counts as modified.
void NotificationPresenter::MarkModified() {
  if (!HasUnsavedChanges()) state_.file_name += u'*';
}

bool NotificationPresenter::HasUnsavedChanges() const {
  // back() is undefined on an empty string, so emptiness is tested first.
  return !state_.file_name.empty() && state_.file_name.back() == u'*';
}

// DelPix is left out because it follows the selection, not the number of photos.
void NotificationPresenter::ApplyProjectButtons() {
  const bool any = PhotoCount() >= 1;
  SetEnabled(Control::DelAPix, any);
  SetEnabled(Control::RandomAll, any);
  for (Control button : kPublishButtons) SetEnabled(button, any);
}

void NotificationPresenter::ApplyAllRule() { SetEnabled(Control::AppAll, EffectSelected() && PhotoCount() >= 1); }

void NotificationPresenter::ApplySelectedRule() {
  SetEnabled(Control::AppSel, EffectSelected() && StorylineSays(TLC_QUERY_CAN_APPLY));
}

void NotificationPresenter::EffectPreviewRule() { SetEnabled(Control::EftPub, StorylineSays(TLC_QUERY_CAN_PREVIEW)); }

void NotificationPresenter::OnProjectNotify(WPARAM code, LPARAM data) {
  switch (static_cast<int>(code)) {
    case PFN_PROJECT_RESET:
      MarkModified();
      UpdateTotals();
      ApplyProjectButtons();
      ApplyAllRule();
      ApplySelectedRule();
      EffectPreviewRule();
      break;
    case PFN_PROJECT_LOADED:
      // Loading is not an edit, so the name gets no star here.
      ApplySelectedRule();
      SetEnabled(Control::EftPub, false);
      ApplyProjectButtons();
      break;
    case PFN_ELEMENT_INSERTED:
    case PFN_CLIPS_ADDED:
      MarkModified();
      // An insertion means there is something on the storyline, so these buttons go on without a
      // count.
      SetEnabled(Control::DelAPix, true);
      SetEnabled(Control::RandomAll, true);
      UpdateTotals();
      for (Control button : kPublishButtons) SetEnabled(button, true);
      if (EffectSelected()) SetEnabled(Control::AppAll, true);
      EffectPreviewRule();
      break;
    case PFN_ELEMENT_DELETED:
      MarkModified();
      // The selection is taken to be gone with the deleted element, so DelPix, AppSel and EftPub
      // go off without asking the storyline. The other rules count again, as the last photo may
      // have been deleted.
      SetEnabled(Control::DelPix, false);
      UpdateTotals();
      ApplyProjectButtons();
      ApplyAllRule();
      SetEnabled(Control::AppSel, false);
      SetEnabled(Control::EftPub, false);
      break;
    case PFN_EXPORT_SETTINGS_CHANGED:
      MarkModified();
      if (const ExportSettings* settings = PDGetExportSettings(PFGetProjectData(file_)))
        state_.effect_preview_background = settings->background_color;
      break;
    case PFN_SELECTION_CHANGED:
      // The low word decides DelPix and the high word EftPub; a nonzero value enables.
      SetEnabled(Control::DelPix, LowWord(data) != 0);
      SetEnabled(Control::EftPub, HighWord(data) != 0);
      ApplySelectedRule();
      break;
    case PFN_ELEMENT_CHANGED:
    case PFN_DUBBING_CHANGED:
      // A clip made longer (a narration longer than its photo lengthens it) changes the show's
      // length: the totals follow at once, not at the next change.
      MarkModified();
      UpdateTotals();
      break;
    case PFN_IMAGE_CHANGED:
      // The storyline draws photos as edited.
      MarkModified();
      services_.storyline.Redraw();
      break;
    case PFN_TRANSITION_CHANGED:
    case PFN_TITLE_CHANGED:
    case PFN_INTEREST_TEXT_CHANGED:
      MarkModified();
      break;
    case PFN_CLIP_DOUBLECLK:
      OnClipDoubleClick(data);
      break;
    case PFN_CLIP_CLICK:
      if (state_.page == kPageEdit) services_.panels.EditSetElement(reinterpret_cast<BaseElement*>(data));
      break;
    case PFN_CLIPS_LOAD_PROGRESS:
      // Progress of 40 shows 40; 100 or more hides the display and sets the number back to 0.
      state_.percent_shown = data < 100;
      state_.percent = data < 100 ? LowWord(data) : 0;
      break;
    case PFN_OVER_CLIP_COUNT:
      services_.boxes.Show(u"Up to a total of 200 photos !", u"Information", BoxIcon::Information, BoxButtons::Ok);
      break;
    case PFN_ELEMENT_REMOVING:
      services_.panels.EditDeleteElement(reinterpret_cast<BaseElement*>(data));
      break;
    case PFN_BKGND_MUSIC_CHANGED:
      UpdateTotals();
      MarkModified();
      break;
    default:
      break;
  }
}

// A nonzero data is the element's pointer and opens the Edit page; 0 opens the Effect page. Both
// paths set the page directly instead of through SwitchPage, so they deactivate the Theme panel
// and swap the button rows themselves.
void NotificationPresenter::OnClipDoubleClick(LPARAM data) {
  if (data != 0) {
    ShowStorylineButtons(state_.page, kPageEdit);
    state_.page = kPageEdit;
    services_.panels.ThemeSetActive(false);
    services_.panels.EditSetElement(reinterpret_cast<BaseElement*>(data));
    return;
  }
  // Kept because state_.page is overwritten before the row swap needs the old page.
  const int remembered = state_.page;
  state_.page = kPageEffect;
  services_.panels.ThemeSetActive(false);
  ShowStorylineButtons(remembered, kPageEffect);
}

void NotificationPresenter::ShowStorylineButtons(int oldPage, int newPage) {
  auto show = [&](std::initializer_list<Control> row, bool visible) {
    for (Control control : row) state_[control].visible = visible;
  };
  const auto photoRow = {Control::StorylineRowImage, Control::AddPix, Control::AddAPix, Control::DelPix,
                             Control::DelAPix};
  const auto effectRow = {Control::StorylineRowImage, Control::AppSel, Control::AppAll, Control::RandomAll};
  // The old row must be hidden before the new one is shown: StorylineRowImage belongs to both, and
  // the other order would leave it invisible when going from Browse to Effect. Pages other than
  // these two have no row.
  if (oldPage == kPageBrowse) show(photoRow, false);
  if (oldPage == kPageEffect) show(effectRow, false);
  if (newPage == kPageBrowse) {
    state_.storyline_row_left = kPhotoRowLeft;
    show(photoRow, true);
  } else if (newPage == kPageEffect) {
    state_.storyline_row_left = kEffectRowLeft;
    show(effectRow, true);
  }
}

void NotificationPresenter::SwitchPage(int newPage) {
  // A click on the current page's button does nothing, so a running preview goes on undisturbed.
  if (newPage == state_.page || newPage < kPageBrowse || newPage > kPagePublish) return;
  // Must run while state_.page still holds the page being left.
  if (state_.page == kPageEffect && services_.previews.EffectPreviewShowing()) services_.previews.StopEffectPreview();
  const int oldPage = state_.page;
  state_.page = newPage;
  ShowStorylineButtons(oldPage, newPage);
  services_.previews.RefitPlayers();
  // The publish player shows its preview again only when a preview was loaded on the other page
  // since (and it still shows): a visit elsewhere leaves a showing preview where it is.
  if (newPage == kPagePublish && services_.previews.PreviewPageShown() == 1 && services_.previews.PublishPreviewShowing())
    services_.previews.ReplayPublishPreview();
  services_.panels.ThemeSetActive(newPage == kPageTheme);
}

EffectCatalog TransitionLibraryCatalog() {
  return {[] { return GetTotalTranEffectCount(); },
          [](std::int32_t index, TranEffectDataForUI* data) { return GetTranEffectData(index, data); }};
}

// Returns 0 when the query is answered and 1 when it fails. A null record fails the two known
// codes; an unknown code returns 0 and leaves the record alone.
std::int32_t AnswerTimelineQuery(const EffectCatalog& catalog, const std::function<std::int32_t(std::int32_t)>& randomBelow,
                                 int code, TimelineQueryRecord* record) {
  if (record == nullptr) return code == kTimelineQueryEffect || code == kTimelineQueryRandomEffect ? 1 : 0;
  TranEffectDataForUI effect{};
  if (code == kTimelineQueryEffect) {
    const std::u16string_view wanted = platform::ArrayText(record->name);
    const std::int32_t count = catalog.count();
    for (std::int32_t index = 0; index < count; ++index) {
      // An effect that cannot be read ends the search as a failure; later entries are not tried.
      if (!catalog.get(index, &effect)) return 1;
      if (platform::ArrayText(effect.Name) == wanted) {
        record->effect_data = effect.EffectData;
        record->module = 0;  // every effect lives in the one transition library
        return 0;
      }
    }
    return 1;
  }
  if (code == kTimelineQueryRandomEffect) {
    const std::int32_t count = catalog.count();
    // The count is tested first because randomBelow(0) would have no number to give.
    if (count <= 0 || !catalog.get(randomBelow(count), &effect)) return 1;
    // Only the name is filled in; the effect's data takes a second query, by that name.
    platform::CopyCut(platform::ArrayText(effect.Name), record->name);
    return 0;
  }
  return 0;
}

}  // namespace tvr
