// The real storyline control under QTest on Qt's offscreen platform, joined to a project by the
// project library's bridge: the mouse reorders the project, drops insert where they fall, the
// photo limit holds, and what the bridge writes raises no event.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/timeline.h"
#include "image_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "storyline_widget.h"
#include "test_project.h"
#include "test_support.h"
#include "timeline/photo_drag.h"
#include "timeline/timeline.h"
#include "timeline_bridge.h"

namespace {

namespace fs = std::filesystem;
using projara_test::DataOf;
using storyline::Box;
using storyline::StorylineWidget;
using testing_support::TempDir;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// Records the events the control raises and hands them on to the bridge.
struct EventSpy {
  TimelineBridge* bridge = nullptr;
  std::vector<int> codes;
  static std::intptr_t Hear(int code, std::uintptr_t wParam, std::intptr_t lParam, void* user) {
    auto* spy = static_cast<EventSpy*>(user);
    spy->codes.push_back(code);
    return spy->bridge ? spy->bridge->OnTimelineEvent(code, wParam, lParam) : 0;
  }
};

class StorylineWidgetTest : public testing::Test {
 protected:
  StorylineWidgetTest() {
    const TimelineRect rect{0, 0, 900, 146};
    const TimelineCreateParams params{1, {0, 0, 0, -1, 0}};
    timeline = CreateTimeline(nullptr, &rect, &params);
    widget = static_cast<StorylineWidget*>(GetTimelineHwnd(timeline));
    widget->show();
    PFRegistNotifyHwnd(file, announcements.Window());
  }
  ~StorylineWidgetTest() override {
    EFTDestroy(bridge);
    DestroyTimeline(timeline);
    PFUnregistNotifyHwnd(file, announcements.Window());
    PFDestroy(file);
  }

  ProjectData* Data() const { return PFGetProjectData(file); }
  storyline::Storyline& Model() const { return widget->Model(); }
  QWidget& Canvas() const { return widget->Canvas(); }

  // A small photo that tells its number (image_testing::WriteNumberedPicture); kBroken writes a
  // file that is no picture.
  std::u16string MakePhoto(const std::string& name, int number) {
    const fs::path path = dir / name;
    if (number == kBroken) {
      testing_support::WriteString(path, "\xFF\xD8 not a picture");
    } else {
      image_testing::WriteNumberedPicture(path, number);
    }
    return U16(path);
  }
  static constexpr int kBroken = -1;

  // Photos p1, p2, ... in the project, then the bridge that shows them.
  void StartWith(const std::vector<int>& numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      BaseElement* photo = PDInsertElement(Data(), 0, 0, nullptr);
      IESetFileName(photo, MakePhoto("p" + std::to_string(i + 1) + ".jpg", numbers[i]).c_str());
    }
    bridge = EFTCreate(timeline, file);
    ASSERT_NE(bridge, nullptr);
  }

  std::string Order() const {
    std::string order;
    for (std::int32_t i = 0; i < PDGetElementCount(Data(), 0); ++i) {
      if (!order.empty()) order += ' ';
      order += fs::path(platform::ToUtf8(IEGetFileName(PDGetElement(Data(), 0, i)))).stem().string();
    }
    return order;
  }

  QPoint CentreOfPhoto(int number) const {
    const int index = Model().Clips().PhotoClipIndex(number);
    const Box box = static_cast<storyline::StorylineCanvas&>(Canvas()).Layout().Boxes(Model().Clips())[static_cast<std::size_t>(index)];
    return {box.CentreX(), box.y + box.height / 2};
  }

  // The numbers the photo clips' thumbnails tell, in storyline order: each thumbnail stands at
  // the left of its box's inside (3 pixels in), as high as that and 4:3.
  std::vector<int> ShownNumbers() const {
    auto& canvas = static_cast<storyline::StorylineCanvas&>(Canvas());
    const QImage shown = canvas.grab().toImage();
    const auto pixel = [&](int x, int y) { return static_cast<std::uint32_t>(shown.pixel(x, y)); };
    const std::vector<Box> boxes = canvas.Layout().Boxes(Model().Clips());
    std::vector<int> numbers;
    for (int number = 0; number < Model().Clips().PhotoCount(); ++number) {
      const Box& box = boxes[static_cast<std::size_t>(Model().Clips().PhotoClipIndex(number))];
      const int height = box.height - 6;
      numbers.push_back(image_testing::ReadNumberedPicture(pixel, box.x + 3, box.y + 3, height * 4 / 3, height));
    }
    return numbers;
  }

  // Lets the thumbnails arrive: true once every photo clip has one, within a deadline.
  bool WaitForThumbnails() {
    auto& canvas = static_cast<storyline::StorylineCanvas&>(Canvas());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      bool all = true;
      for (const storyline::Clip& clip : Model().Clips().All()) {
        if (clip.IsPhoto() && !canvas.Thumbnails().Find(clip.name)) all = false;
      }
      if (all) {
        QApplication::processEvents();  // the last arrivals are drawn
        return true;
      }
    }
    return false;
  }

  TempDir dir;
  ProjectFile* file = PFCreate();
  projara_test::WindowRecorder announcements;
  TimelineControl* timeline = nullptr;
  StorylineWidget* widget = nullptr;
  TimelineBridge* bridge = nullptr;
};

TEST_F(StorylineWidgetTest, MouseDragReordersTheProject) {
  StartWith({11, 22, 33, 44});
  const TransParam fade{u"Fade", 2.0, 0, 0, 0, 0, 0, 0.0, 0.0};
  PDSetElementTransParam(Data(), PDGetElement(Data(), 0, 1), &fade);
  AudioItem narration{};
  std::copy_n(u"voice.mp3", 10, narration.filename);
  narration.length = 3.6;
  IESetDubbing(PDGetElement(Data(), 0, 2), &narration);
  ASSERT_TRUE(WaitForThumbnails());
  widget->grab().save(QString::fromStdString((platform::UserDataDir() / "storyline.png").string()));
  EXPECT_EQ(ShownNumbers(), (std::vector<int>{11, 22, 33, 44}));

  // The third photo dragged in front of the first.
  const QPoint from = CentreOfPhoto(2);
  const QPoint to(CentreOfPhoto(0).x() - 20, from.y());
  QTest::mousePress(&Canvas(), Qt::LeftButton, {}, from);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(&Canvas(), from + (to - from) * step / 4);
  QTest::mouseRelease(&Canvas(), Qt::LeftButton, {}, to);
  EXPECT_EQ(Order(), "p3 p1 p2 p4");
  QApplication::processEvents();
  EXPECT_EQ(ShownNumbers(), (std::vector<int>{33, 11, 22, 44}));
  // The project took the clips' times and keeps the transition into p2.
  for (std::int32_t i = 0; i < 4; ++i) {
    const storyline::Clip& clip = Model().Clips().At(Model().Clips().PhotoClipIndex(i));
    EXPECT_EQ(clip.element, PDGetElement(Data(), 0, i));
    EXPECT_EQ(clip.begin, BEGetBeginTime(PDGetElement(Data(), 0, i)));
  }
  EXPECT_NE(IEGetHeadTrans(PDGetElement(Data(), 0, 2)), nullptr);

  // Selecting a clip and pressing Delete removes its photo from the project.
  QTest::mouseClick(&Canvas(), Qt::LeftButton, {}, CentreOfPhoto(3));
  ASSERT_FALSE(DataOf(announcements.events, PFN_CLIP_CLICK).empty());
  EXPECT_EQ(DataOf(announcements.events, PFN_CLIP_CLICK).back(), reinterpret_cast<std::intptr_t>(PDGetElement(Data(), 0, 3)));
  QTest::keyClick(&Canvas(), Qt::Key_Delete);
  EXPECT_EQ(Order(), "p3 p1 p2");
}

TEST_F(StorylineWidgetTest, DroppedViewerRecordsGoWhereTheyFall) {
  StartWith({11, 22});
  tagPhoto photo;
  photo.path = MakePhoto("dropped.jpg", 77);
  photo.state = kPhotoStateSelected;
  tagPhoto broken = photo;
  broken.path = MakePhoto("broken.jpg", kBroken);
  auto* data = new storyline::PhotoRecordsMimeData({photo, broken});
  const QPointF at(CentreOfPhoto(1).x() - 10, 30);  // left of the second photo's middle
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Canvas(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Canvas(), &drop);
  delete data;
  EXPECT_EQ(Order(), "p1 dropped broken p2");
  // The broken picture gets the placeholder and a line in the log.
  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_EQ(ShownNumbers(), (std::vector<int>{11, 77, -1, 22}));
  auto& canvas = static_cast<storyline::StorylineCanvas&>(Canvas());
  EXPECT_TRUE(canvas.Thumbnails().Find(broken.path)->placeholder);
  const std::string log = testing_support::ReadString(platform::UserDataDir() / "Log" / "Log.txt");
  EXPECT_NE(log.find(std::string("b\0r\0o\0k\0e\0n\0.\0j\0p\0g", 19)), std::string::npos);
  // The thumbnails' progress reached the main window, ending at 100.
  ASSERT_FALSE(DataOf(announcements.events, PFN_CLIPS_LOAD_PROGRESS).empty());
  EXPECT_EQ(DataOf(announcements.events, PFN_CLIPS_LOAD_PROGRESS).back(), 100);
}

TEST_F(StorylineWidgetTest, AtMostTwoHundredPhotos) {
  StartWith({});
  const std::u16string path = MakePhoto("many.jpg", 5);
  const std::vector<const char16_t*> paths(205, path.c_str());
  PDInsertImages(Data(), 0, paths.data(), static_cast<std::int32_t>(paths.size()), 7, 0);
  EXPECT_EQ(Model().Clips().PhotoCount(), 200);
  EXPECT_EQ(PDGetElementCount(Data(), 0), 200);
  EXPECT_EQ(DataOf(announcements.events, PFN_OVER_CLIP_COUNT), (std::vector<std::intptr_t>{200}));
  announcements.events.clear();
  PDInsertImages(Data(), 0, paths.data(), 1, 7, 0);
  EXPECT_EQ(PDGetElementCount(Data(), 0), 200);
  EXPECT_EQ(DataOf(announcements.events, PFN_OVER_CLIP_COUNT), (std::vector<std::intptr_t>{200}));
}

TEST_F(StorylineWidgetTest, WhatTheBridgeWritesRaisesNoEvent) {
  StartWith({11, 22, 33});
  EventSpy spy{bridge, {}};
  SetTimelineNotify(timeline, EventSpy::Hear, &spy);
  const TransParam wipe{u"Wipe", 3.0, 0, 0, 0, 0, 0, 0.0, 0.0};
  PDSetElementTransParam(Data(), PDGetElement(Data(), 0, 2), &wipe);  // a clip added, later ones retimed
  AudioItem narration{};
  std::copy_n(u"voice.mp3", 10, narration.filename);
  narration.length = 12.0;
  IESetDubbing(PDGetElement(Data(), 0, 0), &narration);  // the photo grows, the later ones move
  const fs::path saved = dir / "show.tvp";
  ASSERT_GT(PFSaveAs(file, U16(saved).c_str()), 0);
  ASSERT_EQ(PFLoad(file, U16(saved).c_str()), 1);  // cleared and filled again
  EXPECT_EQ(Model().Clips().GetClipCount(), 4);
  EXPECT_EQ(Model().Clips().All()[0].narrationLength, 12);
  EXPECT_TRUE(spy.codes.empty());
  // A user's action does raise events, and the project follows.
  QTest::mouseClick(&Canvas(), Qt::LeftButton, {}, CentreOfPhoto(1));
  QTest::keyClick(&Canvas(), Qt::Key_Delete);
  EXPECT_EQ(spy.codes, (std::vector<int>{DMC_CLIPS_SELECT, DMC_CLIP_CLICK, DMC_CLIPS_REMOVING, DMC_CLIPS_DELETE,
                                         DMC_CLIPS_SELECT}));
  EXPECT_EQ(PDGetElementCount(Data(), 0), 2);
}

TEST(TimelineFlatTest, UnknownHandlesDoNothing) {
  auto* stranger = reinterpret_cast<TimelineControl*>(0x1234);
  EXPECT_EQ(SendTimelineCommand(stranger, TLC_QUERY_CAN_APPLY, 0, 0), 0);
  EXPECT_EQ(GetTimelineClipList(stranger), nullptr);
  EXPECT_EQ(GetTimelineHwnd(stranger), nullptr);
  RefreshTimeline(stranger);
  DestroyTimeline(stranger);
  TimelineControl* timeline = CreateTimeline(nullptr, nullptr, nullptr);
  ASSERT_NE(GetTimelineClipList(timeline), nullptr);
  ShutdownTimeline();  // destroys what is left
  EXPECT_EQ(GetTimelineClipList(timeline), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
