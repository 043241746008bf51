// The photo viewer control with the real viewer on the offscreen platform: its message table
// (sent to its platform window as the viewer sends them), record ownership and ids, the
// selection, re-parenting, and the Browse page's listing through it.
#include "photo_viewer.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "commands.h"
#include "main_fakes.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "tessivo/tessivo.h"
#include "qt_test_application.h"
#include "test_support.h"
#include "viewra/viewra.h"

namespace tvr {
namespace {

namespace fs = std::filesystem;

// A control whose events write what they heard into calls.
struct RecordingViewer {
  // The handlers capture this and write into calls, preventEdit and acceptCaption, so the struct
  // has to stay where it was built. Each one adds a single readable line, which lets a test
  // compare the whole event history, order included, with a list of strings.
  RecordingViewer() {
    PhotoViewerEvents& e = viewer.events;
    e.QvOnFocusChanged = [this](int i) { calls.push_back("FocusChanged " + std::to_string(i)); };
    e.QvOnPhotoDbClick = [this](int i) { calls.push_back("DbClick " + std::to_string(i)); };
    e.QvOnPhotoRightClick = [this](int i, Qt::KeyboardModifiers shift, int, int) {
      calls.push_back("RightClick " + std::to_string(i) + " " + std::to_string(shift.toInt()));
    };
    // The answer goes back through the reference: with preventEdit set, the message returns 1 to
    // the sender.
    e.QvOnCaptionChanging = [this](int i, bool& prevent) {
      calls.push_back("CaptionChanging " + std::to_string(i));
      prevent = preventEdit;
    };
    e.QvOnCaptionChanged = [this](int i, std::u16string_view text, bool& canChange) {
      calls.push_back("CaptionChanged " + std::to_string(i) + " " + platform::ToUtf8(text));
      canChange = acceptCaption;
    };
    // The answer parameter is left alone here, yet the message table expects 1 for this message,
    // so the control must start from "accepted" before it asks the host.
    e.QvOnCaptionChangedA = [this](int i, std::string_view text, bool&) {
      calls.push_back("CaptionChangedA " + std::to_string(i) + " " + std::string(text));
    };
    e.QvOnHeaderRightClick = [this](int, int) { calls.push_back("HeaderRightClick"); };
    e.QvOnPhotoSorted = [this](int i, bool descending) {
      calls.push_back("Sorted " + std::to_string(i) + (descending ? " down" : " up"));
    };
    e.QvOnViewCreated = [this] { calls.push_back("ViewCreated"); };
    e.QvOnPhotoListSelected = [this] { calls.push_back("ListSelected"); };
    e.QvOnPhotoChanged = [this](int i, int code) { calls.push_back("Changed " + std::to_string(i) + " " + std::to_string(code)); };
    e.QvOnOrderChanged = [this] { calls.push_back("OrderChanged"); };
    e.QvOnAccelKey = [this](int key) { calls.push_back("AccelKey " + std::to_string(key)); };
  }
  // Takes the same road as the viewer's own notifications: through the control's platform window,
  // synchronously, with the control's answer as the return value. It works on a control that was
  // never shown.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return platform::SendMessage(viewer.Window(), message, wParam, lParam);
  }
  // Members are initialised in the order they are declared. Below viewer, this line would come too
  // late: Qt aborts when a QWidget is constructed without a QApplication.
  QApplication& application = testing_support::TestApplication();  // before any widget
  TPhotoViewer viewer;
  std::vector<std::string> calls;
  bool preventEdit = false;
  bool acceptCaption = true;
};

// Builds records from names alone: "a.jpg" gets the path "/pictures/a.jpg", and no file is
// created. The caller owns the list until it hands it to a control.
TPhotoList Photos(std::initializer_list<const char16_t*> names) {
  TPhotoList list;
  for (const char16_t* name : names) {
    tagPhoto& photo = list.NewPhoto();
    photo.caption = name;
    photo.path = std::u16string(u"/pictures/") + name;
  }
  return list;
}

TEST(PhotoViewer, MessageTable) {
  RecordingViewer control;
  // The rows below hold the bare addresses of this struct and of the two strings, so all three
  // must live until the last loop over the rows has ended.
  const QvPhotoClick click{5, kQvKeyShift | kQvKeyCtrl | kQvKeyAlt};
  const std::u16string caption = u"Été.jpg";
  const std::string captionA = "Winter.jpg";
  struct Row {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string heard;  // empty: no event
    LRESULT result;
  };
  // The click carries the viewer's own key bits while the event hands out Qt modifiers. Building
  // the expected number from the Qt flags checks the translation between them.
  const int allKeys = (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier).toInt();
  // Result 1 stands only in the two caption-changed rows, where it means the new text is taken.
  // The last four rows expect no event at all.
  const Row rows[] = {
      {PVM_PHOTO_RIGHTCLICK, reinterpret_cast<WPARAM>(&click), 0, "RightClick 5 " + std::to_string(allKeys), 0},
      {PVM_PHOTO_DBLCLICK, 3, 0, "DbClick 3", 0},
      {PVM_LIST_SELECTED, 0, 0, "ListSelected", 0},
      {PVM_FOCUS_CHANGED, 7, 0, "FocusChanged 7", 0},
      {PVM_CAPTION_CHANGING, 2, 0, "CaptionChanging 2", 0},
      {PVM_CAPTION_CHANGED, 2, reinterpret_cast<LPARAM>(caption.c_str()), "CaptionChanged 2 Été.jpg", 1},
      {PVM_CAPTION_CHANGED_A, 4, reinterpret_cast<LPARAM>(captionA.c_str()), "CaptionChangedA 4 Winter.jpg", 1},
      {PVM_HEADER_RIGHTCLICK, 0, 0, "HeaderRightClick", 0},
      {PVM_PHOTO_SORTED, 1, 1, "Sorted 1 down", 0},
      {PVM_PHOTO_CHANGED, 6, 1, "Changed 6 1", 0},
      {PVM_ORDER_CHANGED, 0, 0, "OrderChanged", 0},
      {PVM_ACCEL_KEY, 65, 0, "AccelKey 65", 0},
      {PVM_FOCUS_REQUEST, 0, 0, "", 0},
      {PVM_VIEW_WINDOW, 0, 0, "", 0},
      {PVM_EDIT_END, 0, 0, "", 0},
      {PVM_RESERVED, 9, 9, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    control.calls.clear();
    EXPECT_EQ(control.Send(row.message, row.wParam, row.lParam), row.result);
    if (row.heard.empty()) {
      EXPECT_TRUE(control.calls.empty());
    } else {
      // Comparing the whole vector also catches a message that fires a second event besides the
      // right one.
      EXPECT_EQ(control.calls, std::vector<std::string>{row.heard});
    }
  }

  // The editing flag: set by a caption edit's start, cleared by its end in each of three ways.
  for (UINT end : {PVM_CAPTION_CHANGED, PVM_CAPTION_CHANGED_A, PVM_EDIT_END}) {
    control.Send(PVM_CAPTION_CHANGING, 0);
    EXPECT_TRUE(control.viewer.Editing());
    // PVM_CAPTION_CHANGED_A needs narrow text and PVM_CAPTION_CHANGED needs UTF-16, so the pointer
    // must match the message. The casts to const void* give both branches of the conditional one
    // type.
    control.Send(end, 0, reinterpret_cast<LPARAM>(end == PVM_CAPTION_CHANGED_A ? static_cast<const void*>("x")
                                                                              : static_cast<const void*>(u"x")));
    EXPECT_FALSE(control.viewer.Editing());
  }
  // The host's answers reach the viewer.
  control.preventEdit = true;
  EXPECT_EQ(control.Send(PVM_CAPTION_CHANGING, 0), 1);
  control.acceptCaption = false;
  EXPECT_EQ(control.Send(PVM_CAPTION_CHANGED, 0, reinterpret_cast<LPARAM>(u"y")), 0);

  // Without handlers every message is skipped; a caption change is taken.
  TPhotoViewer bare;
  // The expected results stay the same with no host to ask: 1 for both caption changes, 0 for the
  // rest.
  for (const Row& row : rows) EXPECT_EQ(platform::SendMessage(bare.Window(), row.message, row.wParam, row.lParam), row.result);
}

TEST(PhotoViewer, KeysStopAtTheControlWhileEditingAndArrowsAlways) {
  RecordingViewer control;
  QWidget parent;
  // With a parent in place, a key the control does not accept travels on to it. A plain QWidget
  // ignores these keys too, so an unhandled key comes back unaccepted.
  control.viewer.setParent(&parent);
  for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_A}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Events are created accepted. Ignoring this one first means it ends up accepted only if a
    // receiver took it.
    press.ignore();
    QCoreApplication::sendEvent(&control.viewer, &press);
    EXPECT_EQ(press.isAccepted(), key != Qt::Key_A) << key;
  }
  // Starts a caption edit. The letter A, which the control let through a moment ago, must now stop
  // there.
  control.Send(PVM_CAPTION_CHANGING, 0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  press.ignore();
  QCoreApplication::sendEvent(&control.viewer, &press);
  EXPECT_TRUE(press.isAccepted());
  // The control is a plain member, not a heap object, and parent is destroyed before it. A QWidget
  // deletes its children, so the control has to be detached first.
  control.viewer.setParent(nullptr);
}

TEST(PhotoViewer, IdsRunOnAndCopiesOwnTheirTexts) {
  RecordingViewer control;
  control.viewer.resize(300, 200);
  control.viewer.show();
  ASSERT_EQ(control.calls, std::vector<std::string>{"ViewCreated"});

  TPhotoList kept = Photos({u"a.jpg", u"b.jpg"});
  // These three fields belong to the record's life in a viewer. They get non-zero values so that
  // the checks for 0 below prove that the copy dropped them.
  kept.GetPhoto(0)->state = kPhotoStateSelected;
  kept.GetPhoto(0)->viewer_reserved = 77;
  kept.GetPhoto(0)->mark = 5;
  control.viewer.AddPhotos(kept, true);
  EXPECT_EQ(kept.Count(), 2u);  // copies: the caller keeps its list
  TPhotoList given = Photos({u"c.jpg"});
  control.viewer.AddPhotos(given, false);
  EXPECT_EQ(given.Count(), 0u);  // passed to the control
  // This is a reference to the control's own list, so records added later show up in it without
  // another call.
  const TPhotoList& photos = control.viewer.Photos();
  ASSERT_EQ(photos.Count(), 3u);
  // Ids run across calls: the two copies get 0 and 1, and the record handed over in the second
  // call gets 2.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(photos.GetPhoto(i)->photo_id, static_cast<std::int32_t>(i));
  // A copy takes the host's fields and starts unselected and unmarked.
  EXPECT_EQ(photos.GetPhoto(0)->state, 0);
  EXPECT_EQ(photos.GetPhoto(0)->mark, 0);
  EXPECT_EQ(photos.GetPhoto(0)->viewer_reserved, 0);
  // Its texts are its own: the caller may free the originals.
  kept.ClearPhotos();
  EXPECT_EQ(photos.GetPhoto(1)->caption, u"b.jpg");
  EXPECT_EQ(photos.GetPhoto(1)->path, u"/pictures/b.jpg");

  auto effect = std::make_unique<tagPhoto>();
  effect->name = u"Fade";
  // The record itself passes to the control. The 4 is its image id and lands in both image_id and
  // shown_image_id, while photo_id comes from the running counter.
  control.viewer.AddPhoto(std::move(effect), 4);
  const tagPhoto& added = *photos.GetPhoto(3);
  EXPECT_EQ(added.photo_id, 3);
  EXPECT_EQ(added.added_photo_id, 3);
  EXPECT_EQ(added.image_id, 4);
  EXPECT_EQ(added.shown_image_id, 4);
  EXPECT_EQ(added.image_source, 3);
  // EXPECT_THROW checks only the type, so the inner try compares the text and then rethrows for
  // the macro to see.
  EXPECT_THROW(
      {
        try {
          control.viewer.AddPhoto(nullptr, 1);
        } catch (const std::invalid_argument& error) {
          EXPECT_STREQ(error.what(), "Photo = Nil");
          throw;
        }
      },
      std::invalid_argument);
  EXPECT_EQ(photos.Count(), 4u);

  // The counter never restarts, not even after a clear.
  control.viewer.ClearViewer();
  TPhotoList more = Photos({u"d.jpg"});
  control.viewer.AddPhotos(more, false);
  // Ids 0 to 3 were given out before the clear, so the next is 4. That also shows that the
  // rejected null record used up no id.
  EXPECT_EQ(control.viewer.Photos().GetPhoto(0)->photo_id, 4);
}

TEST(PhotoViewer, CopyPhotoKeepsTheTargetsReservedField) {
  tagPhoto source;
  source.index = 1;
  source.caption = u"caption";
  source.viewer_data = {1, 2, 3, 4, 5, 6, 7, 8};
  source.module = 9;
  source.viewer_flags = 10;
  source.image_id = 11;
  source.path = u"path";
  // All six fields get 12, and a copy must reset them. If one came across, the sum checked below
  // would be 12 instead of 0.
  source.added_photo_id = source.photo_id = source.state = source.shown_image_id = source.image_source = source.mark = 12;
  source.viewer_reserved = 13;
  source.name = u"name";
  source.kind = kPhotoKindEffect;
  source.effect_data = 14;
  tagPhoto target;
  // The two start values tell apart the fields a copy treats differently: viewer_reserved keeps
  // its 99, while photo_id goes from 98 to 0.
  target.viewer_reserved = 99;
  target.photo_id = 98;
  CopyPhoto(source, target);
  EXPECT_EQ(target.index, 1);
  EXPECT_EQ(target.viewer_data[7], 8);
  EXPECT_EQ(target.module, 9);
  EXPECT_EQ(target.viewer_flags, 10);
  EXPECT_EQ(target.image_id, 11);
  EXPECT_EQ(target.name, u"name");
  EXPECT_EQ(target.kind, kPhotoKindEffect);
  EXPECT_EQ(target.effect_data, 14);
  EXPECT_EQ(target.added_photo_id + target.photo_id + target.state + target.shown_image_id + target.image_source + target.mark, 0);
  EXPECT_EQ(target.viewer_reserved, 99);
  // Wiping the source shows that the target holds its own texts.
  source = tagPhoto{};
  EXPECT_EQ(target.caption, u"caption");
  EXPECT_EQ(target.path, u"path");
}

TEST(PhotoViewer, SelectionFollowsTheViewerAndGoesWithAClear) {
  RecordingViewer control;
  control.viewer.resize(400, 300);
  control.viewer.show();
  // The names tell number-aware sorting from plain sorting: plain text order would give p1, p10,
  // p9, but the viewer must show p1, p9, p10.
  TPhotoList list = Photos({u"p10.jpg", u"p9.jpg", u"p1.jpg"});
  control.viewer.AddPhotos(list, false);
  EXPECT_TRUE(control.viewer.GetSelectedPhotos().empty());
  control.viewer.SortByName();
  control.calls.clear();
  auto* grid = platform::WidgetOfWindow(control.viewer.ViewerWindow());
  ASSERT_NE(grid, nullptr);
  // The key goes to the viewer's inner widget, not to the control around it. Selecting three
  // photos at once must be reported as one event.
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(control.calls, std::vector<std::string>{"ListSelected"});
  // Kept as a reference on purpose: after the clear, the same vector must be empty, so a host
  // holding on to it finds no freed records.
  const std::vector<tagPhoto*>& selection = control.viewer.GetSelectedPhotos();
  ASSERT_EQ(selection.size(), 3u);
  EXPECT_EQ(selection[0]->caption, u"p10.jpg");  // the order added
  std::vector<std::u16string> shown;
  for (const tagPhoto* photo : control.viewer.Selected()) shown.push_back(photo->caption);
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"p1.jpg", u"p9.jpg", u"p10.jpg"}));  // the order shown
  EXPECT_EQ(control.viewer.All().front()->caption, u"p1.jpg");
  // Takes the first of the selection in the order added, hence p10.jpg, although that photo is
  // shown last.
  EXPECT_EQ(control.viewer.SelectedEffect()->caption, u"p10.jpg");

  // A clear frees the records: the selection no longer points at them.
  control.viewer.ClearViewer();
  EXPECT_TRUE(selection.empty());
  EXPECT_TRUE(control.viewer.GetSelectedPhotos().empty());
  EXPECT_EQ(control.viewer.SelectedEffect(), nullptr);
}

TEST(PhotoViewer, ReparentingKeepsTheViewerAndItsRecords) {
  RecordingViewer control;
  QWidget first;
  QWidget second;
  control.viewer.setParent(&first);
  first.show();
  control.viewer.show();
  QvViewer* instance = control.viewer.Instance();
  const HWND viewerWindow = control.viewer.ViewerWindow();
  ASSERT_NE(instance, nullptr);
  TPhotoList list = Photos({u"a.jpg", u"b.jpg"});
  control.viewer.AddPhotos(list, false);

  control.viewer.setParent(&second);
  second.show();
  // Qt hides a widget when its parent changes, so it must be shown again. This second show must
  // not create another viewer, which the single ViewCreated confirms.
  control.viewer.show();
  EXPECT_EQ(control.viewer.Instance(), instance);
  EXPECT_EQ(control.viewer.ViewerWindow(), viewerWindow);
  EXPECT_EQ(std::count(control.calls.begin(), control.calls.end(), "ViewCreated"), 1);
  QWidget* grid = platform::WidgetOfWindow(viewerWindow);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->parentWidget(), &control.viewer);
  EXPECT_TRUE(grid->isVisible());
  EXPECT_EQ(control.viewer.All().size(), 2u);
  control.viewer.resize(320, 240);
  EXPECT_EQ(grid->size(), QSize(320, 240));
  // Both parents are destroyed before the control and would delete it as their child.
  control.viewer.setParent(nullptr);
}

TEST(PhotoViewer, BrowsePageListsThroughTheControl) {
  RecordingViewer control;
  control.viewer.show();
  testing_support::TempDir dir;
  // Every file holds just "x", so none is a real picture. The listing goes by extension:
  // broken.jpg is listed and notes.txt is left out.
  for (const char* name : {"b.jpg", "a.png", "notes.txt", "broken.jpg"}) testing_support::WriteString(dir / name, "x");
  ProjectFile* file = PFCreate();
  testing::FakeHost host;
  MainWindowState state;
  NotificationPresenter notifications{file, state, {host, host, host, host}};
  CommandPresenter commands(file, nullptr, state, notifications, CommandServices{host, host, host, host, host, control.viewer},
                            TransitionLibraryCatalog(), [](std::int32_t) { return 0; });
  commands.OnBrowseViewerCreated(platform::ToUtf16(dir.Path().string()));
  std::vector<std::u16string> shown;
  for (const tagPhoto* photo : control.viewer.All()) shown.push_back(photo->caption);
  // The captions come in name order, not in the order the files were written.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"a.png", u"b.jpg", u"broken.jpg"}));
  EXPECT_TRUE(state[Control::AddAPix].enabled);
  // A folder that cannot be read leaves an empty viewer.
  commands.OnFolderSelected(platform::ToUtf16((dir / "notes.txt").string()));
  EXPECT_TRUE(control.viewer.All().empty());
  EXPECT_FALSE(state[Control::AddAPix].enabled);
  PFDestroy(file);
}

TEST(PhotoViewer, EffectViewerListsTheTransitionLibrary) {
  RecordingViewer control;
  control.viewer.SetQvSingleSelect(true);
  // Replaces the recording handler, so the effects are loaded from inside show(), at the moment
  // the view comes into being.
  control.viewer.events.QvOnViewCreated = [&] { EXPECT_TRUE(LoadTransitionEffects(control.viewer, TransitionLibraryCatalog())); };
  control.viewer.show();
  const std::int32_t count = TransitionLibraryCatalog().count();
  // With an empty library the loop below would check nothing and still pass.
  ASSERT_GT(count, 0);
  const std::vector<const tagPhoto*> effects = control.viewer.All();
  ASSERT_EQ(effects.size(), static_cast<std::size_t>(count));
  for (const tagPhoto* effect : effects) {
    EXPECT_EQ(effect->kind, kPhotoKindEffect);
    EXPECT_FALSE(effect->name.empty());
    EXPECT_GT(effect->image_id, 0);
    EXPECT_NE(effect->effect_data, 0);
  }
  // A library that fails part way keeps what came before.
  EffectCatalog failing{[] { return 3; }, [](std::int32_t index, TranEffectDataForUI* data) {
                          // Index 0 is read from the real library, and index 1 reports failure
                          // although the count promises three.
                          return index < 1 && GetTranEffectData(index, data);
                        }};
  EXPECT_FALSE(LoadTransitionEffects(control.viewer, failing));
  // A single record, not count + 1, shows that loading also removes the effects listed before.
  EXPECT_EQ(control.viewer.All().size(), 1u);
}

}  // namespace
}  // namespace tvr
