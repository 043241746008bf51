// Elements and the shared records: copy rules, captions, filters, narration, notifications and
// the behaviour of null or wrong-kind handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "project_data.h"
#include "projara/projara.h"
#include "test_project.h"

namespace {

using projara_test::Event;
using projara_test::Events;
using projara_test::H;
using projara_test::MakeAudioItem;
using projara_test::MakeFilter;
using projara_test::MakeTextItem;
using projara_test::ObserverRecorder;

// Gives each test a fresh project with one photo and one text on layer 0, and an observer that
// records what the project announces. The tests compare the whole recorded list, so an extra,
// missing or reordered notification fails them.
class ElementsTest : public testing::Test {
 protected:
  ObserverRecorder observer;
  // Declared after the observer, whose address it takes, and before the elements it creates;
  // members are initialised in this order, and the project is destroyed before its observer.
  ProjectData project{&observer};
  BaseElement* photo = project.InsertElement(0, kPhotoElement, nullptr);
  BaseElement* text = project.InsertElement(0, kTextElement, nullptr);

  // Runs after the members are built, so whatever the two insertions announced is not counted in a
  // test.
  void SetUp() override { observer.events.clear(); }
};

TEST_F(ElementsTest, TextItemsCopyOutWithinTheirArrays) {
  TextItem long_ = MakeTextItem(u"");
  const std::u16string effect70(70, u'e');
  // 63 characters here and the x below fill all 64 places of the array, so only its bound can end
  // the text.
  std::copy(effect70.begin(), effect70.begin() + 63, long_.effect);
  long_.effect[63] = u'x';  // no NUL inside the array: copied in up to its end
  long_.align = 3;
  long_.style = kTextItalic;
  long_.area[3] = 44;
  IEAddInterestText(photo, &long_);
  // Longer values than the arrays hold can only come from inside (a file); set them directly.
  projara::TextValue value = photo->AsImage()->Captions()[0];
  EXPECT_EQ(value.effect, effect70.substr(0, 63) + u"x");
  value.effect = effect70;
  value.text = std::u16string(1024, u't');
  value.fontName = std::u16string(128, u'f');
  photo->AsImage()->ModifyCaption(0, value);

  // Filled beforehand, so that a field left alone can be told from one that was written.
  TextItem out = MakeTextItem(u"untouched");
  std::copy_n(u"Verdana", 8, out.font_name);
  ASSERT_EQ(IEGetInterestTextItem(photo, 0, &out), 1);
  // The effect is cut to 63 characters and a NUL, unlike the text and the font name, which are
  // copied whole or not at all.
  EXPECT_EQ(std::u16string(out.effect), effect70.substr(0, 63));
  EXPECT_EQ(std::u16string(out.text), u"untouched");  // 1024 characters do not fit: left as it was
  EXPECT_EQ(std::u16string(out.font_name), u"Verdana");
  EXPECT_EQ(out.align, 3);
  EXPECT_EQ(out.style, kTextItalic);
  EXPECT_EQ(out.area[3], 44);

  // The longest values that still fit: 1023 and 127 characters, each with one place left for the
  // NUL.
  value.text = std::u16string(1023, u't');
  value.fontName = std::u16string(127, u'f');
  photo->AsImage()->ModifyCaption(0, value);
  ASSERT_EQ(IEGetInterestTextItem(photo, 0, &out), 1);
  EXPECT_EQ(std::u16string(out.text).size(), 1023u);
  EXPECT_EQ(std::u16string(out.font_name).size(), 127u);
  // With one caption, index 1 is the first past the end.
  EXPECT_EQ(IEGetInterestTextItem(photo, 1, &out), 0);
  EXPECT_EQ(IEGetInterestTextItem(photo, -1, &out), 0);
}

TEST_F(ElementsTest, MovingCaptionsRenumbersTheirDepths) {
  // before is a position in the order as it was before the move: moving 0 before 2 gives 1023. A
  // before of -1 moves the caption to the end, while 4, the count, is refused. Moving 1 before 1
  // or before 2 changes no order, yet it succeeds, renumbers and notifies.
  struct Case {
    std::int32_t index, before, result;
    std::u16string order;
  };
  const Case cases[] = {
      {0, 2, 1, u"1023"}, {3, 1, 1, u"0312"}, {1, -1, 1, u"0231"}, {0, 4, 0, u"0123"},
      {-1, 0, 0, u"0123"}, {4, 0, 0, u"0123"}, {1, 1, 1, u"0123"}, {1, 2, 1, u"0123"},
  };
  for (const Case& c : cases) {
    while (IEGetInterestTextCount(photo) > 0) IEDeleteInterestText(photo, 0);
    for (char16_t name : std::u16string(u"0123")) {
      TextItem item = MakeTextItem(std::u16string(1, name));
      // A depth that no position among four captions has, so the check below shows whether the
      // move renumbered them or, when refused, left them alone.
      item.depth = 7;
      IEAddInterestText(photo, &item);
    }
    // Drops the notifications from emptying and refilling the list, leaving those of the move.
    observer.events.clear();
    EXPECT_EQ(IEMoveInterestText(photo, c.index, c.before), c.result) << c.index << " " << c.before;
    std::u16string order;
    for (std::int32_t i = 0; i < 4; ++i) {
      TextItem item{};
      IEGetInterestTextItem(photo, i, &item);
      order += item.text[0];
      EXPECT_EQ(item.depth, c.result ? i : 7);
    }
    EXPECT_EQ(order, c.order) << c.index << " " << c.before;
    const Events expected = c.result ? Events{{PFN_INTEREST_TEXT_CHANGED, H(photo)}} : Events{};
    EXPECT_EQ(observer.events, expected);
  }
}

TEST_F(ElementsTest, FiltersKeepTheirOrderAndAreRemovedByNameOrIndex) {
  for (const char16_t* name : {u"Blur", u"Sepia", u"Blur", u"Rotate"}) {
    // The count so far becomes p1, which tells the two filters named Blur apart: they get 0 and 2.
    const FilterParam filter = MakeFilter(name, static_cast<std::int32_t>(IEGetFilterCount(photo)));
    EXPECT_EQ(IEAddFilter(photo, &filter), 1);
  }
  EXPECT_EQ(IEAddFilter(photo, nullptr), 0);
  IEDeleteFilter(photo, u"Blur");   // the first one only
  IEDeleteFilter(photo, u"blur");   // names are case-sensitive
  IEDeleteFilter(photo, nullptr);
  IEDeleteFilterByIndex(photo, 3);  // past the end
  ASSERT_EQ(IEGetFilterCount(photo), 3);
  FilterParam out{};
  ASSERT_EQ(IEGetFilterParam(photo, 1, &out), 1);
  EXPECT_EQ(std::u16string(out.name), u"Blur");
  // Sepia, Blur and Rotate are left, and 2 shows that this is the second Blur, so the first was
  // deleted.
  EXPECT_EQ(out.p1, 2);
  EXPECT_EQ(IEGetFilterParam(photo, 3, &out), 0);
  EXPECT_EQ(IEGetFilterParam(photo, 0, nullptr), 0);
  IEDeleteFilterByIndex(photo, 0);
  EXPECT_EQ(IEGetFilterCount(photo), 2);
  // An index of -1 removes every filter: the count falls from 2 to 0.
  IEDeleteFilterByIndex(photo, -1);
  EXPECT_EQ(IEGetFilterCount(photo), 0);
  // Only adding is announced.
  EXPECT_EQ(observer.events, Events(4, Event{PFN_IMAGE_CHANGED, H(photo)}));
}

TEST_F(ElementsTest, NarrationsOwnTheirBytes) {
  std::uint8_t bytes[] = {1, 2, 3, 4};
  AudioItem narration = MakeAudioItem(u"");
  narration.data = bytes;
  narration.data_size = 4;
  narration.volume = 55;
  narration.reserved = 9;
  IESetDubbing(photo, &narration);
  // Changed after the call, so the 1 read back below can only come from a copy.
  bytes[0] = 99;  // the caller's buffer is not the project's

  AudioItem out{};
  ASSERT_EQ(IEGetDubbing(photo, &out), 1);  // bytes and no file name: a narration
  ASSERT_EQ(out.data_size, 4);
  EXPECT_EQ(out.data[0], 1);
  EXPECT_NE(out.data, bytes);
  EXPECT_EQ(out.volume, 55);
  // A null record only asks whether there is a narration.
  EXPECT_EQ(IEGetDubbing(photo, nullptr), 1);

  // Null removes the sound, not the whole record: the file name, the bytes and reserved are
  // cleared.
  IESetDubbing(photo, nullptr);
  EXPECT_EQ(IEGetDubbing(photo, nullptr), 0);
  const projara::AudioValue& kept = photo->AsImage()->Dubbing();
  EXPECT_EQ(kept.volume, 55);  // times and volume stay
  EXPECT_EQ(kept.reserved, 0);
  EXPECT_TRUE(kept.data.empty());

  // A negative size is no data, not a huge copy; a null pointer with a size is no data either.
  narration.data_size = -5;
  IESetDubbing(photo, &narration);
  EXPECT_EQ(IEGetDubbing(photo, nullptr), 0);
  narration.data = nullptr;
  narration.data_size = 100;
  IESetDubbing(photo, &narration);
  EXPECT_EQ(IEGetDubbing(photo, &out), 0);
  // Each of the four set calls notifies, also those that leave the photo without a narration.
  EXPECT_EQ(observer.events, Events(4, Event{PFN_DUBBING_CHANGED, H(photo)}));
}

TEST_F(ElementsTest, ChangesAnnounceTheirCodesAndSilentSettersStaySilent) {
  const TextItem item = MakeTextItem(u"x");
  BESetBeginTime(photo, 1.0);
  BESetEndTime(photo, 2.5);
  // A null argument leaves that effect as it was: both values set by these two calls are read back
  // below.
  IESetEffect(photo, u"Left to Right", nullptr);
  IESetEffect(photo, nullptr, u"Zoom");
  IESetDescriptionTextItem(photo, &item);
  IESetDescriptionTextItem(photo, nullptr);  // nothing at all
  // Unlike the null description above, a null caption is added with default values and announced;
  // the next call needs it at index 0.
  IEAddInterestText(photo, nullptr);
  IEModifyInterestText(photo, 0, &item);
  IEModifyInterestText(photo, 5, &item);  // out of range: nothing
  IEDeleteInterestText(photo, 0);
  TESetText(text, u"Hi");
  // Silent setters.
  IESetFileName(photo, u"/a.jpg");
  IESetTitle(photo, u"T");
  IESetTitleTextItem(photo, &item);
  // The order matters as well as the codes: two time changes, two effects, one description, then
  // the caption added, modified and deleted, and last the text element.
  EXPECT_EQ(observer.events, (Events{{PFN_ELEMENT_CHANGED, H(photo)},
                                     {PFN_ELEMENT_CHANGED, H(photo)},
                                     {PFN_IMAGE_CHANGED, H(photo)},
                                     {PFN_IMAGE_CHANGED, H(photo)},
                                     {PFN_IMAGE_CHANGED, H(photo)},
                                     {PFN_INTEREST_TEXT_CHANGED, H(photo)},
                                     {PFN_INTEREST_TEXT_CHANGED, H(photo)},
                                     {PFN_INTEREST_TEXT_CHANGED, H(photo)},
                                     {PFN_ELEMENT_CHANGED, H(text)}}));
  EXPECT_EQ(std::u16string(IEGetEffect(photo)), u"Left to Right");
  EXPECT_EQ(std::u16string(IEGetEffectEx(photo)), u"Zoom");
  EXPECT_EQ(std::u16string(IEGetFileName(photo)), u"/a.jpg");
  // Not the "T" set before: the text of the title item set after it replaces the title.
  EXPECT_EQ(std::u16string(IEGetTitle(photo)), u"x");
  EXPECT_EQ(std::u16string(TEGetText(text)), u"Hi");
  // The length follows from the two times: 2.5 - 1.0.
  EXPECT_DOUBLE_EQ(BEGetLength(photo), 1.5);
  IESetFileName(photo, nullptr);
  EXPECT_EQ(std::u16string(IEGetFileName(photo)), u"");
}

// Without an observer a setter has to skip the notification and still store its value.
TEST(ElementsWithoutObserverTest, AnExportCopyAnnouncesNothing) {
  ProjectData copy(nullptr);
  BaseElement* photo = copy.InsertElement(0, kPhotoElement, nullptr);
  BESetBeginTime(photo, 3.0);
  EXPECT_EQ(BEGetBeginTime(photo), 3.0);
}

TEST_F(ElementsTest, NullAndWrongKindHandlesDoNothing) {
  // The records start with "keep", so a getter that wrote to them despite a useless handle would
  // show at the end.
  TextItem item = MakeTextItem(u"keep");
  AudioItem audio = MakeAudioItem(u"keep");
  FilterParam filter = MakeFilter(u"keep", 1);
  // The text element stands for the wrong kind: it is a live element, so a null check alone would
  // let it through to the photo functions.
  for (BaseElement* handle : {static_cast<BaseElement*>(nullptr), text}) {
    EXPECT_EQ(std::u16string(IEGetFileName(handle)), u"");
    EXPECT_EQ(std::u16string(IEGetEffect(handle)), u"");
    EXPECT_EQ(IEGetHeadTrans(handle), nullptr);
    EXPECT_EQ(IEGetTailTrans(handle), nullptr);
    EXPECT_EQ(IEGetFilterCount(handle), 0);
    EXPECT_EQ(IEAddFilter(handle, &filter), 0);
    EXPECT_EQ(IEGetInterestTextCount(handle), 0);
    EXPECT_EQ(IEGetTitleTextItem(handle, &item), 0);
    EXPECT_EQ(IEGetDubbing(handle, &audio), 0);
    EXPECT_EQ(IEMoveInterestText(handle, 0, 1), 0);
    IEAddInterestText(handle, &item);
    IESetDubbing(handle, &audio);
    IESetFileName(handle, u"x");
  }
  // The same the other way round: a photo given to the text functions.
  EXPECT_EQ(std::u16string(TEGetText(photo)), u"");
  TESetText(photo, u"ignored");
  TESetText(nullptr, u"ignored");
  EXPECT_EQ(BEGetType(nullptr), 0);
  EXPECT_EQ(BEGetType(text), 1);
  EXPECT_EQ(BEGetEndTime(nullptr), 0.0);
  BESetBeginTime(nullptr, 1.0);
  EXPECT_EQ(BEGetState(nullptr), 0);
  EXPECT_EQ(std::u16string(item.text), u"keep");
  EXPECT_EQ(std::u16string(audio.filename), u"keep");
  EXPECT_TRUE(observer.events.empty());
}

// Each test must return exactly 1 and not the masked bit, which for strike-out would be 32. 0x3F
// is the sum of the six bits, 1 to 32.
TEST(StyleBitsTest, EachTestReadsItsBit) {
  const std::int32_t all = 0x3F;
  EXPECT_EQ(IsBold(1), 1);
  EXPECT_EQ(IsItalic(2), 1);
  EXPECT_EQ(IsSmooth(4), 1);
  EXPECT_EQ(IsShadow(8), 1);
  EXPECT_EQ(IsUnderline(16), 1);
  EXPECT_EQ(IsStrikeOut(32), 1);
  for (auto test : {IsBold, IsItalic, IsSmooth, IsShadow, IsUnderline, IsStrikeOut}) {
    EXPECT_EQ(test(all), 1);
    EXPECT_EQ(test(0), 0);
  }
  // With only its own bit missing a test must give 0, so the other five bits do not leak in; the
  // lowest and the highest bit are tried.
  EXPECT_EQ(IsBold(all & ~1), 0);
  EXPECT_EQ(IsStrikeOut(all & ~32), 0);
}

}  // namespace
