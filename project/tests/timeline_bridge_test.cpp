// The storyline bridge on a recording clip list: filling the control, relaying requests, the
// narration rule, the control's events, the resynchronisation of the project with clip lists
// the bridge must not trust, and the two preview projects.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/timeline.h"
#include "elements.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "project_data.h"
#include "project_file.h"
#include "projara/projara.h"
#include "recording_timeline.h"
#include "test_project.h"
#include "test_support.h"
#include "timeline_bridge.h"
#include "values.h"

namespace {

namespace fs = std::filesystem;
using projara_test::DataOf;
using projara_test::Events;
using projara_test::H;
using projara_test::MakeTransition;
using projara_test::RecordingTimeline;
using projara_test::U16;
using projara_test::WindowRecorder;
using testing_support::TempDir;

std::string Utf8(std::u16string_view text) { return platform::ToUtf8(text); }

// A photo by its file name without ".jpg", followed by "<ID" when it has a transition.
std::string Describe(ProjectData* project) {
  std::string text;
  for (std::int32_t i = 0; i < PDGetElementCount(project, 0); ++i) {
    BaseElement* photo = PDGetElement(project, 0, i);
    std::string name = Utf8(IEGetFileName(photo));
    if (name.ends_with(".jpg")) name.resize(name.size() - 4);
    if (!text.empty()) text += ' ';
    text += name;
    if (const TransParam* head = IEGetHeadTrans(photo)) text += "<" + Utf8(projara::ArrayText(head->strTransID));
  }
  return text;
}

std::string Times(ProjectData* project) {
  std::string text;
  for (std::int32_t i = 0; i < PDGetElementCount(project, 0); ++i) {
    BaseElement* photo = PDGetElement(project, 0, i);
    char item[64];
    std::snprintf(item, sizeof item, "%s(%g,%g)", text.empty() ? "" : " ", BEGetBeginTime(photo), BEGetEndTime(photo));
    text += item;
    if (const TransParam* head = IEGetHeadTrans(photo)) text += "<" + Utf8(projara::ArrayText(head->strTransID));
  }
  return text;
}

// Every transition is the head of one photo and the tail of the photo before it, and nothing
// else points to a transition.
void ExpectLinked(ProjectData* project) {
  const std::int32_t count = PDGetElementCount(project, 0);
  for (std::int32_t i = 0; i < count; ++i) {
    BaseElement* photo = PDGetElement(project, 0, i);
    BaseElement* next = i + 1 < count ? PDGetElement(project, 0, i + 1) : nullptr;
    if (i == 0) {
      EXPECT_EQ(IEGetHeadTrans(photo), nullptr);
    }
    EXPECT_EQ(IEGetTailTrans(photo), next ? IEGetHeadTrans(next) : nullptr) << "photo " << i;
  }
}

// Every photo clip refers to a photo of the project; a transition clip refers to the transition
// of the photo clip after it, or to nothing.
void ExpectClipsMatch(const RecordingTimeline& timeline, ProjectData* project) {
  for (std::size_t k = 0; k < timeline.clips.size(); ++k) {
    const TimelineClip& clip = timeline.clips[k];
    if (clip.kind == kClipPhoto) {
      EXPECT_GE(PDGetElementIndex(project, static_cast<BaseElement*>(clip.element), nullptr), 0) << "clip " << k;
      continue;
    }
    if (!clip.element) continue;
    const bool beforePhoto = k > 0 && k + 1 < timeline.clips.size() && timeline.clips[k + 1].kind == kClipPhoto;
    ASSERT_TRUE(beforePhoto) << "clip " << k << " keeps a transition it does not lead into";
    EXPECT_EQ(clip.element, IEGetHeadTrans(static_cast<BaseElement*>(timeline.clips[k + 1].element))) << "clip " << k;
  }
}

class BridgeTest : public testing::Test {
 protected:
  BridgeTest() { PFRegistNotifyHwnd(file, window.Window()); }
  ~BridgeTest() override {
    EFTDestroy(bridge);
    PFUnregistNotifyHwnd(file, window.Window());
    PFDestroy(file);
  }

  ProjectData* Data() const { return PFGetProjectData(file); }

  // Photos pN named on from the photos there are, placed as the project places new photos:
  // (0, 6), (4, 10), (8, 14) ...
  std::vector<BaseElement*> AddPhotos(int count) {
    std::vector<BaseElement*> photos;
    const int there = PDGetElementCount(Data(), 0);
    for (int i = there + 1; i <= there + count; ++i) {
      BaseElement* photo = PDInsertElement(Data(), 0, 0, nullptr);
      IESetFileName(photo, platform::ToUtf16("p" + std::to_string(i) + ".jpg").c_str());
      photos.push_back(photo);
    }
    return photos;
  }

  // The transition "T<n>" into photo n (1-based) of layer 0.
  void Join(int n, double seconds = 2.0) {
    const TransParam transition = MakeTransition(platform::ToUtf16("T" + std::to_string(n)), seconds);
    PDSetElementTransParam(Data(), PDGetElement(Data(), 0, n - 1), &transition);
  }

  void Start() {
    bridge = EFTCreate(&timeline, file);
    ASSERT_NE(bridge, nullptr);
    timeline.calls.clear();
    window.events.clear();
  }

  ProjectFile* file = PFCreate();
  WindowRecorder window;
  RecordingTimeline timeline;
  TimelineBridge* bridge = nullptr;
};

TEST_F(BridgeTest, FillingAddsPhotoAndTransitionClipsWithProgress) {
  AddPhotos(3);
  Join(2);
  Join(3);
  window.events.clear();
  bridge = EFTCreate(&timeline, file);
  EXPECT_EQ(timeline.calls, (std::vector<std::string>{"clear", "photo p1.jpg", "photo p2.jpg", "transition T2 -> p2.jpg",
                                                      "photo p3.jpg", "transition T3 -> p3.jpg", "refresh"}));
  EXPECT_EQ(DataOf(window.events, PFN_CLIPS_LOAD_PROGRESS), (std::vector<std::intptr_t>{0, 33, 66, 100}));
  // A transition clip spans from its photo's begin to the end of the photo before.
  EXPECT_EQ(timeline.clips[1].begin, 4.0);
  EXPECT_EQ(timeline.clips[1].end, 6.0);

  // A new project, and an empty one, fill the control again; an empty layer announces nothing.
  timeline.calls.clear();
  window.events.clear();
  PDDeleteAllElements(Data());
  EXPECT_EQ(timeline.calls, (std::vector<std::string>{"clear", "refresh"}));
  EXPECT_TRUE(DataOf(window.events, PFN_CLIPS_LOAD_PROGRESS).empty());
}

TEST_F(BridgeTest, AddedClipsAndInsertRequestsReachTheControl) {
  AddPhotos(1);
  Start();
  AddPhotos(2);
  Join(3);
  timeline.calls.clear();
  window.events.clear();
  file->OnNotify(PFN_CLIPS_ADDED, 1);
  EXPECT_EQ(timeline.calls, (std::vector<std::string>{"photo p2.jpg", "photo p3.jpg", "transition T3 -> p3.jpg",
                                                      "command 5008 0x00000003"}));
  EXPECT_EQ(DataOf(window.events, PFN_CLIPS_LOAD_PROGRESS), (std::vector<std::intptr_t>{0, 50, 100}));
  timeline.calls.clear();
  file->OnNotify(PFN_CLIPS_ADDED, 3);
  EXPECT_EQ(timeline.calls, (std::vector<std::string>{"command 5008 0x00000003"}));

  const char16_t* paths[] = {u"a.jpg", u"b.jpg", u"c.jpg"};
  std::intptr_t passed = 0;
  timeline.onCommand = [&](int, std::uintptr_t, std::intptr_t lParam) {
    passed = lParam;
    return 0;
  };
  timeline.calls.clear();
  PDInsertImages(Data(), 0, paths, 3, 7, 0);
  EXPECT_EQ(timeline.calls, (std::vector<std::string>{"command 5014 0x00070003"}));
  EXPECT_EQ(passed, H(paths));
}

TEST_F(BridgeTest, NarrationLengthensThePhotoWhenItNeedsAWholeSecondMore) {
  const std::vector<BaseElement*> photos = AddPhotos(3);  // the first photo's span is 4 s
  Start();
  struct Case {
    double narration;
    int stored;
    const char* times;
  };
  for (const Case& c : {Case{4.3, 4, "(0,6) (4,10) (8,14)"}, Case{9.6, 10, "(0,12) (10,16) (14,20)"}}) {
    SCOPED_TRACE(c.narration);
    AudioItem narration = projara_test::MakeAudioItem(u"voice.mp3");
    narration.length = c.narration;
    IESetDubbing(photos[0], &narration);
    EXPECT_EQ(Times(Data()), c.times);
    EXPECT_EQ(timeline.clips[0].narrated, 1);
    EXPECT_EQ(timeline.clips[0].narration_length, c.stored);
    for (std::size_t i = 0; i < photos.size(); ++i) {
      EXPECT_EQ(timeline.clips[i].begin, BEGetBeginTime(photos[i]));
      EXPECT_EQ(timeline.clips[i].end, BEGetEndTime(photos[i]));
    }
  }
  // Every shift was announced to the windows.
  EXPECT_EQ(DataOf(window.events, PFN_ELEMENT_CHANGED).size(), 1u + 2u * 2u);
  IESetDubbing(photos[0], nullptr);
  EXPECT_EQ(timeline.clips[0].narrated, 0);
  EXPECT_EQ(timeline.clips[0].narration_length, 0);
  EXPECT_EQ(timeline.calls.back(), "refresh");
}

// The timing rule of a long transition lengthens the photo before and moves every later one:
// all their clips follow.
TEST_F(BridgeTest, ChangedTransitionUpdatesEveryLaterClip) {
  AddPhotos(4);
  Start();
  Join(2, 5.0);
  EXPECT_EQ(Times(Data()), "(0,7) (2,14)<T2 (12,18) (16,22)");
  ASSERT_EQ(timeline.clips.size(), 5u);
  std::size_t photo = 0;
  for (const TimelineClip& clip : timeline.clips) {
    if (clip.kind != kClipPhoto) continue;
    BaseElement* element = PDGetElement(Data(), 0, static_cast<std::int32_t>(photo++));
    EXPECT_EQ(clip.element, element);
    EXPECT_EQ(clip.begin, BEGetBeginTime(element));
    EXPECT_EQ(clip.end, BEGetEndTime(element));
  }
  EXPECT_EQ(timeline.clips[1].kind, kClipTransition);
  EXPECT_EQ(timeline.clips[1].begin, 2.0);
  EXPECT_EQ(timeline.clips[1].end, 7.0);
  // Applying it again replaces the clip instead of adding a second one.
  Join(2, 5.0);
  EXPECT_EQ(timeline.clips.size(), 5u);
}

TEST_F(BridgeTest, SelectionSetsStateBitsAndAnnouncesTheWords) {
  const std::vector<BaseElement*> photos = AddPhotos(2);
  Start();
  timeline.clips[1].selected = 1;
  struct Case {
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::intptr_t announced;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{0, 1, 0x10000}, Case{3, 0x12, 0x120003}}) {
    window.events.clear();
    timeline.Raise(DMC_CLIPS_SELECT, c.wParam, c.lParam);
    // The state bits change silently.
    EXPECT_EQ(window.events, (Events{{PFN_SELECTION_CHANGED, c.announced}}));
  }
  EXPECT_EQ(BEGetState(photos[0]), 0);
  EXPECT_EQ(BEGetState(photos[1]), 1);
  timeline.clips[1].selected = 0;
  timeline.Raise(DMC_QUERY_CLIP_STATE, 0, H(photos[1]));
  EXPECT_EQ(BEGetState(photos[1]), 0);
  timeline.Raise(DMC_QUERY_CLIP_STATE, 0, 0);
}

TEST_F(BridgeTest, EventsAreRelayedOnlyForElementsOfTheProject) {
  const std::vector<BaseElement*> photos = AddPhotos(2);
  ProjectFile* other = PFCreate();
  BaseElement* foreign = PDInsertElement(PFGetProjectData(other), 0, 0, nullptr);
  Start();
  timeline.Raise(DMC_CLIP_CLICK, 0, H(photos[1]));
  timeline.Raise(DMC_CLIP_CLICK, 0, H(foreign));
  timeline.Raise(DMC_CLIP_DOUBLECLK, 0, 0);  // a transition clip
  timeline.Raise(DMC_CLIP_DOUBLECLK, 0, H(foreign));
  timeline.Raise(DMC_CLIPS_LOAD_PROGRESS, 0, 42);
  timeline.Raise(DMC_OVER_CLIP_COUNT, 0, 200);
  void* leaving[] = {photos[0], foreign, photos[1], nullptr};
  timeline.Raise(DMC_CLIPS_REMOVING, 0, H(leaving));
  EXPECT_EQ(window.events, (Events{{PFN_CLIP_CLICK, H(photos[1])},
                                   {PFN_CLIP_DOUBLECLK, 0},
                                   {PFN_CLIPS_LOAD_PROGRESS, 42},
                                   {PFN_OVER_CLIP_COUNT, 200},
                                   {PFN_ELEMENT_REMOVING, H(photos[0])},
                                   {PFN_ELEMENT_REMOVING, H(photos[1])}}));
  PFDestroy(other);
}

// A drop of viewer records inserts the selected photos one by one at the drop point; the
// transition effect among them is the control's business.
TEST_F(BridgeTest, DroppedSelectedPhotosAreInsertedOneByOne) {
  Start();
  auto record = [](std::u16string path, std::int32_t state, std::int32_t kind) {
    tagPhoto photo;
    photo.path = std::move(path);
    photo.state = state;
    photo.kind = kind;
    if (kind == kPhotoKindEffect) photo.name = u"Fade";
    return photo;
  };
  const tagPhoto records[] = {record(u"/photos/a.jpg", kPhotoStateSelected, kPhotoKindPhoto),
                              record(u"/photos/b.jpg", 0, kPhotoKindPhoto),
                              record(u"", kPhotoStateSelected, kPhotoKindEffect),
                              record(u"/photos/c.jpg", kPhotoStateSelected | 1, kPhotoKindPhoto)};
  const tagPhoto* pointers[] = {&records[0], &records[1], &records[2], &records[3]};
  const TimelineDropRecord drop{4, pointers};
  std::vector<std::pair<std::int32_t, std::string>> requests;
  window.react = [&](int code, std::intptr_t data) {
    if (code != PFN_INSERT_IMAGES) return;
    const auto* request = reinterpret_cast<const InsertImagesRequest*>(data);
    ASSERT_EQ(request->count, 1);
    requests.emplace_back(request->insert_mode, Utf8(request->paths[0]));
  };
  timeline.Raise(DMC_FILES_DROP, 0, H(&drop));
  EXPECT_EQ(requests, (std::vector<std::pair<std::int32_t, std::string>>{{10, "/photos/a.jpg"}, {10, "/photos/c.jpg"}}));
  EXPECT_EQ(timeline.calls, (std::vector<std::string>{"command 5014 0x000a0001", "command 5014 0x000a0001", "refresh"}));
  window.react = nullptr;
}

// The control inserts the clip for an insert request and reports the change from inside the
// bridge's own command; the bridge creates the photo then and there.
TEST_F(BridgeTest, TheControlMayReportChangesFromInsideTheBridgesCommands) {
  AddPhotos(1);
  Start();
  timeline.onCommand = [&](int command, std::uintptr_t wParam, std::intptr_t lParam) -> std::intptr_t {
    if (command != TLC_INSERT_FILES) return 0;
    const auto* paths = reinterpret_cast<const char16_t* const*>(lParam);
    for (std::uintptr_t i = 0; i < (wParam & 0xFFFF); ++i) {
      const double begin = timeline.clips.back().end - 2.0;
      timeline.clips.push_back(RecordingTimeline::PhotoClip(nullptr, paths[i], begin, begin + 6.0));
    }
    timeline.Raise(DMC_CLIPS_ADDED);
    return 0;
  };
  const char16_t* paths[] = {u"p2.jpg", u"p3.jpg"};
  PDInsertImages(Data(), 0, paths, 2, 7, 0);
  EXPECT_EQ(Times(Data()), "(0,6) (4,10) (8,14)");
  EXPECT_EQ(Describe(Data()), "p1 p2 p3");
  ExpectClipsMatch(timeline, Data());
  // The bridge made the project follow silently and announced one reset.
  EXPECT_EQ(DataOf(window.events, PFN_PROJECT_RESET).size(), 1u);
  EXPECT_TRUE(DataOf(window.events, PFN_ELEMENT_INSERTED).empty());
}

TEST_F(BridgeTest, DeletedClipsDeleteTheirPhotos) {
  const std::vector<BaseElement*> photos = AddPhotos(3);
  Join(2);
  Join(3);
  Start();
  // The control took the second photo and the transition into it away.
  timeline.clips.erase(timeline.clips.begin() + 1, timeline.clips.begin() + 3);
  ProjectFile* other = PFCreate();
  BaseElement* foreign = PDInsertElement(PFGetProjectData(other), 0, 0, nullptr);
  void* deleted[] = {photos[1], foreign, photos[1], nullptr};
  timeline.Raise(DMC_CLIPS_DELETE, 0, H(deleted));
  EXPECT_EQ(Describe(Data()), "p1 p3<T3");
  EXPECT_EQ(DataOf(window.events, PFN_ELEMENT_DELETED), (std::vector<std::intptr_t>{H(photos[1])}));
  ExpectLinked(Data());
  ExpectClipsMatch(timeline, Data());
  PFDestroy(other);

  timeline.Raise(DMC_CLIPS_DELETE_ALL);
  EXPECT_EQ(PDGetLayerCount(Data()), 0);
  EXPECT_TRUE(timeline.clips.empty());
}

// Clip lists as the user or a faulty control may leave them. Photo clips: "pN" (the project's
// photo N), "new:X", "stale:X" (a deleted photo), "foreign:X" (a photo of another project);
// transition clips: "tN" (photo N's transition), "tnew:ID", "tstale:ID" (a freed transition),
// "tforeign:ID" (another project's). A photo element is taken only once; unknown pointers give
// new photos and transitions, and transitions that join nothing are freed. The sanitizer build
// checks that nothing stale is touched and every transition is freed once.
struct ResyncCase {
  const char* name;
  const char* clips;
  const char* project;
  friend void PrintTo(const ResyncCase& c, std::ostream* out) { *out << c.clips; }
};

class ResynchroniseTest : public BridgeTest, public testing::WithParamInterface<ResyncCase> {};

TEST_P(ResynchroniseTest, ProjectFollowsTheClips) {
  const std::vector<BaseElement*> photos = AddPhotos(3);
  Join(2);
  Join(3);
  // Elements that no longer exist and elements of another project.
  ProjectFile* other = PFCreate();
  ProjectData* otherData = PFGetProjectData(other);
  PDInsertElement(otherData, 0, 0, nullptr);
  BaseElement* foreign = PDInsertElement(otherData, 0, 0, nullptr);
  const TransParam foreignTransition = MakeTransition(u"F", 2.0);
  PDSetElementTransParam(otherData, foreign, &foreignTransition);
  BaseElement* stale = PDInsertElement(Data(), 0, 0, nullptr);
  const TransParam staleTransition = MakeTransition(u"S", 2.0);
  PDSetElementTransParam(Data(), stale, &staleTransition);
  const void* freedTransition = IEGetHeadTrans(stale);
  PDDeleteElement(Data(), 0, stale);
  Start();

  timeline.clips.clear();
  double time = 0.0;
  std::string token;
  std::istringstream clips(GetParam().clips);
  while (clips >> token) {
    const std::size_t colon = token.find(':');
    const std::string kind = token.substr(0, colon);
    const std::u16string name = platform::ToUtf16(colon == std::string::npos ? "" : token.substr(colon + 1));
    if (token[0] == 'p') {
      BaseElement* photo = photos[static_cast<std::size_t>(token[1] - '1')];
      timeline.clips.push_back(RecordingTimeline::PhotoClip(photo, IEGetFileName(photo), time, time + 6.0));
    } else if (kind == "new" || kind == "stale" || kind == "foreign") {
      void* element = kind == "new" ? nullptr : kind == "stale" ? stale : foreign;
      timeline.clips.push_back(RecordingTimeline::PhotoClip(element, name + u".jpg", time, time + 6.0));
    } else if (kind == "tnew" || kind == "tstale" || kind == "tforeign") {
      const void* element = kind == "tnew" ? nullptr : kind == "tstale" ? freedTransition : IEGetHeadTrans(foreign);
      timeline.clips.push_back(RecordingTimeline::TransitionClip(const_cast<void*>(element), name, time, time + 2.0));
    } else {
      const TransParam* head = IEGetHeadTrans(photos[static_cast<std::size_t>(token[1] - '1')]);
      timeline.clips.push_back(RecordingTimeline::TransitionClip(const_cast<TransParam*>(head),
                                                                 platform::ToUtf16("T" + token.substr(1)), time, time + 2.0));
    }
    time += 4.0;
  }
  timeline.Raise(DMC_CLIPS_MOVED);

  EXPECT_EQ(Describe(Data()), GetParam().project);
  ExpectLinked(Data());
  ExpectClipsMatch(timeline, Data());
  EXPECT_EQ(DataOf(window.events, PFN_PROJECT_RESET).size(), 1u);
  EXPECT_EQ(window.events.size(), 1u);  // nothing else reached the windows
  PFDestroy(other);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ResynchroniseTest,
    testing::Values(ResyncCase{"ThirdPhotoDraggedToTheFront", "p3 p1 t2 p2", "p3 p1 p2<T2"},
                    ResyncCase{"TransitionAtTheFront", "t2 p1 p2 t3 p3", "p1 p2 p3<T3"},
                    ResyncCase{"TransitionAtTheEnd", "p1 t2 p2 p3 t3", "p1 p2<T2 p3"},
                    ResyncCase{"TransitionsInARow", "p1 t2 t3 p2 p3", "p1 p2<T3 p3"},
                    ResyncCase{"NewTransitionAtTheFront", "tnew:X p1 p2 p3", "p1 p2 p3"},
                    ResyncCase{"NewPhotoAndTransition", "p1 new:n tnew:Fade p2 t3 p3", "p1 n p2<Fade p3<T3"},
                    ResyncCase{"StaleForeignAndRepeatedPhotos", "p1 stale:s t2 foreign:f p1 p2", "p1 s f<T2 p1 p2 p3"},
                    ResyncCase{"RepeatedTransition", "p1 t2 p2 t2 p3", "p1 p2<T2 p3<T2"},
                    ResyncCase{"StaleAndForeignTransitions", "p1 tstale:S p2 tforeign:F p3", "p1 p2<S p3<F"}),
    [](const testing::TestParamInfo<ResyncCase>& info) { return std::string(info.param.name); });

// ---- Previews.

class PreviewTest : public BridgeTest {
 protected:
  // Four photos (0, 6), (4, 10), (8, 14), (12, 18) joined by 2 s transitions T2, T3, T4.
  void MakeFour() {
    photos = AddPhotos(4);
    for (int n = 2; n <= 4; ++n) Join(n);
    PDSetBackgndMusic(Data(), u"music.mp3");
    ExportSettings settings = *PDGetExportSettings(Data());
    settings.export_type = kExportHtml;
    settings.width = 800;
    PDSetExportSettings(Data(), &settings);
    Start();
  }
  void Select(const std::vector<std::size_t>& clips) {
    for (TimelineClip& clip : timeline.clips) clip.selected = 0;
    for (std::size_t k : clips) timeline.clips[k].selected = 1;
  }
  std::vector<BaseElement*> photos;
};

// Clip positions: 0 p1, 1 t2, 2 p2, 3 t3, 4 p3, 5 t4, 6 p4.
struct SelectionCase {
  const char* name;
  std::vector<std::size_t> selected;
  const char* preview;
  friend void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }
};

class SelectionPreviewTest : public PreviewTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionPreviewTest, CopiesTheSelectedPart) {
  MakeFour();
  Select(GetParam().selected);
  ProjectData* preview = EFTCreateProjectDataFromSelected(bridge);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(Times(preview), GetParam().preview);
  ExpectLinked(preview);
  // A new project with the edited project's export settings as a SWF.
  EXPECT_EQ(std::u16string(PDGetBackgndMusic(preview)), u"");
  EXPECT_EQ(PDGetExportSettings(preview)->export_type, kExportSwf);
  EXPECT_EQ(PDGetExportSettings(preview)->width, 800);
  for (std::int32_t i = 0; i < PDGetElementCount(preview, 0); ++i) {
    EXPECT_EQ(std::u16string(IEGetEffect(PDGetElement(preview, 0, i))), u"");
  }
  EFTDestroyProjectData(bridge, preview);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, SelectionPreviewTest,
    testing::Values(
        // From where the first selected photo is fully visible to where the next photo begins.
        SelectionCase{"TwoMiddlePhotos", {2, 4}, "(0,4) (2,6)<T3"},
        SelectionCase{"WithBothTransitionsAround", {1, 2, 4, 5}, "(0,2) (0,6)<T2 (4,10)<T3 (8,10)<T4"},
        SelectionCase{"FirstPhoto", {0}, "(0,4)"},
        SelectionCase{"LastPhoto", {6}, "(0,4)"},
        SelectionCase{"OneTransition", {3}, "(0,4) (2,6)<T3"}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, WithNothingSelectedThePreviewIsTheWholeProjectWithoutMusic) {
  MakeFour();
  ProjectData* preview = EFTCreateProjectDataFromSelected(bridge);
  EXPECT_EQ(Times(preview), Times(Data()));
  EXPECT_EQ(std::u16string(PDGetBackgndMusic(preview)), u"");
  EXPECT_EQ(PDGetExportSettings(preview)->export_type, kExportHtml);
  // The previews announce nothing to the edited project's windows.
  EXPECT_TRUE(window.events.empty());
  EFTDestroyProjectData(bridge, preview);
  EFTDestroyProjectData(bridge, Data());  // not a preview: left alone
  EXPECT_EQ(PDGetElementCount(Data(), 0), 4);
}

// The span of the selection reaches past the project when the clips and the project disagree.
TEST_F(PreviewTest, SelectionReachingPastTheProjectStopsAtItsEnd) {
  MakeFour();
  timeline.clips.push_back(RecordingTimeline::PhotoClip(nullptr, u"x.jpg", 16, 22));
  Select({6, 7});
  ProjectData* preview = EFTCreateProjectDataFromSelected(bridge);
  EXPECT_EQ(Times(preview), "(0,4)");
  EFTDestroyProjectData(bridge, preview);
}

// The snapshots of both previews are project files that an independent reader accepts and that
// load again.
TEST_F(PreviewTest, SnapshotsAreValidProjectFiles) {
  MakeFour();
  Select({2, 4});
  ProjectData* selection = EFTCreateProjectDataFromSelected(bridge);
  const TransParam transition = MakeTransition(u"Wipe", 1.5);
  ProjectData* transitionPreview = EFTCreateProjectDataForTransPreview(bridge, &transition);
  ASSERT_NE(transitionPreview, nullptr) << "the sample pictures are made at build time";
  EXPECT_EQ(Times(transitionPreview), "(0,3.5) (0,3.5)<Wipe");
  EXPECT_TRUE(fs::exists(Utf8(IEGetFileName(PDGetElement(transitionPreview, 0, 1)))));

  for (const auto& [name, expected] : {std::pair{"~~~TranSelectedPrev.tvp", 2}, std::pair{"~~~TranPrev.tvp", 2}}) {
    const fs::path snapshot = platform::PrivateTempDir() / name;
    EXPECT_EQ(testing_support::RunCommand("xmllint --noout " + testing_support::ShellQuote(snapshot.string())), 0);
    ProjectFile* reader = PFCreate();
    EXPECT_EQ(PFLoad(reader, U16(snapshot).c_str()), 1) << name;
    EXPECT_EQ(PDGetElementCount(PFGetProjectData(reader), 0), expected) << name;
    PFDestroy(reader);
  }
  EFTDestroyProjectData(bridge, selection);
  EFTDestroyProjectData(bridge, transitionPreview);
  EXPECT_EQ(EFTCreateProjectDataForTransPreview(bridge, nullptr), nullptr);
}

TEST_F(PreviewTest, MissingSamplePictureGivesNoTransitionPreview) {
  TempDir resources;
  TimelineBridge local(&timeline, file, resources.Path());
  testing_support::WriteString(resources / "TransPrev.jpg", "not checked here");
  const TransParam transition = MakeTransition(u"Wipe", 2.0);
  EXPECT_EQ(local.CreateTransitionPreview(transition), nullptr);
  EXPECT_NE(projara_test::GlobalLogText().find("Not found the Image of transition preview."), std::string::npos);
}

TEST(BridgeNullTest, NullHandlesDoNothing) {
  EFTDestroy(nullptr);
  EXPECT_EQ(EFTCreateProjectDataFromSelected(nullptr), nullptr);
  EXPECT_EQ(EFTCreateProjectDataForTransPreview(nullptr, nullptr), nullptr);
  EFTDestroyProjectData(nullptr, nullptr);
  // A bridge without control or project file fills nothing and makes no preview.
  TimelineBridge* bridge = EFTCreate(nullptr, nullptr);
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(EFTCreateProjectDataFromSelected(bridge), nullptr);
  EFTDestroy(bridge);
  // A control without a usable list: nothing is read or written.
  RecordingTimeline timeline;
  timeline.valid = false;
  ProjectFile* file = PFCreate();
  PDInsertElement(PFGetProjectData(file), 0, 0, nullptr);
  bridge = EFTCreate(&timeline, file);
  timeline.Raise(DMC_CLIPS_MOVED);
  EXPECT_TRUE(timeline.calls.empty());
  EXPECT_EQ(PDGetElementCount(PFGetProjectData(file), 0), 1);
  EFTDestroy(bridge);
  EXPECT_FALSE(timeline.HasCallback());
  PFDestroy(file);
}

}  // namespace
