/*
 * Drives the notification presenter and the timeline query function against real project objects
 * and a recording fake host, then checks the state they leave behind. A table of notification
 * codes feeds one loop: a row's setup fills the project, the host and the window state, the code
 * is sent once, and the outcome is compared with the row. Later tests call the presenter directly
 * for the modified mark, the totals text and page switches. The presenter works on the state and
 * host handed to it, so tests alter these between calls and read results from them. Timeline
 * queries need no presenter: they take a catalog, a random picker and a record that is filled in
 * place.
 */
#include "notifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "main_fakes.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "tessivo/tessivo.h"

namespace tvr {
namespace {

using testing::FakeHost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Lets unique_ptr release a project through PFDestroy instead of delete. The pointer skips the
// deleter when it holds null.
struct ProjectFileDeleter {
  void operator()(ProjectFile* file) const { PFDestroy(file); }
};
using ProjectFilePtr = std::unique_ptr<ProjectFile, ProjectFileDeleter>;

// Builds a real project, so photo counts and lengths come from the project library and not from a
// fake. The handle is wrapped as soon as it is created, which keeps the project destroyed on every
// way out of a test.
ProjectFilePtr ProjectWith(int photos, double musicSeconds = 0.0) {
  ProjectFilePtr file(PFCreate());
  ProjectData* project = PFGetProjectData(file.get());
  for (int i = 0; i < photos; ++i) PDInsertElement(project, 0, 0, nullptr);
  // Zero seconds adds no music item at all, so the default project is one without background music
  // rather than one with an empty track.
  if (musicSeconds > 0) {
    AudioItem music{};
    platform::CopyCut(u"/music/song.mp3", music.filename);
    music.begin_time = -1.0;
    music.length = musicSeconds;
    music.volume = 100;
    PDAddBkgndMusic(project, &music);
  }
  return file;
}

// Buttons that switch as a group: in the table they are enabled when the project holds a photo and
// disabled when it holds none, whatever the effect and apply flags say.
constexpr Control kProjectButtons[] = {Control::DelAPix, Control::RandomAll, Control::PreviewPub, Control::PubSwf,
                                       Control::PubUpload, Control::PubExe, Control::PubHtml, Control::PubSaver};

// Starting conditions of a row. The photo count goes into the project, the three flags into the
// fake host and the page into the window state. A row may name just the first fields, so {2} means
// two photos, all flags false and the Browse page.
struct Setup {
  int photos = 0;
  bool effect = false;
  bool can_apply = false;
  bool can_preview = false;
  int page = kPageBrowse;
};

// One notification and everything it may change. Fields left out of a row are expectations too: no
// controls touched, no modified mark, totals unchanged and no host actions.
struct Row {
  const char* what;
  int code;
  LPARAM data;
  Setup setup;
  std::vector<std::pair<Control, bool>> enabled = {};  // the controls set; every other keeps its state
  bool marks = false;
  const char16_t* totals = nullptr;  // null: left as it was
  std::vector<std::string> actions = {};
  // Extra checks for a row that moves more than the common fields. Setting it also turns off the
  // loop's comparison of visibility and page, so such a row has to check for itself whatever it
  // cares about there.
  std::function<void(const MainWindowState&)> more = {};
};

// Takes the row's own controls by value and appends the group to them. The loop lets the last
// matching entry win, so a group button also named in others would get the group's value.
std::vector<std::pair<Control, bool>> ProjectButtons(bool enabled, std::vector<std::pair<Control, bool>> others = {}) {
  for (Control control : kProjectButtons) others.emplace_back(control, enabled);
  return others;
}

// Rows pair up to show which input drives which control. After a reset, AppAll needs both a photo
// and a selected effect, so two photos without an effect still leave it disabled, while EftPub
// follows can_preview. After a deletion, DelPix, AppSel and EftPub go off even with every flag
// true and a photo left.
const std::vector<Row>& Rows() {
  // Built once, on the first call, so the returned reference stays valid for the whole run.
  // Selection data packs two parts: 65536 is 0x10000, a transition without a photo, and DelPix is
  // off; 1 is a photo alone, and DelPix is on; 0x10001 has both. Host actions print their argument
  // in decimal, so 0x1234 is expected as 4660 and 0x42 as 66.
  static const std::vector<Row> rows = {
      {"reset, one photo, everything allowed", PFN_PROJECT_RESET, 0, {1, true, true, true},
       ProjectButtons(true, {{Control::AppAll, true}, {Control::AppSel, true}, {Control::EftPub, true}}), true,
       u"Total: 1 photo/00:00:06  Bkgnd Music: 00:00:00"},
      {"reset, empty project", PFN_PROJECT_RESET, 0, {0, true, true, false},
       ProjectButtons(false, {{Control::AppAll, false}, {Control::AppSel, true}, {Control::EftPub, false}}), true,
       u"Total: 0 photo/00:00:00  Bkgnd Music: 00:00:00"},
      {"reset without a selected effect", PFN_PROJECT_RESET, 0, {2, false, true, true},
       ProjectButtons(true, {{Control::AppAll, false}, {Control::AppSel, false}, {Control::EftPub, true}}), true,
       u"Total: 2 photos/00:00:10  Bkgnd Music: 00:00:00"},
      {"loaded", PFN_PROJECT_LOADED, 0, {2, true, true, true},
       ProjectButtons(true, {{Control::AppSel, true}, {Control::EftPub, false}})},
      {"loaded empty", PFN_PROJECT_LOADED, 0, {0, false, true, true},
       ProjectButtons(false, {{Control::AppSel, false}, {Control::EftPub, false}})},
      {"element changed (a clip made longer)", PFN_ELEMENT_CHANGED, 0, {2}, {}, true,
       u"Total: 2 photos/00:00:10  Bkgnd Music: 00:00:00"},
      {"element inserted, effect selected", PFN_ELEMENT_INSERTED, 0, {1, true, false, true},
       ProjectButtons(true, {{Control::AppAll, true}, {Control::EftPub, true}}), true,
       u"Total: 1 photo/00:00:06  Bkgnd Music: 00:00:00"},
      {"clips added, no effect selected", PFN_CLIPS_ADDED, 0, {2, false, false, false},
       ProjectButtons(true, {{Control::EftPub, false}}), true, u"Total: 2 photos/00:00:10  Bkgnd Music: 00:00:00"},
      {"element deleted", PFN_ELEMENT_DELETED, 0x5678, {0, true, true, true},
       ProjectButtons(false, {{Control::DelPix, false}, {Control::AppAll, false}, {Control::AppSel, false},
                              {Control::EftPub, false}}),
       true, u"Total: 0 photo/00:00:00  Bkgnd Music: 00:00:00"},
      {"element deleted, photos left", PFN_ELEMENT_DELETED, 0, {1, true, true, true},
       ProjectButtons(true, {{Control::DelPix, false}, {Control::AppAll, true}, {Control::AppSel, false},
                             {Control::EftPub, false}}),
       true, u"Total: 1 photo/00:00:06  Bkgnd Music: 00:00:00"},
      {"export settings", PFN_EXPORT_SETTINGS_CHANGED, 0, {}, {}, true, nullptr, {},
       [](const MainWindowState& state) { EXPECT_EQ(state.effect_preview_background, 0); }},
      {"selection: transition only", PFN_SELECTION_CHANGED, 65536, {1, true, true, false},
       {{Control::DelPix, false}, {Control::EftPub, true}, {Control::AppSel, true}}},
      {"selection: photo, no effect", PFN_SELECTION_CHANGED, 1, {1, false, true, true},
       {{Control::DelPix, true}, {Control::EftPub, false}, {Control::AppSel, false}}},
      {"selection: storyline refuses", PFN_SELECTION_CHANGED, 0x10001, {1, true, false, false},
       {{Control::DelPix, true}, {Control::EftPub, true}, {Control::AppSel, false}}},
      {"transition changed", PFN_TRANSITION_CHANGED, 0, {}, {}, true},
      {"image changed", PFN_IMAGE_CHANGED, 0, {}, {}, true, nullptr, {"Redraw"}},
      {"title changed", PFN_TITLE_CHANGED, 0, {}, {}, true},
      {"caption changed", PFN_INTEREST_TEXT_CHANGED, 0, {}, {}, true},
      {"narration changed", PFN_DUBBING_CHANGED, 0, {1}, {}, true, u"Total: 1 photo/00:00:06  Bkgnd Music: 00:00:00"},
      {"double click on a photo", PFN_CLIP_DOUBLECLK, 0x1234, {}, {}, false, nullptr,
       {"THSetActive(0)", "TESetElement(4660)"},
       [](const MainWindowState& state) {
         // Nonzero data opens the Edit page, and the element is handed over after the page's
         // THSetActive call. The storyline buttons for photos and for effects are both hidden
         // there.
         EXPECT_EQ(state.page, kPageEdit);
         for (Control control : {Control::StorylineRowImage, Control::AddPix, Control::AddAPix, Control::DelPix,
                                 Control::DelAPix, Control::AppSel, Control::AppAll, Control::RandomAll})
           EXPECT_FALSE(state[control].visible);
       }},
      {"double click on a transition from Browse", PFN_CLIP_DOUBLECLK, 0, {}, {}, false, nullptr, {"THSetActive(0)"},
       [](const MainWindowState& state) {
         // Zero data leads to the Effect page instead, with no TESetElement call. The row image
         // stays, the photo buttons give way to the effect buttons, and the row moves to its
         // effect position.
         EXPECT_EQ(state.page, kPageEffect);
         EXPECT_EQ(state.storyline_row_left, kEffectRowLeft);
         for (Control control : {Control::AddPix, Control::AddAPix, Control::DelPix, Control::DelAPix})
           EXPECT_FALSE(state[control].visible);
         for (Control control : {Control::StorylineRowImage, Control::AppSel, Control::AppAll, Control::RandomAll})
           EXPECT_TRUE(state[control].visible);
       }},
      {"click on the Edit page", PFN_CLIP_CLICK, 0x99, {0, false, false, false, kPageEdit}, {}, false, nullptr,
       {"TESetElement(153)"}},
      {"click on another page", PFN_CLIP_CLICK, 0x99, {0, false, false, false, kPageEffect}, {}, false, nullptr, {}},
      {"load progress 99", PFN_CLIPS_LOAD_PROGRESS, 99, {}, {}, false, nullptr, {},
       [](const MainWindowState& state) {
         // 99 is the last value that still shows progress; the next row sends 100, which ends it.
         EXPECT_TRUE(state.percent_shown);
         EXPECT_EQ(state.percent, 99);
       }},
      {"load progress 100", PFN_CLIPS_LOAD_PROGRESS, 100, {}, {}, false, nullptr, {},
       [](const MainWindowState& state) {
         // Completion hides the number and also puts it back to 0, so a stale 100 is not kept in
         // the state.
         EXPECT_FALSE(state.percent_shown);
         EXPECT_EQ(state.percent, 0);
       }},
      {"over the clip count", PFN_OVER_CLIP_COUNT, 201, {}, {}, false, nullptr,
       {"box:Up to a total of 200 photos !|Information"}},
      {"element removing", PFN_ELEMENT_REMOVING, 0x42, {}, {}, false, nullptr, {"TEDelElement(66)"}},
      {"music changed", PFN_BKGND_MUSIC_CHANGED, 0, {1}, {}, true,
       u"Total: 1 photo/00:00:06  Bkgnd Music: 00:00:00"},
      {"insert images request", PFN_INSERT_IMAGES, 0, {1, true, true, true}, {}},
      {"unknown code", 26, 0, {1, true, true, true}, {}},
  };
  return rows;
}

// Each row runs from two opposite starting states, so a control the row must not touch is seen
// to keep either state.
TEST(MainNotificationsTest, TableOfCodes) {
  for (const Row& row : Rows()) {
    for (bool startEnabled : {true, false}) {
      // Names the row and the starting state in failure messages, since the expectations below are
      // shared by the whole table.
      SCOPED_TRACE(std::string(row.what) + (startEnabled ? " (from enabled)" : " (from disabled)"));
      ProjectFilePtr file = ProjectWith(row.setup.photos);
      FakeHost host;
      host.effect_selected = row.setup.effect;
      host.can_apply = row.setup.can_apply;
      host.can_preview = row.setup.can_preview;
      MainWindowState state;
      // Visibility is not varied like this; it is compared with a copy taken before the call.
      for (ControlState& control : state.controls) control.enabled = startEnabled;
      // Known values for the name and totals make an untouched field recognisable: a name without
      // a star and the text "x" mean the code left them alone.
      state.file_name = u"a.tvp";
      state.totals = u"x";
      state.page = row.setup.page;
      // Copied before the presenter exists, so a visibility change made during its construction
      // would be noticed as well.
      const MainWindowState before = state;
      // One fake stands in for four host roles, which puts their calls into a single log and lets
      // the order between roles be checked.
      NotificationPresenter presenter(file.get(), state, {host, host, host, host});

      presenter.OnProjectNotify(static_cast<WPARAM>(row.code), row.data);

      for (std::size_t i = 0; i < kControlCount; ++i) {
        const auto control = static_cast<Control>(i);
        // A control missing from the row must keep its starting state. With AppAll unnamed, for
        // example, the first pass expects it enabled and the second expects it disabled.
        bool expected = startEnabled;
        for (const auto& [named, enabled] : row.enabled)
          if (named == control) expected = enabled;
        EXPECT_EQ(state[control].enabled, expected) << "control " << i;
        if (!row.more) {
          EXPECT_EQ(state[control].visible, before[control].visible) << "control " << i;
        }
      }
      EXPECT_EQ(platform::ToUtf8(state.file_name), row.marks ? "a.tvp*" : "a.tvp");
      EXPECT_EQ(platform::ToUtf8(state.totals), row.totals ? platform::ToUtf8(row.totals) : "x");
      EXPECT_EQ(host.Actions(), row.actions);
      if (row.more) {
        row.more(state);
      } else {
        EXPECT_EQ(state.page, row.setup.page);
      }
    }
  }
}

// Two changes in a row must leave a single star, so repeated edits do not lengthen the name. The
// expected text also pins the name a new state starts with.
TEST(MainNotificationsTest, MarkModifiedAddsOneStar) {
  ProjectFilePtr file = ProjectWith(0);
  FakeHost host;
  MainWindowState state;
  NotificationPresenter presenter(file.get(), state, {host, host, host, host});
  EXPECT_FALSE(presenter.HasUnsavedChanges());
  presenter.MarkModified();
  presenter.MarkModified();
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitle*");
  EXPECT_TRUE(presenter.HasUnsavedChanges());
}

// Checks the text from project to string. Zero and one both take the singular "photo", and the
// plural starts at two.
TEST(MainNotificationsTest, TotalsOfRealProjects) {
  struct Case {
    int photos;
    double music;
    const char* text;
  };
  // One photo lasts 6 seconds but two last 10, so the length is not the count times 6. Music of
  // 75.5 seconds lies between 75 and 76 and goes to the even 76, shown as 00:01:16; below, 2.5
  // goes down to 2 by the same rule.
  for (const Case& c : {Case{1, 75.5, "Total: 1 photo/00:00:06  Bkgnd Music: 00:01:16"},
                        Case{2, 75.5, "Total: 2 photos/00:00:10  Bkgnd Music: 00:01:16"},
                        Case{0, 0.0, "Total: 0 photo/00:00:00  Bkgnd Music: 00:00:00"}}) {
    ProjectFilePtr file = ProjectWith(c.photos, c.music);
    FakeHost host;
    MainWindowState state;
    NotificationPresenter presenter(file.get(), state, {host, host, host, host});
    presenter.UpdateTotals();
    EXPECT_EQ(platform::ToUtf8(state.totals), c.text);
  }
  // Halves go to the even neighbour; hours are not wrapped.
  EXPECT_EQ(platform::ToUtf8(TotalsText(3, 2.5, 3725.0)), "Total: 3 photos/00:00:02  Bkgnd Music: 01:02:05");
  // 360000 seconds prints as 100 hours, with a third digit where needed. A negative length is
  // shown as zero.
  EXPECT_EQ(platform::ToUtf8(TotalsText(1, 100 * 3600.0, -4.0)), "Total: 1 photo/100:00:00  Bkgnd Music: 00:00:00");
}

// Member order matters: the presenter's initialiser uses the file, the state and the host, so they
// must be declared before it. Destruction runs in reverse, so they also outlive it.
struct PageFixture : ::testing::Test {
  ProjectFilePtr file = ProjectWith(1);
  FakeHost host;
  MainWindowState state;
  NotificationPresenter presenter{file.get(), state, {host, host, host, host}};
};

// The page is written straight into the state, so the switch asks for the page already shown. It
// must return before stopping the preview or refitting the players.
TEST_F(PageFixture, SamePageChangesNothingEvenWhilePreviewing) {
  state.page = kPageEffect;
  host.effect_preview_showing = true;
  presenter.SwitchPage(kPageEffect);
  EXPECT_THAT(host.calls, IsEmpty());
  EXPECT_EQ(state.page, kPageEffect);
}

TEST_F(PageFixture, LeavingEffectsStopsItsPreviewAndSwapsRows) {
  presenter.SwitchPage(kPageEffect);
  EXPECT_THAT(host.calls, ElementsAre("RefitPlayers", "THSetActive(0)"));
  EXPECT_TRUE(state[Control::AppAll].visible);
  EXPECT_FALSE(state[Control::AddPix].visible);
  EXPECT_EQ(state.storyline_row_left, kEffectRowLeft);

  // ElementsAre matches the whole log, so calls from the first switch have to be cleared before
  // the second is checked.
  host.calls.clear();
  host.effect_preview_showing = true;
  presenter.SwitchPage(kPageTheme);
  // The running preview is stopped before the players are refitted and the new page is activated.
  // The Theme page passes 1 to THSetActive, where the Effect page passed 0.
  EXPECT_THAT(host.calls, ElementsAre("StopEffectPreview", "RefitPlayers", "THSetActive(1)"));
  for (Control control : {Control::StorylineRowImage, Control::AppAll, Control::AddPix})
    EXPECT_FALSE(state[control].visible);

  // Returning to Browse has to undo the earlier switches: the row goes back to its photo position,
  // and the buttons hidden on the way become visible again.
  presenter.SwitchPage(kPageBrowse);
  EXPECT_EQ(state.storyline_row_left, kPhotoRowLeft);
  for (Control control : {Control::StorylineRowImage, Control::AddPix, Control::DelAPix})
    EXPECT_TRUE(state[control].visible);
}

TEST_F(PageFixture, PublishPreviewReplaysOnlyAfterAPreviewOnTheOtherPage) {
  // The publish player plays its file again when the page comes back only if it still shows and
  // a preview was loaded on the Transition Effect page since; a visit to another page leaves it.
  struct Case {
    int preview_page;
    bool showing;
    bool replays;
  };
  for (const Case c : {Case{1, true, true}, Case{2, true, false}, Case{0, true, false}, Case{1, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "preview page " << c.preview_page << ", showing " << c.showing);
    // Going back to Browse by assignment is needed in each pass: otherwise the state would still
    // be on Publish after the first case, and the next switch would do nothing.
    state.page = kPageBrowse;
    host.calls.clear();
    host.preview_page = c.preview_page;
    host.publish_preview_showing = c.showing;
    presenter.SwitchPage(kPagePublish);
    // The replay comes after the refit and before the activation, so its place in the order is
    // checked along with its presence.
    if (c.replays) EXPECT_THAT(host.calls, ElementsAre("RefitPlayers", "ReplayPublishPreview", "THSetActive(0)"));
    else EXPECT_THAT(host.calls, ElementsAre("RefitPlayers", "THSetActive(0)"));
  }
}

// Fills the result fields with -7 as a marker, so a query that finds nothing can be shown to have
// left them alone.
TimelineQueryRecord QueryFor(std::u16string_view name) {
  TimelineQueryRecord record{};
  platform::CopyCut(name, record.name);
  record.effect_data = -7;
  record.module = -7;
  return record;
}

TEST(MainTimelineQueryTest, NamedEffectsFromTheTransitionLibrary) {
  const EffectCatalog catalog = TransitionLibraryCatalog();
  // A lookup by name must not draw a random number. This picker records a failure if it is called
  // and returns 0 just to satisfy its signature.
  auto never = [](std::int32_t) -> std::int32_t { ADD_FAILURE(); return 0; };
  // The test reads index 1, so the library must hold at least two effects; without them it stops
  // here.
  ASSERT_GT(catalog.count(), 1);
  TranEffectDataForUI second{};
  ASSERT_TRUE(catalog.get(1, &second));

  TimelineQueryRecord found = QueryFor(platform::ArrayText(second.Name));
  // The answer is 0 when the effect is found and 1 when it is not; the data itself comes back
  // through the record.
  EXPECT_EQ(AnswerTimelineQuery(catalog, never, kTimelineQueryEffect, &found), 0);
  EXPECT_EQ(found.effect_data, second.EffectData);

  // Names compare exactly: a different case is no match and leaves the record alone.
  std::u16string lower(platform::ArrayText(second.Name));
  // Lowers ASCII capitals by adding 32, so 'F' (70) becomes 'f' (102). The effect's name needs at
  // least one such capital, or the lowered text would equal it and be found.
  for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? c + 32 : c;
  TimelineQueryRecord missing = QueryFor(lower);
  EXPECT_EQ(AnswerTimelineQuery(catalog, never, kTimelineQueryEffect, &missing), 1);
  EXPECT_EQ(missing.effect_data, -7);
  EXPECT_EQ(missing.module, -7);

  TimelineQueryRecord random = QueryFor(u"");
  // The picker's 1 is used as a catalog index, so the record must receive the name of the effect
  // read above.
  EXPECT_EQ(AnswerTimelineQuery(catalog, [](std::int32_t) { return 1; }, kTimelineQueryRandomEffect, &random), 0);
  EXPECT_EQ(platform::ArrayText(random.name), platform::ArrayText(second.Name));

  // A query of kind 3 answers 0 as well, and it must do so without calling the picker.
  EXPECT_EQ(AnswerTimelineQuery(catalog, never, 3, &random), 0);
}

// Covers two ways to have no effect: a catalog with a count of 0, and one that reports 3 entries
// but fails to read them. Both the random and the named query must answer 1.
TEST(MainTimelineQueryTest, NoEffectOrAFailingLibraryAnswersOne) {
  const EffectCatalog empty{[] { return 0; }, [](std::int32_t, TranEffectDataForUI*) { return false; }};
  const EffectCatalog failing{[] { return 3; }, [](std::int32_t, TranEffectDataForUI*) { return false; }};
  for (const EffectCatalog* catalog : {&empty, &failing}) {
    // One record serves both queries. This works because the failed random query must leave the
    // name as it was, so the named query still looks for "keep".
    TimelineQueryRecord record = QueryFor(u"keep");
    EXPECT_EQ(AnswerTimelineQuery(*catalog, [](std::int32_t) { return 0; }, kTimelineQueryRandomEffect, &record), 1);
    EXPECT_EQ(platform::ArrayText(record.name), u"keep");
    EXPECT_EQ(AnswerTimelineQuery(*catalog, [](std::int32_t) { return 0; }, kTimelineQueryEffect, &record), 1);
    EXPECT_EQ(record.effect_data, -7);
  }
}

}  // namespace
}  // namespace tvr
