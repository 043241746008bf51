// The viewer on the offscreen platform, driven by mouse and keys as a user would: what it tells
// its host window, what it writes into the records, what a drag carries, and how thumbnails fill
// in, the visible ones first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <map>
#include <memory>

#include "child_process.h"
#include "image_test_support.h"
#include "photo_grid.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "qt_test_application.h"
#include "test_support.h"
#include "timeline/photo_drag.h"
#include "viewra/viewra.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives the viewer through its C interface and simulated mouse and keys, then checks the
// messages, records and pixels that result. A Host stands in for the application's window: its
// procedure stores each message as a Sent and answers the caption questions from two flags.
// Records supplies tagPhoto objects that the grid points to but does not own, so they must outlive
// the viewer, and each test that makes a viewer closes it before they go. Tests clear the host's
// messages before a step, so that a whole sequence can be compared.
struct Sent {
  UINT message;
  WPARAM wParam;
  std::u16string text;  // the caption text of PVM_CAPTION_CHANGED
  QvPhotoClick click{};
};

// A host window that records what the viewer sends and answers caption messages.
class Host {
 public:
  Host() {
    widget.resize(400, 300);
    // The procedure captures this, so a Host must stay where it was built while its window can get
    // messages.
    window = platform::CreateWidgetWindow(widget, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      Sent sent{message, wParam, {}};
      // lParam and wParam carry pointers in these two messages. What they point to is copied now,
      // so a test can look at it long after the sender has returned.
      if (message == PVM_CAPTION_CHANGED) sent.text = reinterpret_cast<const char16_t*>(lParam);
      if (message == PVM_PHOTO_RIGHTCLICK) sent.click = *reinterpret_cast<const QvPhotoClick*>(wParam);
      messages.push_back(sent);
      // Here 1 forbids the edit, while for PVM_CAPTION_CHANGED below 1 accepts the new text.
      if (message == PVM_CAPTION_CHANGING) return preventEdit ? 1 : 0;
      if (message == PVM_CAPTION_CHANGED) return acceptCaption ? 1 : 0;
      return 0;
    });
  }
  // Message codes in order of arrival, so one comparison catches missing, extra and swapped
  // messages.
  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const Sent& sent : messages) codes.push_back(sent.message);
    return codes;
  }
  QWidget widget;
  HWND window = nullptr;
  std::vector<Sent> messages;
  bool preventEdit = false;
  bool acceptCaption = true;
};

// Records with the given captions, numbered from 0. Their paths name no real file, so these tests
// don't depend on pictures.
struct Records {
  explicit Records(std::vector<std::u16string> captions) {
    for (std::size_t i = 0; i < captions.size(); ++i) {
      auto record = std::make_unique<tagPhoto>();
      record->index = static_cast<std::int32_t>(i);
      record->caption = captions[i];
      record->path = u"/nonexistent/" + captions[i];
      owned.push_back(std::move(record));
      // The address stays good when owned grows, because the vector moves the unique_ptr and not
      // the record.
      pointers.push_back(owned.back().get());
    }
  }
  std::vector<std::unique_ptr<tagPhoto>> owned;
  std::vector<tagPhoto*> pointers;
};

// Null when the window has no widget or the widget is no PhotoGrid, which lets tests check for
// both with one pointer.
viewra::PhotoGrid* GridOf(HWND viewerWindow) { return dynamic_cast<viewra::PhotoGrid*>(platform::WidgetOfWindow(viewerWindow)); }

// Style 0 and size 0 with dragging on; the other switches are off except the two a test may
// choose.
QvViewer* MakeViewer(Host& host, HWND* viewerWindow, std::int32_t noLabel = 0, std::int32_t singleSelect = 0) {
  return QvPhotoViewerInstance(viewerWindow, host.window, 400, 300, nullptr, 0, 0, 1, 0, 0, 0, 0, noLabel, 0, 0, singleSelect);
}

// CellRect is in viewport coordinates, so the clicks below go to grid->viewport() and not to the
// grid.
QPoint CentreOf(viewra::PhotoGrid& grid, int place) { return grid.CellRect(place).center(); }

TEST(Viewra, InitAcceptsOnlyItsVersionAndRecordSize) {
  EXPECT_NE(InitQvPhotoViewer(0x02010105, 96), 0);
  EXPECT_EQ(InitQvPhotoViewer(0x02010104, 96), 0);
  EXPECT_EQ(InitQvPhotoViewer(0x02010105, 92), 0);
  // A null parent has no widget, so no viewer is made.
  EXPECT_EQ(QvPhotoViewerInstance(nullptr, nullptr, 10, 10, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
  QvSortPhoto(nullptr, 0, 0);  // unknown instances do nothing
  // The address of a function is a handle that can't be in the table. The lookup fails before the
  // null array and its count of 3 are looked at.
  QvPhotoViewerAdd(reinterpret_cast<QvViewer*>(&InitQvPhotoViewer), nullptr, 3);
}

TEST(Viewra, TellsTheHostWhatTheUserDoes) {
  testing_support::TestApplication();
  Host host;
  host.widget.show();
  HWND viewerWindow = nullptr;
  QvViewer* viewer = MakeViewer(host, &viewerWindow);
  ASSERT_NE(viewer, nullptr);
  viewra::PhotoGrid* grid = GridOf(viewerWindow);
  ASSERT_NE(grid, nullptr);
  // Creation sends exactly one message, and it came before the handle did.
  ASSERT_EQ(host.Codes(), std::vector<UINT>{PVM_VIEW_WINDOW});
  EXPECT_EQ(host.messages[0].wParam, reinterpret_cast<WPARAM>(viewerWindow));

  Records records({u"img10.jpg", u"IMG2.jpg", u"b.png", u"a.jpg"});
  QvBeginUpdate(viewer);
  QvPhotoViewerAdd(viewer, records.pointers.data(), 4);
  QvEndUpdate(viewer);
  host.messages.clear();
  EXPECT_EQ(QvSortPhoto(viewer, 0, 0), 1);
  // Shown by name, digits by value; each record knows its place.
  EXPECT_EQ(grid->Order(), (std::vector<int>{3, 2, 1, 0}));
  // viewer_data[0] holds the shown place: img10.jpg is record 0 but sorts last of four, at place
  // 3, and a.jpg is record 3 at place 0.
  EXPECT_EQ(records.owned[0]->viewer_data[0], 3);
  EXPECT_EQ(records.owned[3]->viewer_data[0], 0);
  EXPECT_EQ(host.Codes(), std::vector<UINT>{PVM_PHOTO_SORTED});

  // A click: the host takes the focus, the focus moves to the record, the selection changes.
  host.messages.clear();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CentreOf(*grid, 1));  // b.png, index 2
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{PVM_FOCUS_REQUEST, PVM_FOCUS_CHANGED, PVM_LIST_SELECTED}));
  // Messages name the record's index, not its place: place 1 shows b.png, which is record 2.
  EXPECT_EQ(host.messages[1].wParam, 2u);
  EXPECT_EQ(records.owned[2]->state, kPhotoStateSelected);
  host.messages.clear();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(*grid, 3));  // img10, index 0
  // Control adds to the selection, so place 3 (record 0) joins place 1 (record 2).
  EXPECT_EQ(records.owned[0]->state & kPhotoStateSelected, kPhotoStateSelected);
  EXPECT_EQ(records.owned[2]->state & kPhotoStateSelected, kPhotoStateSelected);

  // A drag carries copies of the selected records in the shown order.
  std::unique_ptr<QMimeData> dragged = grid->SelectionMimeData();
  auto* photos = dynamic_cast<storyline::PhotoRecordsMimeData*>(dragged.get());
  ASSERT_NE(photos, nullptr);
  ASSERT_EQ(photos->Records().size(), 2u);
  // b.png comes first although its index 2 is higher than 0: the shown order counts, not the
  // host's.
  EXPECT_EQ(photos->Records()[0].caption, u"b.png");
  EXPECT_EQ(photos->Records()[1].path, u"/nonexistent/img10.jpg");

  host.messages.clear();
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CentreOf(*grid, 0));
  ASSERT_FALSE(host.messages.empty());
  // A double click also brings ordinary press events with their own messages, so the last one is
  // what counts. Place 0 is record 3.
  EXPECT_EQ(host.messages.back().message, PVM_PHOTO_DBLCLICK);
  EXPECT_EQ(host.messages.back().wParam, 3u);

  host.messages.clear();
  QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::ShiftModifier, CentreOf(*grid, 2));  // IMG2, index 1
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().message, PVM_PHOTO_RIGHTCLICK);
  // The click data follows the same rule: place 2 shows IMG2.jpg, record 1. The held Shift key is
  // reported in keys.
  EXPECT_EQ(host.messages.back().click.index, 1);
  EXPECT_EQ(host.messages.back().click.keys, kQvKeyShift);
  host.messages.clear();
  // The bottom right corner lies outside all four cells, so the host gets PVM_HEADER_RIGHTCLICK in
  // place of a photo's right click.
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, QPoint(395, 295));
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{PVM_FOCUS_REQUEST, PVM_HEADER_RIGHTCLICK}));

  host.messages.clear();
  // A key combination meant for the host is passed on with Qt's key code in wParam.
  QTest::keyClick(grid, Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(host.Codes(), std::vector<UINT>{PVM_ACCEL_KEY});
  EXPECT_EQ(host.messages[0].wParam, static_cast<WPARAM>(Qt::Key_Q));

  // Caption editing in place: asked, then the new text offered; the host's answer decides.
  host.messages.clear();
  // Home puts the focus on place 0, so F2 edits record 3, a.jpg.
  QTest::keyClick(grid, Qt::Key_Home);
  QTest::keyClick(grid, Qt::Key_F2);
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("first.jpg");
  QTest::keyClick(editor, Qt::Key_Return);
  const std::vector<UINT> codes = host.Codes();
  // Home may send messages of its own first, so the comparison takes the last three, which belong
  // to the edit.
  const std::vector<UINT> tail(codes.end() - 3, codes.end());
  EXPECT_EQ(tail, (std::vector<UINT>{PVM_CAPTION_CHANGING, PVM_CAPTION_CHANGED, PVM_PHOTO_CHANGED}));
  // Second from the end is PVM_CAPTION_CHANGED, the message that carries the text.
  EXPECT_EQ(host.messages[host.messages.size() - 2].text, u"first.jpg");
  // The caption is written because the host answered 1 to that message.
  EXPECT_EQ(records.owned[3]->caption, u"first.jpg");

  host.messages.clear();
  QTest::keyClick(grid, Qt::Key_F2);
  editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Escape);
  // Escape offers no text to the host: PVM_EDIT_END takes the place of the two messages an
  // accepted edit ends with.
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{PVM_CAPTION_CHANGING, PVM_EDIT_END}));
  EXPECT_EQ(records.owned[3]->caption, u"first.jpg");

  host.messages.clear();
  host.preventEdit = true;
  QTest::keyClick(grid, Qt::Key_F2);
  // A refused edit never began, so no PVM_EDIT_END follows.
  EXPECT_EQ(host.Codes(), std::vector<UINT>{PVM_CAPTION_CHANGING});
  // Whatever the earlier edits left in the event queue runs first, so the search below can't find
  // an editor that is about to go.
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->viewport()->findChild<QLineEdit*>(), nullptr);

  // Without labels nothing is edited and the host is not asked.
  host.messages.clear();
  QvSetNoLabel(viewer, 1);
  QTest::keyClick(grid, Qt::Key_F2);
  EXPECT_TRUE(host.messages.empty());

  QvClearPhotoViewer(viewer, nullptr);
  EXPECT_TRUE(grid->Records().empty());
  QvPhotoViewerUnInstance(viewer);
  // The window handle goes with the grid and no longer leads to a widget.
  EXPECT_EQ(platform::WidgetOfWindow(viewerWindow), nullptr);
}

TEST(Viewra, SingleSelectKeepsOneRecordAndKeysMoveIt) {
  testing_support::TestApplication();
  Host host;
  HWND viewerWindow = nullptr;
  QvViewer* viewer = MakeViewer(host, &viewerWindow, 0, 1);
  viewra::PhotoGrid* grid = GridOf(viewerWindow);
  Records records({u"a", u"b", u"c"});
  QvPhotoViewerAdd(viewer, records.pointers.data(), 3);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CentreOf(*grid, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(*grid, 2));
  // Neither Control with a click nor Control+A may widen the selection: record 2 replaces record 0
  // and stays alone.
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(records.owned[0]->state, 0);
  EXPECT_EQ(records.owned[2]->state, kPhotoStateSelected);
  // Left moves from place 2 to place 1 and takes the selection along. Nothing was sorted, so
  // places equal indexes here.
  QTest::keyClick(grid, Qt::Key_Left);
  EXPECT_EQ(records.owned[1]->state, kPhotoStateSelected);
  EXPECT_EQ(records.owned[2]->state, 0);
  QvPhotoViewerUnInstance(viewer);
}

TEST(Viewra, ReparentedViewerKeepsItsRecordsAndTellsTheNewHost) {
  testing_support::TestApplication();
  Host first;
  Host second;
  HWND viewerWindow = nullptr;
  QvViewer* viewer = MakeViewer(first, &viewerWindow);
  viewra::PhotoGrid* grid = GridOf(viewerWindow);
  Records records({u"a", u"b"});
  QvPhotoViewerAdd(viewer, records.pointers.data(), 2);
  QvParentRecreated(viewer, second.window);
  // The same window handle still leads to the same grid, so a host may keep both across the
  // change.
  EXPECT_EQ(GridOf(viewerWindow), grid);
  EXPECT_EQ(grid->parentWidget(), &second.widget);
  EXPECT_EQ(grid->Records().size(), 2u);
  second.widget.resize(500, 200);
  QvPhotoViewerReSize(viewer);
  // QvPhotoViewerReSize takes its size from the parent, so the parent is resized first.
  EXPECT_EQ(grid->size(), QSize(500, 200));
  first.messages.clear();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CentreOf(*grid, 1));
  EXPECT_TRUE(first.messages.empty());
  // The second host's list was never cleared, so this also shows that moving the viewer sent it no
  // PVM_VIEW_WINDOW.
  EXPECT_EQ(second.Codes(), (std::vector<UINT>{PVM_FOCUS_REQUEST, PVM_FOCUS_CHANGED, PVM_LIST_SELECTED}));
  QvPhotoViewerUnInstance(viewer);
}

TEST(Viewra, HostPicturesAreCopied) {
  testing_support::TestApplication();
  Host host;
  HWND viewerWindow = nullptr;
  QvViewer* viewer = MakeViewer(host, &viewerWindow);
  // 48 opaque pixels of one colour, 0x336699, in a picture with the 4:3 shape of the thumbnail
  // box.
  std::vector<std::uint32_t> pixels(8 * 6, 0xFF336699u);
  const TTranThumbnail picture{pixels.data(), 8, 6};
  EXPECT_EQ(QvAddImage1(viewer, &picture, &picture), 1);
  // The same picture added again gets a new id; ids count up from 1.
  EXPECT_EQ(QvAddImage1(viewer, &picture, &picture), 2);
  const TTranThumbnail empty{nullptr, 8, 6};
  // A picture without pixels is refused with 0 and uses up no slot.
  EXPECT_EQ(QvAddImage1(viewer, &empty, &empty), 0);
  pixels.assign(pixels.size(), 0);  // the viewer keeps its own copy
  tagPhoto effect;
  // Points to the first picture added, so the cell draws that one and needs no path.
  effect.image_id = 1;
  effect.caption = u"Fade";
  effect.kind = kPhotoKindEffect;
  tagPhoto* pointer = &effect;
  QvPhotoViewerAdd(viewer, &pointer, 1);
  GridOf(viewerWindow)->resize(200, 150);
  const QImage shown = GridOf(viewerWindow)->grab().toImage();
  // Cells inset their thumbnail by 6 pixels, and (40, 30) is the middle of the 80 x 60 box, well
  // away from edges, caption and selection marks.
  EXPECT_EQ(shown.pixelColor(GridOf(viewerWindow)->CellRect(0).topLeft() + QPoint(6 + 40, 6 + 30)), QColor(0x33, 0x66, 0x99));
  QvPhotoViewerUnInstance(viewer);
}

// The numbers the shown cells' thumbnails tell (image_testing::WriteNumberedPicture), by place;
// places not wholly in view are left out.
std::map<int, int> ShownNumbers(viewra::PhotoGrid& grid) {
  // Grabs the viewport and not the whole grid, so pixel positions agree with CellRect.
  const QImage shown = grid.viewport()->grab().toImage();
  const auto pixel = [&](int x, int y) { return static_cast<std::uint32_t>(shown.pixel(x, y)); };
  std::map<int, int> numbers;
  for (int place = 0; place < static_cast<int>(grid.Order().size()); ++place) {
    const QRect cell = grid.CellRect(place);
    // A cell cut off by the edge would give an unreadable number and a false failure.
    if (!shown.rect().contains(cell)) continue;
    numbers[place] = image_testing::ReadNumberedPicture(pixel, cell.left() + 6, cell.top() + 6, 80, 60);  // view size 0
  }
  return numbers;
}

TEST(Viewra, ThumbnailsFillInVisibleFirstAndBrokenPicturesGetPlaceholders) {
  testing_support::TestApplication();
  testing_support::TempDir folder;
  // 300 pictures, each telling its number: the viewer shows a few rows of them.
  std::vector<std::u16string> paths;
  // The names run from p1000.jpg to p1299.jpg, all of one length, while the number in the picture
  // is the index i.
  for (int i = 0; i < 300; ++i) {
    const fs::path picture = folder / ("p" + std::to_string(1000 + i) + ".jpg");
    image_testing::WriteNumberedPicture(picture, i);
    paths.push_back(platform::ToUtf16(picture.string()));
  }
  testing_support::WriteString(folder / "broken.jpg", "not a picture");
  // Record 1 now points to the text file; p1001.jpg stays in the folder unused.
  paths[1] = platform::ToUtf16((folder / "broken.jpg").string());

  Host host;
  host.widget.show();
  HWND viewerWindow = nullptr;
  QvViewer* viewer = MakeViewer(host, &viewerWindow);
  viewra::PhotoGrid* grid = GridOf(viewerWindow);
  std::vector<std::unique_ptr<tagPhoto>> owned;
  std::vector<tagPhoto*> pointers;
  for (const std::u16string& path : paths) {
    owned.push_back(std::make_unique<tagPhoto>());
    owned.back()->path = path;
    owned.back()->caption = path.substr(path.rfind(u'/') + 1);
    pointers.push_back(owned.back().get());
  }
  QvPhotoViewerAdd(viewer, pointers.data(), static_cast<std::int32_t>(pointers.size()));
  imaging::ThumbnailLoader& loader = grid->Thumbnails();
  // Waits up to 20 seconds for the cells now in view. Events must be pumped on each try, because
  // finished thumbnails reach the grid through this thread's event queue.
  const auto visibleFilledIn = [&] {
    return testing_support::WaitFor(
        [&] {
          QCoreApplication::processEvents();
          return grid->WaitingThumbnails() == 0;
        },
        20s);
  };
  ASSERT_TRUE(visibleFilledIn());
  QCoreApplication::processEvents();  // the last arrivals are drawn
  EXPECT_FALSE(loader.Find(paths[0])->placeholder);
  EXPECT_TRUE(loader.Find(paths[1])->placeholder);
  EXPECT_EQ(loader.Find(paths[0])->width, 80);  // view size 0: 80 x 60
  // Each cell in view shows its own picture; the broken one none of them.
  std::map<int, int> numbers = ShownNumbers(*grid);
  // Without a minimum the loop below would pass on an empty map.
  ASSERT_GE(numbers.size(), 8u);
  for (const auto& [place, number] : numbers) {
    // A place is turned into a record index before comparing. The broken record 1 must read as -1,
    // no number found.
    const int record = grid->Order()[static_cast<std::size_t>(place)];
    EXPECT_EQ(number, record == 1 ? -1 : record) << "place " << place;
  }
  // Far below the visible rows nothing was asked for.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  // Find answers null for a path with no thumbnail. The rounds of events above gave a stray
  // request time to show up.
  EXPECT_EQ(loader.Find(paths[299]), nullptr);
  // Scrolled to the end, the last rows fill in, each cell with its own picture.
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  // The wait looks at the visible places anew, so after the scroll it covers the last rows.
  ASSERT_TRUE(visibleFilledIn());
  QCoreApplication::processEvents();
  numbers = ShownNumbers(*grid);
  // Place 299 must be wholly in view, which proves the scroll reached the end.
  ASSERT_TRUE(numbers.contains(299));
  // Record 1 is far above the view now, so no cell is excused from showing its own number.
  for (const auto& [place, number] : numbers) EXPECT_EQ(number, grid->Order()[static_cast<std::size_t>(place)]) << "place " << place;
  // Closing comes before the records and the temporary folder are destroyed: the grid holds plain
  // pointers to the records, and its loader works on the files.
  QvPhotoViewerUnInstance(viewer);
}

}  // namespace
