// Projects: layers and elements, the transition timing rule with its announcements, deletion and
// moves with transitions, ids, music, title data, copies.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <set>
#include <vector>

#include "id_manager.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "project_data.h"
#include "projara/projara.h"
#include "test_project.h"
#include "test_support.h"

namespace {

using projara_test::Event;
using projara_test::Events;
using projara_test::H;
using projara_test::MakeAudioItem;
using projara_test::MakeTextItem;
using projara_test::MakeTransition;
using projara_test::ObserverRecorder;

// Shared setup for the tests that need a live project. GoogleTest builds a new fixture object for
// each test, so ids, layers and recorded events start fresh in every TEST_F.
class ProjectDataTest : public testing::Test {
 protected:
  // Declared before project because members are built in this order and destroyed in reverse. The
  // project is handed the observer's address, so the recorder has to outlive it.
  ObserverRecorder observer;
  ProjectData project{&observer};

  // Passes a null "before" element, which puts the new element at the end of the layer. With the
  // defaults this is a photo in layer 0.
  BaseElement* Append(std::int32_t layer = 0, std::int32_t type = kPhotoElement) {
    return PDInsertElement(&project, layer, type, nullptr);
  }
  // Collects (begin, end) pairs in layer order, so a single comparison covers both the order and
  // the timing of a layer.
  std::vector<std::pair<double, double>> Times(std::int32_t layer = 0) {
    std::vector<std::pair<double, double>> times;
    for (std::int32_t i = 0; i < PDGetElementCount(&project, layer); ++i) {
      BaseElement* element = PDGetElement(&project, layer, i);
      times.emplace_back(BEGetBeginTime(element), BEGetEndTime(element));
    }
    return times;
  }
  using Times_ = std::vector<std::pair<double, double>>;
};

TEST_F(ProjectDataTest, AppendedPhotosOverlapByTwoSecondsAndOthersStartAtZero) {
  BaseElement* a = Append();
  // The two change events come before the insert event: an appended photo gets its times first and
  // is announced as inserted afterwards.
  EXPECT_EQ(observer.events, (Events{{PFN_ELEMENT_CHANGED, H(a)}, {PFN_ELEMENT_CHANGED, H(a)}, {PFN_ELEMENT_INSERTED, H(a)}}));
  Append();
  Append();
  // A photo lasts 6 seconds and starts 2 seconds before the end of the one before it: 6 - 2 = 4,
  // then 10 - 2 = 8. The first has no predecessor and starts at 0.
  EXPECT_EQ(Times(), (Times_{{0, 6}, {4, 10}, {8, 14}}));
  observer.events.clear();
  // Inserting in front of another element skips the timing step, so there is no change event and
  // the new photo stays at (0, 0) until something sets its times.
  BaseElement* front = PDInsertElement(&project, 0, kPhotoElement, a);
  EXPECT_EQ(observer.events, (Events{{PFN_ELEMENT_INSERTED, H(front)}}));
  EXPECT_EQ(PDGetElementIndex(&project, front, nullptr), 0);
  EXPECT_EQ(Times()[0], std::make_pair(0.0, 0.0));
  // Asking for layer 2 while just layer 0 exists also creates layer 1, which stays empty.
  BaseElement* text = Append(2, kTextElement);
  EXPECT_EQ(PDGetLayerCount(&project), 3);
  EXPECT_EQ(PDGetElementCount(&project, 1), 0);
  EXPECT_EQ(BEGetEndTime(text), 0.0);
  // Starts at -1 so that the check below proves the function wrote the layer number, not just the
  // index.
  std::int32_t layer = -1;
  EXPECT_EQ(PDGetElementIndex(&project, text, &layer), 0);
  EXPECT_EQ(layer, 2);
  // The end of the last photo in layer 0. The untimed photo and the text both end at 0 and add
  // nothing.
  EXPECT_DOUBLE_EQ(PDGetLength(&project), 14.0);
  // Element type 2 is refused, and so is a negative layer. Both return null, and the layer count
  // checked at the end is still 3.
  EXPECT_EQ(PDInsertElement(&project, 0, 2, nullptr), nullptr);
  EXPECT_EQ(PDInsertElement(&project, -1, 0, nullptr), nullptr);
  // Layer numbers are bounded: no layer is made for an absurd number.
  EXPECT_EQ(PDInsertElement(&project, 1'000'000'000, 0, nullptr), nullptr);
  EXPECT_EQ(PDGetLayerCount(&project), 3);
}

// The timing rule of a new transition: each case starts from photos A (0, 6), B (4, 10) and,
// with three photos, C (8, 14), and lists the times afterwards and every announcement in order.
TEST_F(ProjectDataTest, TransitionTimingRule) {
  // One row of the table. Photos are given by index because the elements do not exist until the
  // loop creates them; the loop turns the indices into handles.
  struct Case {
    const char* name;
    int photoCount;
    int target;              // the photo that gets the transition
    double duration;         // of the transition applied
    bool presetTransition;   // a 2-second transition into the target exists already
    Times_ times;
    std::vector<std::pair<int, int>> events;  // code and photo index
    // Whether the target photo owns a transition afterwards. The announcement is expected even
    // when this is false.
    bool stored;
  };
  constexpr int kChanged = PFN_ELEMENT_CHANGED;
  constexpr int kTransition = PFN_TRANSITION_CHANGED;
  // In the expected events a photo that grows is announced once and a photo that moves is
  // announced twice. With three photos and 5 seconds, C goes (8, 14), (9, 15), (6, 12), (12, 18),
  // and B ends at 14, so B and C still overlap by 2 as before. In the 2-second case the overlap is
  // already 2 and both spans are long enough, so no time changes.
  const Case cases[] = {
      {"two seconds fit as they are", 3, 1, 2.0, false, {{0, 6}, {4, 10}, {8, 14}}, {{kTransition, 1}}, true},
      {"five seconds between two photos", 2, 1, 5.0, false, {{0, 7}, {2, 12}},
       {// a: span(A) = 4 < 5, so A grows by 1 and B moves 1 later to (5, 11)
        {kChanged, 0}, {kChanged, 1}, {kChanged, 1},
        // b: A ends at 7, so B moves 3 earlier to (2, 8): the photos overlap by 5
        {kChanged, 1}, {kChanged, 1},
        // c: span(B) = 8 - 7 = 1 < 5, so B grows by 4
        {kChanged, 1},
        {kTransition, 1}},
       true},
      {"five seconds with a photo after them", 3, 1, 5.0, false, {{0, 7}, {2, 14}, {12, 18}},
       {// a: A grows by 1; B and C move 1 later
        {kChanged, 0}, {kChanged, 1}, {kChanged, 1}, {kChanged, 2}, {kChanged, 2},
        // b: B and C move 3 earlier
        {kChanged, 1}, {kChanged, 1}, {kChanged, 2}, {kChanged, 2},
        // c: span(B) = C's begin 6 - A's end 7 = -1, so B grows by 6 and C moves 6 later
        {kChanged, 1}, {kChanged, 2}, {kChanged, 2},
        {kTransition, 1}},
       true},
      {"the first photo stores nothing", 3, 0, 2.0, false, {{0, 6}, {4, 10}, {8, 14}}, {{kTransition, 0}}, false},
      {"an existing transition is overwritten in place", 3, 1, 5.0, true, {{0, 6}, {4, 10}, {8, 14}}, {{kTransition, 1}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one project, so the photos and transitions of the previous case have to go
    // before the new ones are timed from 0.
    PDDeleteAllElements(&project);
    std::vector<BaseElement*> photos;
    for (int i = 0; i < c.photoCount; ++i) photos.push_back(Append());
    const TransParam preset = MakeTransition(u"Preset", 2.0);
    if (c.presetTransition) PDSetElementTransParam(&project, photos[c.target], &preset);
    // Remembered before the tested call so that the last check can compare addresses. It is null
    // in the cases without a preset.
    const TransParam* presetObject = IEGetHeadTrans(photos[c.target]);
    // Drops the events of the setup, including those of the preset transition, so that the
    // comparison sees the tested call alone.
    observer.events.clear();

    const TransParam transition = MakeTransition(u"Wipe", c.duration);
    PDSetElementTransParam(&project, photos[c.target], &transition);

    EXPECT_EQ(Times(), c.times);
    Events expected;
    for (const auto& [code, index] : c.events) expected.emplace_back(code, H(photos[index]));
    EXPECT_EQ(observer.events, expected);
    const TransParam* head = IEGetHeadTrans(photos[c.target]);
    // The first photo has no photo before it to blend from, so nothing is stored although the
    // change was announced. The continue also keeps the index target - 1 below from becoming -1.
    if (!c.stored) {
      EXPECT_EQ(head, nullptr);
      continue;
    }
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::u16string(head->strTransID), u"Wipe");
    EXPECT_EQ(head->duration, c.duration);
    // A transition is one object seen from two photos: the head of the target and the tail of the
    // photo before it are the same pointer.
    EXPECT_EQ(IEGetTailTrans(photos[c.target - 1]), head);
    // Overwriting keeps the object, so the pointer in the neighbour's tail stays valid. It also
    // skips the timing rule: the new duration is 5 seconds, yet the expected times keep their
    // 2-second overlap.
    if (c.presetTransition) {
      EXPECT_EQ(head, presetObject);  // the same object, new values
    }
  }
}

TEST_F(ProjectDataTest, RemovingATransitionClearsBothEnds) {
  BaseElement* a = Append();
  BaseElement* b = Append();
  const TransParam wipe = MakeTransition(u"Wipe", 2.0);
  PDSetElementTransParam(&project, b, &wipe);
  PDSetElementTransParam(&project, b, nullptr);  // the flat function ignores a null transition
  ASSERT_NE(IEGetHeadTrans(b), nullptr);
  observer.events.clear();
  // Removal goes through the member function, where null means "no transition". Even with
  // AdjustTimes::Yes the times stay as they were, and a single event names the photo that lost its
  // head.
  project.ApplyTransition(b, nullptr, projara::Announce::Yes, projara::AdjustTimes::Yes);
  EXPECT_EQ(IEGetHeadTrans(b), nullptr);
  EXPECT_EQ(IEGetTailTrans(a), nullptr);
  EXPECT_EQ(Times(), (Times_{{0, 6}, {4, 10}}));
  EXPECT_EQ(observer.events, (Events{{PFN_TRANSITION_CHANGED, H(b)}}));
  // Nothing at all for elements that are no photo of this project.
  ProjectData other(nullptr);
  // A photo, but owned by another project; the text below belongs to this project but is no photo.
  // Either condition alone is enough for the call to be ignored without an event.
  BaseElement* stranger = other.InsertElement(0, kPhotoElement, nullptr);
  BaseElement* text = Append(0, kTextElement);
  observer.events.clear();
  PDSetElementTransParam(&project, stranger, &wipe);
  PDSetElementTransParam(&project, text, &wipe);
  EXPECT_TRUE(observer.events.empty());
}

TEST_F(ProjectDataTest, DeletingOnlyTouchesElementsOfTheGivenLayer) {
  BaseElement* photo = Append(0);
  BaseElement* other = Append(1);
  observer.events.clear();
  PDDeleteElement(&project, 0, other);  // in layer 1, not 0: left alone
  // Layer 5 does not exist. A wrong layer number must neither delete the photo nor create the
  // layer.
  PDDeleteElement(&project, 5, photo);
  PDDeleteElement(&project, 0, nullptr);
  EXPECT_TRUE(observer.events.empty());
  EXPECT_EQ(PDGetElementIndex(&project, other, nullptr), 0);
  EXPECT_EQ(BEGetEndTime(other), 6.0);  // still alive and readable
  PDDeleteElement(&project, 1, other);
  EXPECT_EQ(observer.events, (Events{{PFN_ELEMENT_DELETED, H(other)}}));
  // After the deletion the pointer serves just as a value to look up; the test reads nothing
  // through it any more.
  EXPECT_EQ(PDGetElementIndex(&project, other, nullptr), -1);
  EXPECT_EQ(PDGetElementCount(&project, 1), 0);
  // Deleting the last element of a layer leaves the empty layer in place, so the numbers of other
  // layers do not shift. Compare PDDeleteAllElements, which removes the layers too.
  EXPECT_EQ(PDGetLayerCount(&project), 2);
}

// Photos P0..P3 with transitions, then moves and deletions in several orders: no transition is
// ever reached after it was freed (the sanitizer build checks), and no tail is left pointing to
// a transition that no photo owns.
TEST_F(ProjectDataTest, MovesAndDeletionsNeverLeaveDanglingTransitions) {
  const TransParam wipe = MakeTransition(u"Wipe", 1.0);
  // Works in two passes because the owner of a tail is normally the next photo, which a single
  // pass would not have reached yet. The first pass gathers the heads; the second requires each
  // non-null tail to be among them.
  auto check = [&] {
    std::set<const TransParam*> owned;
    for (std::int32_t i = 0; i < PDGetElementCount(&project, 0); ++i) {
      if (const TransParam* head = IEGetHeadTrans(PDGetElement(&project, 0, i))) owned.insert(head);
    }
    for (std::int32_t i = 0; i < PDGetElementCount(&project, 0); ++i) {
      const TransParam* tail = IEGetTailTrans(PDGetElement(&project, 0, i));
      if (tail != nullptr) {
        EXPECT_TRUE(owned.contains(tail)) << "photo " << i;
        // Reading the name touches the object itself, so a sanitizer build reports a tail whose
        // transition was freed.
        EXPECT_EQ(std::u16string(tail->strTransID), u"Wipe");
      }
    }
  };
  // The number in a step is the position in the layer at that moment, not the original photo
  // number. The second script runs P0 P1 P2 P3, then P0 P1 P3 P2, then P0 P3 P2, then P3 P2 P0,
  // and ends with P3 P2.
  const std::vector<std::vector<std::pair<char, int>>> scripts = {
      {{'m', 1}, {'d', 0}, {'d', 0}, {'d', 0}},  // move P1 to the end, then delete from the front
      {{'m', 2}, {'d', 1}, {'m', 0}, {'d', 2}},
      {{'M', 3}, {'d', 1}, {'d', 0}},            // move P3 in front of P0
      {{'d', 2}, {'m', 0}, {'d', 2}, {'d', 0}},
  };
  for (const auto& script : scripts) {
    PDDeleteAllElements(&project);
    std::vector<BaseElement*> photos;
    for (int i = 0; i < 4; ++i) photos.push_back(Append());
    // Starts at 1 because the first photo cannot store a transition.
    for (int i = 1; i < 4; ++i) PDSetElementTransParam(&project, photos[i], &wipe);
    check();
    for (const auto& [action, index] : script) {
      BaseElement* element = PDGetElement(&project, 0, index);
      // Stops the test if a script names a position that no longer exists, before the null element
      // is passed on.
      ASSERT_NE(element, nullptr);
      if (action == 'm') {
        EXPECT_EQ(PDMoveElement(&project, 0, element, nullptr), 1);
      } else if (action == 'M') {
        EXPECT_EQ(PDMoveElement(&project, 0, element, PDGetElement(&project, 0, 0)), 1);
      } else {
        PDDeleteElement(&project, 0, element);
      }
      // Checked after each step, so a failure points at the move or deletion that caused it and
      // not at the end of the script.
      check();
    }
  }
  EXPECT_EQ(PDMoveElement(&project, 3, nullptr, nullptr), 0);
}

TEST_F(ProjectDataTest, MovesAnnounceAResetAndKeepTheOrder) {
  BaseElement* a = Append();
  BaseElement* b = Append();
  BaseElement* c = Append();
  BaseElement* elsewhere = Append(1);
  observer.events.clear();
  // Puts c in front of a, giving c, a, b. The next call fails because its element lives in layer
  // 1, and the single reset event shows that a refused move announces nothing.
  EXPECT_EQ(PDMoveElement(&project, 0, c, a), 1);
  EXPECT_EQ(PDMoveElement(&project, 0, elsewhere, a), 0);
  EXPECT_EQ(observer.events, (Events{{PFN_PROJECT_RESET, 0}}));
  // A null cursor starts the walk at the front. When the walk runs out, the function returns null
  // and sets the cursor back to null, so the same cursor can start another walk.
  BaseElement* cursor = nullptr;
  std::vector<BaseElement*> order;
  while (PDGetNextElement(&project, 0, &cursor)) order.push_back(cursor);
  EXPECT_EQ(order, (std::vector<BaseElement*>{c, a, b}));
  EXPECT_EQ(cursor, nullptr);
  cursor = elsewhere;  // not in layer 0: the walk starts at the front
  EXPECT_EQ(PDGetNextElement(&project, 0, &cursor), c);
  EXPECT_EQ(PDGetNextElement(&project, 7, &cursor), nullptr);
  EXPECT_EQ(PDGetNextElement(&project, 0, nullptr), nullptr);
  // The storyline bridge's silent variants.
  observer.events.clear();
  // From c, a, b this gives a, b, c. The next call moves b behind null, which means to the front,
  // giving b, a, c.
  EXPECT_TRUE(project.MoveElementBehind(0, c, b));
  EXPECT_TRUE(project.MoveElementBehind(0, b, nullptr));
  EXPECT_TRUE(observer.events.empty());
  EXPECT_EQ(PDGetElement(&project, 0, 0), b);
  // Lands between b and a. The layer now holds four elements, so index 4 below is the first one
  // past the end.
  BaseElement* behind = project.InsertElementBehind(0, kPhotoElement, b);
  EXPECT_EQ(PDGetElementIndex(&project, behind, nullptr), 1);
  EXPECT_EQ(BEGetEndTime(behind), 0.0);  // not at the end: not timed
  EXPECT_EQ(PDGetElement(&project, 0, 4), nullptr);
  EXPECT_EQ(PDGetElement(&project, 0, -1), nullptr);
}

TEST_F(ProjectDataTest, DeletingAllRemovesTheLayers) {
  Append(0);
  // Creates layers 1 to 3 as well, so the call below has empty layers to remove in addition to the
  // filled ones.
  Append(3, kTextElement);
  observer.events.clear();
  PDDeleteAllElements(&project);
  EXPECT_EQ(PDGetLayerCount(&project), 0);
  // One reset stands for the whole deletion; there is no separate deleted event per element.
  EXPECT_EQ(observer.events, (Events{{PFN_PROJECT_RESET, 0}}));
  EXPECT_DOUBLE_EQ(PDGetLength(&project), 0.0);
  Append(0);
  EXPECT_EQ(PDGetLayerCount(&project), 1);
}

TEST(IdManagerTest, NewIdsFollowTheLargestAndFillGapsOnceTheyRunOut) {
  projara::IdManager ids;
  EXPECT_EQ(ids.MakeNewId(), 1u);
  EXPECT_EQ(ids.MakeNewId(), 2u);
  EXPECT_TRUE(ids.Reserve(10));
  EXPECT_FALSE(ids.Reserve(10));
  EXPECT_FALSE(ids.Reserve(0));
  // A new id is the largest one plus one, so reserving 10 skips 3 to 9 for now.
  EXPECT_EQ(ids.MakeNewId(), 11u);
  ids.Erase(1);
  ids.Erase(1);  // not there any more: only a diagnostic line
  // With the largest 32-bit value taken, "largest plus one" would wrap to 0. From here on the
  // lowest gaps are used: 1 was erased above, 2 is still taken, then come 3 and 4.
  EXPECT_TRUE(ids.Reserve(0xFFFFFFFF));
  EXPECT_EQ(ids.MakeNewId(), 1u);  // the smallest free id, never 0
  EXPECT_EQ(ids.MakeNewId(), 3u);
  EXPECT_EQ(ids.MakeNewId(), 4u);
  // In use are 1, 2, 3, 4, 10, 11 and 0xFFFFFFFF.
  EXPECT_EQ(ids.Size(), 7u);
}

TEST_F(ProjectDataTest, CopiesKeepIdsAndOwnTheirBytes) {
  BaseElement* a = Append();
  BaseElement* b = Append();
  Append(1, kTextElement);
  const TransParam wipe = MakeTransition(u"Wipe", 2.0);
  PDSetElementTransParam(&project, b, &wipe);
  // The same three bytes go into the music list and into a photo's dubbing, so both places are
  // checked for owning their data.
  std::uint8_t bytes[] = {7, 8, 9};
  AudioItem item = MakeAudioItem(u"/m.mp3");
  item.data = bytes;
  item.data_size = 3;
  PDAddBkgndMusic(&project, &item);
  IESetDubbing(a, &item);
  // Selection is state of the source alone: the copy of this photo is expected to have state 0.
  a->SetState(kElementSelected);

  ObserverRecorder copyObserver;
  auto copy = std::make_unique<ProjectData>(&copyObserver);
  copy->InsertElement(0, kPhotoElement, nullptr);  // replaced by the copy
  copyObserver.events.clear();
  copy->CopyFrom(project);
  ASSERT_EQ(copy->LayerCount(), 2);
  BaseElement* copyA = copy->ElementAt(0, 0);
  BaseElement* copyB = copy->ElementAt(0, 1);
  // Copying announces the rebuilt transition and then one reset. The elements themselves cause no
  // events.
  EXPECT_EQ(copyObserver.events, (Events{{PFN_TRANSITION_CHANGED, H(copyB)}, {PFN_PROJECT_RESET, 0}}));
  EXPECT_EQ(copyA->Id(), a->Id());
  EXPECT_EQ(copy->ElementAt(1, 0)->Id(), 3u);
  EXPECT_EQ(copyA->State(), 0);
  // The tail in the copy has to point to the copy's own transition. A pointer taken over from the
  // source would dangle as soon as the source deletes its photos.
  EXPECT_EQ(IEGetTailTrans(copyA), IEGetHeadTrans(copyB));
  EXPECT_NE(IEGetHeadTrans(copyB), IEGetHeadTrans(b));
  EXPECT_EQ(BEGetBeginTime(copyB), 4.0);
  // New elements of the copy get ids the source did not use.
  EXPECT_EQ(copy->InsertElement(0, kPhotoElement, nullptr)->Id(), 4u);
  copy->CopyFrom(*copy);  // onto itself: nothing
  // Two copied photos plus the one inserted above. A self-copy that cleared its target first would
  // lose them.
  EXPECT_EQ(copy->ElementCount(0), 3);

  // Empties the source before the copy is read, so shared sound data would show up here as freed
  // memory.
  project.DeleteAllElements();
  PDDeleteBkgndMusic(&project, 0);
  AudioItem out{};
  ASSERT_EQ(PDGetBkmusic(copy.get(), 0, &out), 1);
  ASSERT_EQ(out.data_size, 3);
  EXPECT_EQ(out.data[2], 9);
  ASSERT_EQ(IEGetDubbing(copyA, &out), 1);
  EXPECT_EQ(out.data[0], 7);
}

TEST_F(ProjectDataTest, MusicListChangesAndLength) {
  testing_support::TempDir dir;
  {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* wav = sf_open((dir / "thirty.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(wav, nullptr);
    // 8000 samples per second times 30 gives 30 seconds of silence. The file is mono, so the
    // sample count is also the frame count passed to the write call.
    const std::vector<short> silence(8000 * 30);
    sf_writef_short(wav, silence.data(), static_cast<sf_count_t>(silence.size()));
    sf_close(wav);
  }
  AudioItem first = MakeAudioItem(u"/ten.mp3");
  first.length = 10;
  first.offset = 2;
  // No length is set here, so its 30 seconds have to come from the WAV file itself.
  AudioItem second = MakeAudioItem(projara_test::U16(dir / "thirty.wav"));
  PDAddBkgndMusic(&project, &first);
  PDAddBkgndMusic(&project, &second);
  PDAddBkgndMusic(&project, nullptr);
  // 10 seconds of length plus 2 of offset for the first item, plus 30 for the second. Adding null
  // changes nothing.
  EXPECT_DOUBLE_EQ(PDGetBkMusicLength(&project), 42.0);

  AudioItem third = MakeAudioItem(u"/third.mp3");
  third.length = 1;
  PDAddBkgndMusic(&project, &third);
  // The list is now ten, thirty, third. The move to the end makes it thirty, third, ten, and
  // deleting index 0 leaves third, ten. The two calls that take effect give the two events; the
  // bad indices and the null item give none.
  observer.events.clear();
  EXPECT_EQ(PDMoveBkgndMusic(&project, 0, 3), 0);   // before equal to the count
  EXPECT_EQ(PDMoveBkgndMusic(&project, 0, -1), 1);  // to the end
  PDModifyBkgndMusic(&project, 9, &third);
  PDModifyBkgndMusic(&project, 0, nullptr);
  PDDeleteBkgndMusic(&project, 3);
  PDDeleteBkgndMusic(&project, 0);
  EXPECT_EQ(observer.events, (Events{{PFN_BKGND_MUSIC_CHANGED, 0}, {PFN_BKGND_MUSIC_CHANGED, 0}}));
  AudioItem out{};
  std::u16string names;
  for (std::int32_t i = 0; i < PDGetBkgndMusicCount(&project); ++i) {
    ASSERT_EQ(PDGetBkmusic(&project, i, &out), 1);
    names += out.filename;
  }
  EXPECT_EQ(names, u"/third.mp3/ten.mp3");
  EXPECT_EQ(PDGetBkmusic(&project, 2, &out), 0);
  EXPECT_EQ(PDGetBkmusic(&project, 0, nullptr), 0);
  // Null is accepted and counts as success; the path then reads back as an empty string, not as
  // null.
  EXPECT_EQ(PDSetBackgndMusic(&project, nullptr), 1);
  EXPECT_EQ(std::u16string(PDGetBackgndMusic(&project)), u"");
}

TEST_F(ProjectDataTest, TitleTemplatePreludeAndEndTitle) {
  TemplateData theme{};
  const std::u16string id64(64, u'i');
  std::copy(id64.begin(), id64.end(), theme.id);  // fills the array: no NUL inside
  theme.photo_area[2] = 333;
  theme.scene_size[1] = 480;
  PDSetTemplateData(&project, &theme);
  TemplateData out{};
  PDGetTemplateData(&project, &out);
  // The stored id is cut to 63 characters so that the last place of the array can hold the
  // terminating NUL.
  EXPECT_EQ(std::u16string(out.id), id64.substr(0, 63));
  EXPECT_EQ(out.photo_area[2], 333);
  EXPECT_EQ(out.scene_size[1], 480);

  PreludeData prelude{};
  // Copies 8 units: the seven letters and the terminating NUL.
  std::copy_n(u"Opening", 8, prelude.template_);
  prelude.title = MakeTextItem(u"My show");
  prelude.title.style = kTextBold;
  prelude.director = MakeTextItem(u"Ann");
  PDSetPreludeData(&project, &prelude);
  EndTitleData endTitle{};
  endTitle.starring = MakeTextItem(u"Bye");
  PDSetEndTitleData(&project, &endTitle);
  // The address of the project's own settings, used as the data of several events. It has to stay
  // the same when new settings are set, because the events after that call are compared with it
  // too.
  const std::intptr_t settings = H(PDGetExportSettings(&project));
  EXPECT_EQ(observer.events, (Events{{PFN_TITLE_CHANGED, settings},
                                     {PFN_TITLE_CHANGED, 0},
                                     {PFN_TITLE_CHANGED, settings},
                                     {PFN_TITLE_CHANGED, 0}}));
  // The project title and the title text of the prelude are the same value, so setting the prelude
  // renames the project.
  EXPECT_EQ(std::u16string(PDGetTitle(&project)), u"My show");
  PreludeData prelude2{};
  PDGetPreludeData(&project, &prelude2);
  EXPECT_EQ(std::u16string(prelude2.template_), u"Opening");
  EXPECT_EQ(prelude2.title.style, kTextBold);
  EXPECT_EQ(std::u16string(prelude2.director.text), u"Ann");
  EndTitleData endTitle2{};
  PDGetEndTitleData(&project, &endTitle2);
  EXPECT_EQ(std::u16string(endTitle2.starring.text), u"Bye");

  // Four of the following calls announce something: the new title, both export path calls and the
  // non-null settings. The null prelude, title, template and settings are ignored, and the file
  // title name is stored without an event.
  observer.events.clear();
  PDSetTitle(&project, u"Renamed");
  PDSetPreludeData(&project, nullptr);
  PDSetTitleData(&project, nullptr);
  PDSetTemplateData(&project, nullptr);
  PDSetExportPath(&project, nullptr);  // still announced
  PDSetExportPath(&project, u"/out");
  PDSetExportSettings(&project, nullptr);
  const ExportSettings changed{1, 2, 3, 4, 5, 6, 0, 8, 0, 10};
  PDSetExportSettings(&project, &changed);
  PDSetExportFileTitleName(&project, u"show");
  PDSetExportFileTitleName(&project, nullptr);
  EXPECT_EQ(observer.events, (Events{{PFN_TITLE_CHANGED, 0},
                                     {PFN_EXPORT_SETTINGS_CHANGED, settings},
                                     {PFN_EXPORT_SETTINGS_CHANGED, settings},
                                     {PFN_EXPORT_SETTINGS_CHANGED, settings}}));
  EXPECT_EQ(PDGetExportSettings(&project)->reserved, 10);
  EXPECT_EQ(std::u16string(PDGetExportPath(&project)), u"/out");
  // The null passed after "show" left the name alone, unlike the null export path, which is still
  // announced.
  EXPECT_EQ(std::u16string(PDGetExportFileTitleName(&project)), u"show");
}

TEST(NewProjectTest, StartsWithTheDefaultsAndTheLanguageTexts) {
  // The language has to be loaded before the project is created, because the constructor takes its
  // default title and end title from the language texts.
  ASSERT_EQ(MLInit(u"Language"), 1);
  ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
  ProjectData project(nullptr);
  const ExportSettings& settings = *PDGetExportSettings(&project);
  // Reads the settings as one run of ten 32-bit fields from photo_quality to reserved, so adding
  // or reordering fields changes this list.
  EXPECT_EQ(std::vector<std::int32_t>(&settings.photo_quality, &settings.reserved + 1),
            (std::vector<std::int32_t>{5, 5, 640, 480, 15, 0, 0, 0, 1, 0}));
  TemplateData theme{};
  PDGetTemplateData(&project, &theme);
  // Reads from the start of photo_area to the end of scene_size in the same way; the last two
  // numbers, 720 and 540, are the scene size.
  EXPECT_EQ(std::vector<std::int32_t>(theme.photo_area, theme.scene_size + 2),
            (std::vector<std::int32_t>{100, 60, 300, 240, 40, 250, 300, 280, 720, 540}));
  EXPECT_EQ(std::u16string(PDGetTitle(&project)), MLGetText(u"DefaultTitle"));
  EndTitleData endTitle{};
  PDGetEndTitleData(&project, &endTitle);
  // Line breaks of the language texts become CR LF.
  const std::u16string starring = endTitle.starring.text;
  EXPECT_NE(starring.find(u"\r\n"), std::u16string::npos);
  EXPECT_EQ(std::u16string(endTitle.starring.font_name), u"Arial");
  // With the language closed, a new project still works but finds no text, so its title is empty.
  MLClose();
  ProjectData withoutTexts(nullptr);
  EXPECT_EQ(std::u16string(PDGetTitle(&withoutTexts)), u"");
}

TEST_F(ProjectDataTest, InsertImagesHandsOnARequestValidDuringTheAnnouncement) {
  // Copies the paths into its own strings during the call, since the request and what it points to
  // are valid no longer than the announcement.
  struct Peek final : ProjectObserver {
    std::vector<std::u16string> paths;
    std::int32_t mode = 0;
    void OnNotify(int code, std::intptr_t data) override {
      if (code != PFN_INSERT_IMAGES) return;
      const auto* request = reinterpret_cast<const InsertImagesRequest*>(data);
      for (std::int32_t i = 0; i < request->count; ++i) paths.emplace_back(request->paths[i]);
      mode = request->insert_mode;
    }
  } peek;
  ProjectData observed(&peek);
  const char16_t* paths[] = {u"/a.jpg", u"/b.jpg"};
  // Returns 0 although the request was delivered, so the result does not tell whether anyone
  // handled it. The second call has no paths and reaches the observer with nothing to add: the
  // list still holds two.
  EXPECT_EQ(PDInsertImages(&observed, 0, paths, 2, 7, 0), 0);
  EXPECT_EQ(PDInsertImages(&observed, 0, nullptr, 2, 7, 0), 0);
  EXPECT_EQ(peek.paths, (std::vector<std::u16string>{u"/a.jpg", u"/b.jpg"}));
  EXPECT_EQ(peek.mode, 7);
  // The project just passes the request on. Creating the photos is left to the observer, and this
  // one creates none, so not even a layer exists.
  EXPECT_EQ(observed.LayerCount(), 0);
}

// Callers may pass a null project to the flat functions used here: counts and lengths come back as
// 0, pointers as null, an index as -1 and texts as a readable empty string.
TEST(NullProjectTest, EveryFunctionDoesNothing) {
  BaseElement* cursor = nullptr;
  EXPECT_EQ(PDGetLayerCount(nullptr), 0);
  EXPECT_EQ(PDGetNextElement(nullptr, 0, &cursor), nullptr);
  EXPECT_EQ(PDInsertElement(nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(PDMoveElement(nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(PDSetBackgndMusic(nullptr, u"x"), 0);
  EXPECT_EQ(std::u16string(PDGetBackgndMusic(nullptr)), u"");
  EXPECT_EQ(std::u16string(PDGetTitle(nullptr)), u"");
  EXPECT_EQ(PDGetLength(nullptr), 0.0);
  EXPECT_EQ(PDGetExportSettings(nullptr), nullptr);
  EXPECT_EQ(PDGetElement(nullptr, 0, 0), nullptr);
  EXPECT_EQ(PDGetBkgndMusicCount(nullptr), 0);
  EXPECT_EQ(PDGetBkMusicLength(nullptr), 0.0);
  EXPECT_EQ(PDGetElementIndex(nullptr, nullptr, nullptr), -1);
  // An output argument must stay untouched when there is no project to read from, so the text set
  // here has to survive the call.
  TextItem item = MakeTextItem(u"keep");
  PDGetTitleData(nullptr, &item);
  PDDeleteAllElements(nullptr);
  PDDeleteElement(nullptr, 0, nullptr);
  EXPECT_EQ(std::u16string(item.text), u"keep");
}

}  // namespace
