// The storyline without its widget: where clips go and how they are timed, the commands, the
// user's actions and the events they raise, also when the receiver works on the control from
// inside an event.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "storyline.h"

namespace {

using storyline::Clip;
using storyline::SelectMode;
using storyline::Storyline;
using storyline::StorylineClips;

struct Event {
  int code;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  bool operator==(const Event&) const = default;
};

// Elements are made-up addresses: the control only stores and compares them.
void* Element(int n) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 * n)); }

// A storyline with a receiver that records every event and may react to it.
class StorylineTest : public testing::Test {
 protected:
  StorylineTest() {
    storyline.SetNotify(
        [](int code, std::uintptr_t wParam, std::intptr_t lParam, void* user) -> std::intptr_t {
          auto* self = static_cast<StorylineTest*>(user);
          self->events.push_back({code, wParam, lParam});
          if (self->react) self->react(code, wParam, lParam);
          return 0;
        },
        this);
  }

  // Inserts photos through the main program's command and gives each clip an element, as the
  // bridge does; "a.jpg" gets Element(1) and so on.
  void AddPhotos(std::vector<std::u16string> names) {
    std::vector<const char16_t*> paths;
    for (const std::u16string& name : names) paths.push_back(name.c_str());
    storyline.Command(TLC_INSERT_FILES, (kInsertAtEnd << 16) | paths.size(), reinterpret_cast<std::intptr_t>(paths.data()));
    for (int i = 0; i < Clips().GetClipCount(); ++i) {
      TimelineClip clip;
      Clips().GetClipAt(i, &clip);
      if (clip.kind == kClipPhoto && !clip.element) {
        clip.element = Element(clip.name[0] - u'a' + 1);
        storyline.ClipList()->SetClipAt(i, &clip);
      }
    }
    events.clear();
  }

  const StorylineClips& Clips() const { return storyline.Clips(); }

  // "a(0,6) [Fade] b(4,10)": photos by the first letter of their name, transitions by id.
  std::string Describe() const {
    std::string text;
    for (const Clip& clip : Clips().All()) {
      if (!text.empty()) text += ' ';
      char item[64];
      if (clip.IsPhoto()) {
        std::snprintf(item, sizeof item, "%c(%g,%g)", static_cast<char>(clip.name[0]), clip.begin, clip.end);
      } else {
        std::snprintf(item, sizeof item, "[%s %g]", std::string(clip.name2.begin(), clip.name2.end()).c_str(), clip.Length());
      }
      text += item;
    }
    return text;
  }

  int ClipIndexOf(char16_t first) const {
    for (int i = 0; i < Clips().GetClipCount(); ++i) {
      if (Clips().At(i).IsPhoto() && Clips().At(i).name[0] == first) return i;
    }
    return -1;
  }

  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Event& event : events) codes.push_back(event.code);
    return codes;
  }

  Storyline storyline;
  std::vector<Event> events;
  std::function<void(int, std::uintptr_t, std::intptr_t)> react;
};

TEST_F(StorylineTest, NewPhotosLastSixSecondsAndStartTwoBeforeThePreviousEnds) {
  const char16_t* paths[] = {u"a.jpg", u"b.jpg", u"c.jpg"};
  EXPECT_EQ(storyline.Command(TLC_INSERT_FILES, (kInsertAtEnd << 16) | 3, reinterpret_cast<std::intptr_t>(paths)), 3);
  EXPECT_EQ(Describe(), "a(0,6) b(4,10) c(8,14)");
  EXPECT_EQ(events, (std::vector<Event>{{DMC_CLIPS_ADDED, 0, 0}}));
  EXPECT_EQ(storyline.Command(TLC_INSERT_FILES, (kInsertAtEnd << 16) | 3, 0), 0);  // no paths
}

TEST_F(StorylineTest, AtMostTwoHundredPhotoClips) {
  std::vector<std::u16string> names(205, u"x.jpg");
  std::vector<const char16_t*> paths;
  for (const std::u16string& name : names) paths.push_back(name.c_str());
  EXPECT_EQ(storyline.Command(TLC_INSERT_FILES, (kInsertAtEnd << 16) | 205, reinterpret_cast<std::intptr_t>(paths.data())), 200);
  EXPECT_EQ(Clips().PhotoCount(), 200);
  EXPECT_EQ(events, (std::vector<Event>{{DMC_CLIPS_ADDED, 0, 0}, {DMC_OVER_CLIP_COUNT, 0, 200}}));
  events.clear();
  EXPECT_EQ(storyline.Command(TLC_INSERT_FILES, (kInsertAtEnd << 16) | 1, reinterpret_cast<std::intptr_t>(paths.data())), 0);
  EXPECT_EQ(events, (std::vector<Event>{{DMC_OVER_CLIP_COUNT, 0, 200}}));
}

// The clip list is the bridge's: nothing it does raises an event.
TEST_F(StorylineTest, ClipListWritesRaiseNoEvents) {
  TimelineClipList& list = *storyline.ClipList();
  TimelineClip photo{};
  photo.kind = kClipPhoto;
  photo.end = 6;
  for (int n = 1; n <= 3; ++n) {
    photo.element = Element(n);
    photo.begin = 4.0 * (n - 1);
    photo.end = photo.begin + 6;
    EXPECT_TRUE(list.InsertClip(&photo, nullptr));
  }
  TimelineClip transition{};
  transition.kind = kClipTransition;
  transition.element = Element(9);
  std::copy_n(u"Fade", 5, transition.name2);
  TimelineClip related{};
  related.element = Element(1);
  EXPECT_FALSE(list.InsertClip(&transition, &related));  // the first photo: nothing before it
  related.element = Element(2);
  EXPECT_TRUE(list.InsertClip(&transition, &related));
  transition.element = Element(8);
  EXPECT_TRUE(list.InsertClip(&transition, &related));  // replaces the one standing there
  EXPECT_EQ(list.GetClipCount(), 4);
  TimelineClip read{};
  read.element = Element(9);
  EXPECT_FALSE(list.GetClip(&read));
  read.element = Element(2);
  ASSERT_TRUE(list.GetClip(&read));
  read.selected = 1;
  read.begin = 5;
  read.end = 11;
  EXPECT_TRUE(list.SetClip(&read));
  // The transition clip moved with the photo it leads into.
  ASSERT_TRUE(list.GetClipAt(1, &read));
  EXPECT_EQ(read.element, Element(8));
  EXPECT_EQ(read.begin, 5);
  EXPECT_FALSE(list.GetClipAt(4, &read));
  EXPECT_FALSE(list.SetClipAt(-1, &read));
  list.Clear();
  EXPECT_TRUE(events.empty());
}

TEST_F(StorylineTest, SelectedClipsCountPhotosFromTheFirstSelectedToTheLast) {
  AddPhotos({u"a", u"b", u"c", u"d"});
  storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);
  storyline.Click(ClipIndexOf(u'd'), SelectMode::Toggle);
  TimelineClip first{};
  int selected = 0;
  EXPECT_EQ(storyline.ClipList()->GetSelectedClips(&first, &selected, 1), 3);
  EXPECT_EQ(first.element, Element(2));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(storyline.ClipList()->GetSelectedClips(&first, &selected, 0), 0);
  EXPECT_EQ(first.element, nullptr);
  EXPECT_EQ(storyline.Command(TLC_QUERY_CAN_PREVIEW, 0, 0), 1);
  EXPECT_EQ(storyline.Command(TLC_QUERY_CAN_APPLY, 0, 0), 1);
  storyline.Click(ClipIndexOf(u'a'), SelectMode::Only);
  EXPECT_EQ(storyline.Command(TLC_QUERY_CAN_APPLY, 0, 0), 0);  // nothing comes before the first photo
}

TEST_F(StorylineTest, ClicksSelectAndAreReported) {
  AddPhotos({u"a", u"b"});
  storyline.Command(TLC_APPLY_EFFECT_SELECTED, 2000, reinterpret_cast<std::intptr_t>(u"Fade"));  // nothing selected
  EXPECT_EQ(Describe(), "a(0,6) b(4,10)");
  storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);
  EXPECT_EQ(storyline.Command(TLC_APPLY_EFFECT_SELECTED, 1500, reinterpret_cast<std::intptr_t>(u"Fade")), 1);
  EXPECT_EQ(Describe(), "a(0,6) [Fade 1.5] b(4.5,10.5)");
  events.clear();
  storyline.Click(1, SelectMode::Only);  // the transition
  storyline.Click(ClipIndexOf(u'a'), SelectMode::Toggle);
  storyline.Click(-1, SelectMode::Only);
  storyline.DoubleClick(ClipIndexOf(u'a'));
  storyline.DoubleClick(1);
  const auto a = reinterpret_cast<std::intptr_t>(Element(1));
  EXPECT_EQ(events, (std::vector<Event>{{DMC_CLIPS_SELECT, 1, 1},
                                        {DMC_QUERY_CLIP_STATE, 0, a},
                                        {DMC_CLIPS_SELECT, 1, 1},
                                        {DMC_CLIPS_SELECT, 0, 0},
                                        {DMC_CLIP_DOUBLECLK, 0, a},
                                        {DMC_CLIP_DOUBLECLK, 0, 0}}));
  events.clear();
  storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);
  EXPECT_EQ(events, (std::vector<Event>{{DMC_CLIPS_SELECT, 1, 1}, {DMC_CLIP_CLICK, 0, reinterpret_cast<std::intptr_t>(Element(2))}}));
}

// Dragging a photo elsewhere: the transition into it stays behind and goes when it no longer
// stands between two photos; photos that stay neighbours keep their overlap.
TEST_F(StorylineTest, MovedPhotosTakeTheirPlaceAndTheTimesFollow) {
  struct Case {
    int from;
    int to;
    const char* clips;
  };
  for (const Case& c : {Case{2, 0, "c(0,6) a(4,10) [Fade 2] b(8,14)"}, Case{0, 3, "b(0,6) [Wipe 3] c(3,9) a(7,13)"},
                        Case{1, 3, "a(0,6) [Wipe 3] c(3,9) b(7,13)"}, Case{1, 2, "a(0,6) [Fade 2] b(4,10) [Wipe 3] c(7,13)"}}) {
    SCOPED_TRACE(c.clips);
    storyline.Command(TLC_DELETE_ALL, 0, 0);
    AddPhotos({u"a", u"b", u"c"});
    storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);
    storyline.Command(TLC_APPLY_EFFECT_SELECTED, 2000, reinterpret_cast<std::intptr_t>(u"Fade"));
    storyline.Click(ClipIndexOf(u'c'), SelectMode::Only);
    storyline.Command(TLC_APPLY_EFFECT_SELECTED, 3000, reinterpret_cast<std::intptr_t>(u"Wipe"));
    events.clear();
    storyline.MovePhoto(c.from, c.to);
    EXPECT_EQ(Describe(), c.clips);
    EXPECT_EQ(Codes(), c.from + 1 == c.to ? std::vector<int>{} : std::vector<int>{DMC_CLIPS_MOVED});
  }
}

TEST_F(StorylineTest, DeletingTheSelectionReportsTheElementsLeaving) {
  AddPhotos({u"a", u"b", u"c"});
  storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);
  storyline.Command(TLC_APPLY_EFFECT_SELECTED, 2000, reinterpret_cast<std::intptr_t>(u"Fade"));
  storyline.Click(ClipIndexOf(u'c'), SelectMode::Only);
  storyline.Command(TLC_APPLY_EFFECT_SELECTED, 2000, reinterpret_cast<std::intptr_t>(u"Wipe"));
  storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);
  std::vector<std::vector<void*>> arrays;
  react = [&](int code, std::uintptr_t, std::intptr_t lParam) {
    if (code != DMC_CLIPS_REMOVING && code != DMC_CLIPS_DELETE) return;
    arrays.emplace_back();
    for (auto* element = reinterpret_cast<void* const*>(lParam); *element; ++element) arrays.back().push_back(*element);
  };
  events.clear();
  storyline.Command(TLC_DELETE_SELECTED, 0, 0);
  // The transition into the removed photo goes with it; the one out of it now joins a and c.
  EXPECT_EQ(Describe(), "a(0,6) [Wipe 2] c(4,10)");
  EXPECT_EQ(Codes(), (std::vector<int>{DMC_CLIPS_REMOVING, DMC_CLIPS_DELETE, DMC_CLIPS_SELECT}));
  EXPECT_EQ(arrays, (std::vector<std::vector<void*>>{{Element(2)}, {Element(2)}}));

  // Only a transition selected: no element leaves.
  storyline.Click(1, SelectMode::Only);
  events.clear();
  storyline.DeleteSelected();
  EXPECT_EQ(Describe(), "a(0,6) c(4,10)");
  EXPECT_EQ(Codes(), (std::vector<int>{DMC_CLIPS_REMOVED, DMC_CLIPS_SELECT}));
  events.clear();
  storyline.DeleteSelected();  // nothing selected
  EXPECT_TRUE(events.empty());
  storyline.Command(TLC_DELETE_ALL, 0, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{DMC_CLIPS_DELETE_ALL}));
  EXPECT_EQ(Clips().GetClipCount(), 0);
}

TEST_F(StorylineTest, ResizingRetimesTheLaterClips) {
  AddPhotos({u"a", u"b", u"c"});
  storyline.Click(ClipIndexOf(u'c'), SelectMode::Only);
  storyline.Command(TLC_APPLY_EFFECT_SELECTED, 2000, reinterpret_cast<std::intptr_t>(u"Fade"));
  events.clear();
  storyline.ResizeClip(ClipIndexOf(u'a'), 9.0);
  EXPECT_EQ(Describe(), "a(0,9) b(7,13) [Fade 2] c(11,17)");
  storyline.ResizeClip(2, 3.0);  // the transition
  EXPECT_EQ(Describe(), "a(0,9) b(7,13) [Fade 3] c(10,16)");
  // A photo never gets shorter than its overlaps on both sides.
  storyline.ResizeClip(ClipIndexOf(u'b'), 0.0);
  EXPECT_EQ(Describe(), "a(0,9) b(7,12) [Fade 3] c(9,15)");
  EXPECT_EQ(Codes(), (std::vector<int>{DMC_CLIPS_RESIZED, DMC_CLIPS_RESIZED, DMC_CLIPS_RESIZED}));
}

// A drop hands the photos to the bridge, which asks for them one by one at the drop point; an
// effect dropped between two photos becomes a 2 s transition, once the host knows it.
TEST_F(StorylineTest, DropsInsertAtTheDropPoint) {
  AddPhotos({u"a", u"b", u"c"});
  storyline.SetQuery([](int code, TimelineQueryRecord* record) {
    return code == kTimelineQueryEffect && std::u16string(record->name) == u"Fade" ? 0 : 1;
  });
  auto record = [](std::u16string path, std::int32_t kind, std::u16string name = {}) {
    tagPhoto photo;
    photo.path = std::move(path);
    photo.name = std::move(name);
    photo.kind = kind;
    photo.state = kPhotoStateSelected;
    return photo;
  };
  const tagPhoto records[] = {record(u"x.jpg", kPhotoKindPhoto), record(u"", kPhotoKindEffect, u"Fade"),
                              record(u"y.jpg", kPhotoKindPhoto)};
  const tagPhoto* pointers[] = {&records[0], &records[1], &records[2]};
  int dropped = 0;
  react = [&](int code, std::uintptr_t, std::intptr_t lParam) {
    if (code != DMC_FILES_DROP) return;
    const auto* drop = reinterpret_cast<const TimelineDropRecord*>(lParam);
    dropped = drop->count;
    for (int i = 0; i < drop->count; ++i) {
      if (drop->photos[i]->kind != kPhotoKindPhoto) continue;
      const char16_t* path = drop->photos[i]->path.c_str();
      storyline.Command(TLC_INSERT_FILES, (kInsertAtDropPoint << 16) | 1, reinterpret_cast<std::intptr_t>(&path));
    }
  };
  storyline.Drop(pointers, 1);
  EXPECT_EQ(dropped, 3);
  EXPECT_EQ(Describe(), "a(0,6) x(4,10) y(8,14) [Fade 2] b(12,18) c(16,22)");
  EXPECT_EQ(Codes(), (std::vector<int>{DMC_TRANSITIONS_CHANGED, DMC_FILES_DROP, DMC_CLIPS_ADDED, DMC_CLIPS_ADDED}));

  // Outside a drop the main program's photos go to the end.
  const char16_t* path = u"z.jpg";
  storyline.Command(TLC_INSERT_FILES, (kInsertAtDropPoint << 16) | 1, reinterpret_cast<std::intptr_t>(&path));
  EXPECT_EQ(Clips().At(Clips().GetClipCount() - 1).name, u"z.jpg");
  // An unknown effect, or one dropped before the first photo, makes nothing.
  const tagPhoto unknown[] = {record(u"", kPhotoKindEffect, u"Spin")};
  const tagPhoto* unknownPointer[] = {&unknown[0], &records[1]};
  const std::string before = Describe();
  storyline.Drop(std::span(unknownPointer, 1), 2);
  storyline.Drop(std::span(unknownPointer + 1, 1), 0);
  EXPECT_EQ(Describe(), before);
}

// The receiver may command the control and write its clips from inside an event; the action
// that raised it must cope with what it finds afterwards.
TEST_F(StorylineTest, ReceiversMayChangeTheClipsInsideEvents) {
  AddPhotos({u"a", u"b", u"c"});
  storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);
  events.clear();
  react = [&](int code, std::uintptr_t, std::intptr_t) {
    if (code == DMC_CLIPS_REMOVING) storyline.ClipList()->Clear();
    if (code == DMC_CLIPS_SELECT) storyline.Command(TLC_QUERY_CAN_APPLY, 0, 0);
  };
  storyline.DeleteSelected();
  EXPECT_EQ(Clips().GetClipCount(), 0);
  EXPECT_EQ(Codes(), (std::vector<int>{DMC_CLIPS_REMOVING}));

  AddPhotos({u"a", u"b"});
  events.clear();
  bool cleared = false;
  react = [&](int code, std::uintptr_t, std::intptr_t) {
    if (code == DMC_CLIPS_SELECT && !std::exchange(cleared, true)) storyline.Command(TLC_DELETE_ALL, 0, 0);
  };
  storyline.Click(ClipIndexOf(u'b'), SelectMode::Only);  // no click follows on a clip that is gone
  EXPECT_EQ(Codes(), (std::vector<int>{DMC_CLIPS_SELECT, DMC_CLIPS_DELETE_ALL, DMC_CLIPS_SELECT}));
}

}  // namespace
