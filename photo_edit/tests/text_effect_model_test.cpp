// The Text Effect dialog's caption logic on a real project: after every step of caption scripts
// the element's interest texts equal what the box shows, with the positions the box gives them;
// more than nine captions, Add with few effects, the description left alone by loading, the
// description's key filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_test_support.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "test_support.h"
#include "image_test_support.h"
#include "text_effect_model.h"
#include "work_picture.h"

namespace {

namespace fs = std::filesystem;
using namespace pavenna;
using namespace panel_testing;

// The number in a name is its index in the list, so ChooseEffect(2) can be checked against
// "effect2" directly.
std::vector<std::u16string> Names(int count) {
  std::vector<std::u16string> names;
  for (int i = 0; i < count; ++i) names.push_back(u"effect" + platform::ToUtf16(std::to_string(i)));
  return names;
}

// A caption that differs from what Add creates in font, size, style and effect, so a value lost or
// replaced by a default shows up in the comparison.
TextItem Caption(const char16_t* text, int x, int y) {
  TextItem item{};
  platform::CopyCut(text, item.text);
  platform::CopyCut(u"Verdana", item.font_name);
  item.font_color = static_cast<std::int32_t>(0xFF123456u);  // as read back from a project file
  item.font_size = 14;
  platform::CopyCut(u"effect1", item.effect);
  item.style = kTextBold | kTextStrike;
  item.area[0] = x;
  item.area[1] = y;
  return item;
}

// A model over a project of three photos, with its callbacks recorded. Member order matters:
// dialogs comes before model, whose constructor takes it, and members are destroyed in reverse, so
// the model goes before the project and the dialogs.
struct CaptionRig {
  explicit CaptionRig(int effects = 5) : model(dialogs, Names(effects)) {
    // The paths name no real files; these tests work on the captions, which live in the project's
    // elements. With three photos the middle one has a neighbour on both sides.
    for (int i = 0; i < 3; ++i) photos.push_back(project.Add("/nonexistent/photo" + std::to_string(i) + ".png"));
    model.SetOverlayRefresh([this](BaseElement*) { ++overlays; });
    model.SetPreview([this](const CaptionPreview& preview) { previews.push_back(preview.effect); });
    model.SetPreviewRewind([this] { previews.push_back(u"(rewound)"); });
  }

  // The element's captions as the box would show them, and the box's own records.
  std::vector<std::string> Stored(BaseElement* element) const {
    // Reads the element through the project library and not through the model, so an edit that the
    // model keeps to itself and doesn't store is noticed.
    std::vector<std::string> out;
    for (int i = 0; i < IEGetInterestTextCount(element); ++i) {
      TextItem item{};
      IEGetInterestTextItem(element, i, &item);
      out.push_back(Describe(item));
    }
    return out;
  }
  std::vector<std::string> Shown() const {
    // Box texts go through CaptionRecord first, which gives them the same record type as stored
    // captions; both lists can then be compared as plain strings.
    std::vector<std::string> out;
    for (const FontInfo& text : model.Box().Texts()) out.push_back(Describe(CaptionRecord(text)));
    return out;
  }
  // One line per caption: text|font|colour|size|effect|style|x,y. The colour is cut to its low 24
  // bits, so 0xFF123456 and 0x00123456 both read 1193046. Whether a text is visible in the box is
  // not part of the line.
  static std::string Describe(const TextItem& item) {
    return platform::ToUtf8(platform::ArrayText(item.text)) + "|" + platform::ToUtf8(platform::ArrayText(item.font_name)) +
           "|" + std::to_string(item.font_color & 0xFFFFFF) + "|" + std::to_string(item.font_size) + "|" +
           platform::ToUtf8(platform::ArrayText(item.effect)) + "|" + std::to_string(item.style) + "|" +
           std::to_string(item.area[0]) + "," + std::to_string(item.area[1]);
  }

  AnsweringDialogs dialogs;
  PhotoProject project;
  std::vector<BaseElement*> photos;
  TextEffectModel model;
  // Counts the requests to refresh the overlay; loading a photo must leave it at 0.
  int overlays = 0;
  // The effect name of each preview, or "(rewound)", in the order they came. A test that sets its
  // own preview callback gets just the rewinds here.
  std::vector<std::u16string> previews;
};

TEST(TextEffectDialog, EveryStepIsStoredAsTheBoxShowsIt) {
  CaptionRig rig;
  // Sits on the photo after the one edited, to show at the end that the steps did not touch it and
  // that navigating loads it.
  const TextItem other = Caption(u"on photo 2", 2500, 7500);
  IEAddInterestText(rig.photos[2], &other);
  rig.model.LoadElement(rig.photos[1], rig.project.File());
  EXPECT_FALSE(rig.model.State().textControls);
  EXPECT_EQ(rig.model.State().slide, u"Slide 2 of 3");

  // The steps share one model and build on each other, so expected holds the outcome of the steps
  // so far, not of this one alone. Their order can't be changed without rewriting the lists.
  struct Step {
    const char* name;
    std::function<void(TextEffectModel&)> act;
    std::vector<std::string> expected;  // the element's captions afterwards
  };
  // Values change form on the way in: colour 0xFF0000FF reads back as 255 once the top byte is
  // masked, size index 5 is stored as 14, and bold with italic gives style 3. A new caption starts
  // in the middle at 5000,5000, and the drag takes it to the corner at 10000,10000.
  const std::vector<Step> steps = {
      {"add", [](TextEffectModel& m) { m.Add(); }, {"|Arial|0|10|effect3|0|5000,5000"}},
      {"type", [](TextEffectModel& m) { m.Type(u"Hello"); }, {"Hello|Arial|0|10|effect3|0|5000,5000"}},
      {"font", [](TextEffectModel& m) { m.SetFontName(u"DejaVu Sans"); }, {"Hello|DejaVu Sans|0|10|effect3|0|5000,5000"}},
      {"colour", [](TextEffectModel& m) { m.SetColour(0xFF0000FFu); }, {"Hello|DejaVu Sans|255|10|effect3|0|5000,5000"}},
      {"size", [](TextEffectModel& m) { m.SetSizeIndex(5); }, {"Hello|DejaVu Sans|255|14|effect3|0|5000,5000"}},
      {"bold italic", [](TextEffectModel& m) { m.SetBold(true); m.SetItalic(true); },
       {"Hello|DejaVu Sans|255|14|effect3|3|5000,5000"}},
      {"effect", [](TextEffectModel& m) { m.ChooseEffect(0); }, {"Hello|DejaVu Sans|255|14|effect0|3|5000,5000"}},
      {"drag to the corner",
       [](TextEffectModel& m) { m.BoxMouseDown(10, 10); m.BoxMouseMove(90, 70); m.BoxMouseMove(170, 130); m.BoxMouseUp(); },
       {"Hello|DejaVu Sans|255|14|effect0|3|10000,10000"}},
      {"add another", [](TextEffectModel& m) { m.Add(); m.Type(u"Two"); },
       {"Hello|DejaVu Sans|255|14|effect0|3|10000,10000", "Two|Arial|0|10|effect3|0|5000,5000"}},
      {"up", [](TextEffectModel& m) { m.Up(); },
       {"Two|Arial|0|10|effect3|0|5000,5000", "Hello|DejaVu Sans|255|14|effect0|3|10000,10000"}},
      {"up on the first does nothing", [](TextEffectModel& m) { m.Up(); },
       {"Two|Arial|0|10|effect3|0|5000,5000", "Hello|DejaVu Sans|255|14|effect0|3|10000,10000"}},
      {"down", [](TextEffectModel& m) { m.Down(); },
       {"Hello|DejaVu Sans|255|14|effect0|3|10000,10000", "Two|Arial|0|10|effect3|0|5000,5000"}},
      {"down on the last does nothing", [](TextEffectModel& m) { m.Down(); },
       {"Hello|DejaVu Sans|255|14|effect0|3|10000,10000", "Two|Arial|0|10|effect3|0|5000,5000"}},
      {"hidden in the box only", [](TextEffectModel& m) { m.SetChecked(0, false); },
       {"Hello|DejaVu Sans|255|14|effect0|3|10000,10000", "Two|Arial|0|10|effect3|0|5000,5000"}},
      {"delete the last", [](TextEffectModel& m) { m.Delete(); }, {"Hello|DejaVu Sans|255|14|effect0|3|10000,10000"}},
      {"edit what is now selected", [](TextEffectModel& m) { m.Type(u"Hi"); }, {"Hi|DejaVu Sans|255|14|effect0|3|10000,10000"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(rig.model);
    // Both sides are checked after each step: the first catches an edit that did not reach the
    // element, the second a box that shows something else than was stored.
    EXPECT_EQ(rig.Stored(rig.photos[1]), step.expected);
    EXPECT_EQ(rig.Shown(), step.expected);
  }
  // The caption was unchecked in the "hidden in the box only" step. Stored lines don't carry that
  // flag, so it is looked at here, and it has outlasted the deletion and the typing that followed.
  EXPECT_FALSE(rig.model.Box().Texts()[0].visible);
  // Deleting "Two" moved the selection to the remaining caption, so the last typing went there and
  // the state shows its text and effect.
  EXPECT_EQ(rig.model.State().text, u"Hi");
  EXPECT_EQ(rig.model.State().effectIndex, 0);

  // Navigating shows the next photo's captions as stored, the colour's top byte masked off.
  rig.model.MoveTo(Move::kNext);
  EXPECT_EQ(rig.model.Element(), rig.photos[2]);
  // 1193046 is 0x123456, the stored 0xFF123456 without its top byte; 33 is bold (1) plus strike
  // (32).
  EXPECT_EQ(rig.Shown(), std::vector<std::string>{"on photo 2|Verdana|1193046|14|effect1|33|2500,7500"});
  // Size 14 maps back to index 5, the same pair that the "size" step used in the other direction.
  EXPECT_EQ(rig.model.State().sizeIndex, 5);
  EXPECT_EQ(rig.model.State().effectIndex, 1);
  // This is the last of three photos, so going to the first is possible and going on is not.
  EXPECT_TRUE(rig.model.State().nav.first);
  EXPECT_FALSE(rig.model.State().nav.next);
  // Removes the photo's one caption: with no text left to edit, the text controls go off and the
  // preview rewinds.
  rig.model.Delete();
  EXPECT_TRUE(rig.Stored(rig.photos[2]).empty());
  EXPECT_FALSE(rig.model.State().textControls);
  EXPECT_EQ(rig.previews.back(), u"(rewound)");
  // Holds for the whole script, so Up on the first caption and Down on the last pass without a
  // message.
  EXPECT_TRUE(rig.dialogs.shown.empty());
}

TEST(TextEffectDialog, BeyondNineCaptionsTheRestIsLeftUntouched) {
  CaptionRig rig;
  // Twelve captions, three more than the box takes: indexes 0 to 8 are shown, 9 to 11 exist in the
  // element alone.
  for (int i = 0; i < 12; ++i) {
    // Positions on whole pixels of the box, so they read back unchanged.
    const TextItem item = Caption(platform::ToUtf16("caption " + std::to_string(i)).c_str(), 125 * i, 250 * i);
    IEAddInterestText(rig.photos[0], &item);
  }
  const std::vector<std::string> before = rig.Stored(rig.photos[0]);
  rig.model.LoadElement(rig.photos[0], rig.project.File());
  EXPECT_EQ(rig.model.Box().Count(), 9);
  EXPECT_EQ(rig.Shown(), std::vector<std::string>(before.begin(), before.begin() + 9));

  // Index 8 is the last caption in the box, next to the first one outside it, where an index slip
  // would hit the wrong caption.
  rig.model.Select(8);
  rig.model.Type(u"ninth edited");
  std::vector<std::string> expected = before;
  // Swaps the text before the first bar and keeps the rest, so "caption 8|Verdana|..." becomes
  // "ninth edited|Verdana|...". The other fields must survive typing.
  expected[8] = "ninth edited" + expected[8].substr(expected[8].find('|'));
  EXPECT_EQ(rig.Stored(rig.photos[0]), expected);

  // With the box full, Add shows the message and changes nothing, even though the element itself
  // already holds more than nine captions.
  rig.model.Add();
  EXPECT_EQ(rig.dialogs.shown, std::vector<std::u16string>{u"Too many texts!"});
  EXPECT_EQ(rig.Stored(rig.photos[0]), expected);

  // Deleting one brings the tenth into the box; edits still reach the caption shown.
  rig.model.Select(0);
  rig.model.Delete();
  // Eleven captions remain. The one that had index 9 now has index 8, so the first nine of the
  // shortened list are what the box must show.
  expected.erase(expected.begin());
  EXPECT_EQ(rig.Stored(rig.photos[0]), expected);
  EXPECT_EQ(rig.Shown(), std::vector<std::string>(expected.begin(), expected.begin() + 9));
  rig.model.Select(8);
  rig.model.Type(u"was the tenth");
  expected[8] = "was the tenth" + expected[8].substr(expected[8].find('|'));
  // Compares the captions behind the box too, so "caption 10" and "caption 11" must still be there
  // unchanged.
  EXPECT_EQ(rig.Stored(rig.photos[0]), expected);
}

TEST(TextEffectDialog, ThePreviewFollowsTheSelectedTextElseTheBoxsLastFontAndColour) {
  CaptionRig rig;
  std::vector<CaptionPreview> shown;
  // Takes the place of the rig's callback to keep whole previews, since font and colour are
  // checked here. The rig's rewind callback stays in use.
  rig.model.SetPreview([&](const CaptionPreview& preview) { shown.push_back(preview); });
  rig.model.LoadElement(rig.photos[0], rig.project.File());
  // Without texts the effect box still previews, in the box's own Arial red.
  rig.model.ChooseEffect(2);
  // One preview in total: loading a photo without captions played none, and choosing the effect
  // played one.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.back().effect, u"effect2");
  EXPECT_EQ(shown.back().fontName, u"Arial");
  // The bytes run blue, green, red from the top, so 0x0000E1 is red 225 with no green or blue.
  EXPECT_EQ(shown.back().colour, 0x0000E1u);
  rig.model.Add();
  rig.model.SetFontName(u"DejaVu Serif");
  rig.model.SetColour(0x00FF8800u);
  // With five effects in the rig, Add gave the new caption effect3; the effect2 chosen earlier
  // without a text is not carried over.
  EXPECT_EQ(shown.back().effect, u"effect3");
  EXPECT_EQ(shown.back().fontName, u"DejaVu Serif");
  EXPECT_EQ(shown.back().colour, 0x00FF8800u);
  // Deleting the last text rewinds; the next preview keeps the last text's font and colour.
  rig.model.Delete();
  EXPECT_EQ(rig.previews.back(), u"(rewound)");
  rig.model.ChooseEffect(1);
  EXPECT_EQ(shown.back().fontName, u"DejaVu Serif");
  EXPECT_EQ(shown.back().colour, 0x00FF8800u);
}

// The fourth effect has index 3, so it takes a list of at least four: counts 5 and 4 give effect3,
// counts 3 and 1 fall back to effect0, and an empty list gives an empty name.
TEST(TextEffectDialog, AddTakesTheFourthEffectElseTheFirstElseNone) {
  for (const auto& [count, effect] : std::vector<std::pair<int, std::u16string>>{{5, u"effect3"}, {4, u"effect3"},
                                                                               {3, u"effect0"}, {1, u"effect0"}, {0, u""}}) {
    SCOPED_TRACE(count);
    CaptionRig rig(count);
    rig.model.LoadElement(rig.photos[0], rig.project.File());
    rig.model.Add();
    TextItem item{};
    // Checks that the caption exists before its effect is read; even with no effects to choose
    // from, Add must store one.
    ASSERT_TRUE(IEGetInterestTextItem(rig.photos[0], 0, &item));
    EXPECT_EQ(platform::ArrayText(item.effect), effect);
  }
}

TEST(TextEffectDialog, LoadingLeavesTheDescriptionAloneEditingReplacesOnlyItsText) {
  CaptionRig rig;
  TextItem description{};
  platform::CopyCut(u"A day at the sea", description.text);
  platform::CopyCut(u"Verdana", description.font_name);
  description.font_size = 22;
  description.font_color = 0x00FF00;
  IESetDescriptionTextItem(rig.photos[0], &description);
  // The comparison starts from the record as the library returns it, not from the one passed in,
  // so a change made by storing alone isn't blamed on loading.
  TextItem before{};
  IEGetDescriptionTextItem(rig.photos[0], &before);

  rig.model.LoadElement(rig.photos[0], rig.project.File());
  EXPECT_EQ(rig.model.State().description, u"A day at the sea");
  TextItem after{};
  IEGetDescriptionTextItem(rig.photos[0], &after);
  EXPECT_EQ(CaptionRig::Describe(after), CaptionRig::Describe(before));
  // Opening a photo is not an edit, so it must not ask for the overlay to be drawn again.
  EXPECT_EQ(rig.overlays, 0);

  // Typing hands over a bare text; font, size and colour have to come from the record already
  // stored, which the checks below confirm.
  rig.model.DescriptionEdited(u"A day at the lake");
  IEGetDescriptionTextItem(rig.photos[0], &after);
  EXPECT_EQ(platform::ArrayText(after.text), u"A day at the lake");
  EXPECT_EQ(platform::ArrayText(after.font_name), u"Verdana");
  EXPECT_EQ(after.font_size, 22);
  EXPECT_EQ(after.font_color & 0xFFFFFF, 0x00FF00);
}

TEST(TextEffectDialog, DescriptionKeysKeepThreeLinesOfFifty) {
  const std::u16string fifty(50, u'x');
  const std::u16string three = u"one\ntwo\nthree";
  // The box's text before the key, the caret as a count of characters from the start of the text,
  // whether something is selected, and the key pressed.
  struct Case {
    std::u16string text;
    std::size_t caret;
    bool selection;
    char16_t key;
    bool allowed;
  };
  // The caret picks the line that is measured. In "a\nb\n" plus fifty characters, caret 54 (2 + 2
  // + 50) is the end of the full third line, so a letter is refused. In the last case caret 1 ends
  // the one-letter first line, so a letter fits although the second line is full.
  const Case cases[] = {
      {u"", 0, false, u'a', true},
      {three, three.size(), false, u'\r', false},   // a fourth line
      {three, three.size(), false, u'\b', true},    // Backspace always
      {three, three.size(), false, u'a', true},
      {fifty, 50, false, u'a', false},               // a full line
      {fifty, 50, true, u'a', true},                 // replacing a selection
      {fifty, 50, false, u'\r', true},               // a full first line may end
      {fifty, 50, false, u'\b', true},
      {u"a\nb\n" + fifty, 54, false, u'a', false},  // a full third line
      {u"a\n" + fifty + u"\nc", 1, false, u'b', true},  // the caret's own line counts
  };
  for (const Case& c : cases) {
    // The key is printed as a number because Enter and Backspace have no visible character.
    SCOPED_TRACE(platform::ToUtf8(c.text) + " key " + std::to_string(static_cast<int>(c.key)));
    EXPECT_EQ(DescriptionKeyAllowed(c.text, c.caret, c.selection, c.key), c.allowed);
  }
}

// Bad input: photos that are missing or broken still open with an empty picture, so their
// captions stay in reach; a picture is shown at most 320 x 240; a thousand captions on one photo
// show nine and lose none.
TEST(TextEffectDialog, BadPhotosAndAThousandCaptions) {
  testing_support::TempDir folder;
  ASSERT_TRUE(image_testing::MakePicture(800, 500, "-depth 8", folder / "wide.png"));
  // Begins with the bytes of a JPEG header, so the file looks like a picture by name and by its
  // start, and fails when it is decoded.
  testing_support::WriteString(folder / "broken.jpg", "\xFF\xD8\xFF\xE0 not a picture");
  struct Case {
    const char* name;
    fs::path photo;
    int width, height;  // of the picture shown; 0 x 0 for none
  };
  // The wide picture is limited by its width: 320 / 800 = 0.4, and 500 * 0.4 = 200, which is
  // within the 240 allowed. Its sides keep their proportion.
  const Case cases[] = {{"missing", folder / "missing.png", 0, 0}, {"broken", folder / "broken.jpg", 0, 0},
                        {"larger than the box", folder / "wide.png", 320, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnsweringDialogs dialogs;
    PhotoProject project;
    BaseElement* photo = project.Add(c.photo);
    const TextItem caption = Caption(u"still here", 5000, 5000);
    IEAddInterestText(photo, &caption);
    TextEffectModel model(dialogs, Names(4));
    Picture shown;
    // The model just reports which element is now shown; the picture is made in this callback, as
    // DialogPicture's result for that element.
    model.SetPhotoChanged([&](BaseElement* element) { shown = DialogPicture(element, nullptr, nullptr); });
    model.LoadElement(photo, project.File());
    EXPECT_EQ(model.Element(), photo);
    // The caption is loaded whatever became of the photo, and the failure raises no message box.
    EXPECT_EQ(model.Box().Count(), 1);
    EXPECT_EQ(shown.Width(), c.width);
    EXPECT_EQ(shown.Height(), c.height);
    EXPECT_TRUE(dialogs.shown.empty());
  }

  CaptionRig rig;
  for (int i = 0; i < 1000; ++i) {
    const TextItem item = Caption(platform::ToUtf16("caption " + std::to_string(i)).c_str(), 0, 0);
    IEAddInterestText(rig.photos[0], &item);
  }
  rig.model.LoadElement(rig.photos[0], rig.project.File());
  EXPECT_EQ(rig.model.Box().Count(), 9);
  // Index 3 is among the nine shown, so typing must reach the element's caption 3 with hundreds
  // more stored behind the box.
  rig.model.Select(3);
  rig.model.Type(u"edited");
  rig.model.Add();
  // Still 1000: the refused Add put nothing in, and storing the edit did not cut the list down to
  // the nine in the box.
  ASSERT_EQ(IEGetInterestTextCount(rig.photos[0]), 1000);
  TextItem item{};
  IEGetInterestTextItem(rig.photos[0], 3, &item);
  EXPECT_EQ(platform::ArrayText(item.text), u"edited");
  IEGetInterestTextItem(rig.photos[0], 999, &item);
  EXPECT_EQ(platform::ArrayText(item.text), u"caption 999");
  // Exactly one message, from Add; loading a photo with too many captions is silent.
  EXPECT_EQ(rig.dialogs.shown, std::vector<std::u16string>{u"Too many texts!"});
}

}  // namespace
