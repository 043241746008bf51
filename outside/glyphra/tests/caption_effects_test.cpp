// The caption effects and the description fade, written into movies and read back with our SWF
// reader: frames exactly, Stop in the last frame only, the caption standing still at the end,
// the still caption for empty and unknown names, the description's placements and removals, and
// the flat interface's answers to bad records and failing movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "glyphra/glyphra.h"
#include "platform/text.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_text.h"
#include "swf_timeline.h"

namespace {

using swf_test::Timeline;
using swf_test::TimelineEvent;

// The SWF action code of Stop, which HasStop looks for among the action codes read back from a
// frame.
constexpr std::uint8_t kActionStop = 0x07;

// Returned by pointer because the records filled below keep the movie's raw address, so the owner
// must outlive them. The 320 x 240 size matches the area that Caption declares.
std::unique_ptr<swf::TFlashMovie> PixelMovie() {
  auto movie = std::make_unique<swf::TFlashMovie>(0, 0, 320, 240, 15, true);
  movie->GetBackgroundColor().SetRGB({255, 255, 255});
  movie->SetVersion(6);
  return movie;
}

// The record the export job fills for one caption.
tagFTxtEffect Caption(swf::TFlashMovie& movie, const char16_t* text, std::int32_t frames) {
  // Value-initialised, so fields not set here are zero or null instead of random.
  tagFTxtEffect record{};
  record.Movie = &movie;
  record.AreaWidth = 320;
  record.AreaHeight = 240;
  record.Number = 1;
  record.FrameCount = frames;
  // Only the pointer is stored, so the text must live until the effect is built. Null is passed
  // through on purpose by the empty-caption test.
  record.Text = text;
  record.X = 40;
  record.Y = 100;
  record.FontName = u"Arial";
  record.FontColor = 0xFF0000FF;  // red, with the top byte a project file adds
  record.FontSize = 24;
  // Style 1 must come out as a bold font, which LinesStackFromTheTopLeftCorner checks.
  record.Style = 1;
  return record;
}

// The movie with the sprite placed at depth 1, built, saved and read back.
swf_test::MovieTimelines PlacedAndRead(swf::TFlashMovie& movie, swf::TFlashSprite& sprite) {
  // The frame must be shown after the placement and before BuildBody, or the sprite would not
  // belong to a finished frame. The record's X and Y are not applied here, since the tests read
  // the sprite's own timeline.
  movie.PlaceObject(&sprite, 1);
  movie.ShowFrame(1);
  movie.BuildBody();
  return swf_test::ReadTimelines(movie.SaveToBytes());
}

// Scans the frame's action events and returns at the first Stop; a frame without action events
// gives false.
bool HasStop(const Timeline& timeline, std::uint16_t frame) {
  for (const TimelineEvent& event : timeline.InFrame(frame)) {
    if (event.kind == TimelineEvent::Kind::Actions &&
        std::find(event.actionCodes.begin(), event.actionCodes.end(), kActionStop) != event.actionCodes.end()) {
      return true;
    }
  }
  return false;
}

// The characters standing in a sprite after a frame: the texts of the caption, directly or
// through its one-frame block.
std::size_t TextsShown(const swf_test::MovieTimelines& timelines, const Timeline& sprite, std::uint16_t frame) {
  std::size_t count = 0;
  for (const auto& [depth, placed] : sprite.DisplayAfter(frame)) {
    // A placement without a character id gets the end iterator, so the empty optional is never
    // dereferenced and the placement counts as one text.
    const auto block = placed.characterId ? timelines.sprites.find(*placed.characterId) : timelines.sprites.end();
    // A nested sprite counts as the number of objects in its first frame, anything else as 1. Five
    // letters placed directly give 5, while a block holding a one-line caption gives 1.
    count += block != timelines.sprites.end() ? block->second.DisplayAfter(1).size() : 1;
  }
  return count;
}

// The order matters: the interface test compares entry i with the effect listed at index i.
const std::vector<std::u16string> kEffects = {u"Fade", u"Fly In", u"Zoom In", u"Typewriter"};

TEST(CaptionEffects, LastExactlyTheirFramesAndStopWithTheCaptionStill) {
  // The empty, null and unknown names must all build the still caption and report success, not an
  // error.
  const std::vector<const char16_t*> names = {u"Fade", u"Fly In", u"Zoom In", u"Typewriter", u"", nullptr, u"Spin"};
  for (const char16_t* name : names) {
    // With 1 frame the first frame is also the last, so the Stop and the final pose must share it;
    // 15 frames last one second at the movie's rate.
    for (const std::int32_t frames : {1, 2, 15, 40}) {
      SCOPED_TRACE(std::string(name ? platform::ToUtf8(name) : "null") + ", " + std::to_string(frames) + " frames");
      auto movie = PixelMovie();
      swf::TFlashSprite* sprite = nullptr;
      ASSERT_EQ(DoFTxtEffect(name, Caption(*movie, u"Hello world", frames), &sprite), GLYPHRA_DONE);
      ASSERT_NE(sprite, nullptr);
      const auto timelines = PlacedAndRead(*movie, *sprite);
      ASSERT_TRUE(timelines.sprites.count(sprite->GetCharacterId()));
      const Timeline& effect = timelines.sprites.at(sprite->GetCharacterId());
      const auto n = static_cast<std::uint16_t>(frames);
      EXPECT_EQ(effect.headerFrames, n);
      EXPECT_EQ(effect.shownFrames, n);
      // Checks both directions: the Stop must be in frame n and absent from the frames before it.
      for (std::uint16_t frame = 1; frame <= n; ++frame) EXPECT_EQ(HasStop(effect, frame), frame == n) << frame;

      // At the end every character stands, unmoved, unscaled and opaque.
      EXPECT_EQ(TextsShown(timelines, effect, n), name && std::u16string(name) == u"Typewriter" ? 10u : 1u);
      for (const auto& [depth, placed] : effect.DisplayAfter(n)) {
        EXPECT_EQ(placed.scaleX, 1.0);
        EXPECT_EQ(placed.scaleY, 1.0);
        // A multiplier of 256 stands for 1.0, and a missing one means the alpha is unchanged, so
        // either is opaque.
        EXPECT_TRUE(!placed.alphaMultiplier || *placed.alphaMultiplier == 256);
        // Typewriter is left out because its characters are placed separately along the line, so
        // their offsets need not be zero.
        if (!(name && std::u16string(name) == u"Typewriter")) {
          EXPECT_EQ(placed.translateX, 0);
          EXPECT_EQ(placed.translateY, 0);
        }
      }
    }
  }
}

// In the first of 15 frames each effect shows its caption on the way, and the still one in full.
TEST(CaptionEffects, AnimateFromTheirFirstFrame) {
  for (const char16_t* name : {u"Fade", u"Fly In", u"Zoom In", u"Typewriter", u""}) {
    SCOPED_TRACE(platform::ToUtf8(name));
    auto movie = PixelMovie();
    swf::TFlashSprite* sprite = nullptr;
    ASSERT_EQ(DoFTxtEffect(name, Caption(*movie, u"Hello world", 15), &sprite), GLYPHRA_DONE);
    const auto timelines = PlacedAndRead(*movie, *sprite);
    const Timeline& effect = timelines.sprites.at(sprite->GetCharacterId());
    const auto first = effect.DisplayAfter(1);
    ASSERT_FALSE(first.empty());
    // This refers into the local map, so first must stay alive while placed is used.
    const TimelineEvent& placed = first.begin()->second;
    const std::u16string effectName(name);
    if (effectName == u"Fade") {
      ASSERT_TRUE(placed.alphaMultiplier);
      EXPECT_LT(*placed.alphaMultiplier, 256);
    } else if (effectName == u"Fly In") {
      // Translations are in twips, 20 to a pixel. The caption's corner is at x = 40, so -40 * 20 =
      // -800 twips puts it exactly on the area's left edge, and anything less is beyond it.
      EXPECT_LT(placed.translateX, -40 * 20) << "starts beyond the area's left edge";
    } else if (effectName == u"Zoom In") {
      EXPECT_LT(placed.scaleX, 0.5);
    } else if (effectName == u"Typewriter") {
      EXPECT_EQ(TextsShown(timelines, effect, 1), 1u) << "one character a frame";
      // The first five characters are "Hello", before the space, so the count still equals the
      // frame number here.
      EXPECT_EQ(TextsShown(timelines, effect, 5), 5u);
    } else {
      EXPECT_EQ(TextsShown(timelines, effect, 1), 1u);
      EXPECT_FALSE(placed.hasMatrix);
      // A still caption must not be placed again in later frames, so its 15 frames hold two events
      // in all.
      EXPECT_EQ(effect.events.size(), 2u) << "placed once, then only the Stop";
    }
  }
}

// CR LF, CR and LF each end a line; lines stack one line height apart from (0, 0).
TEST(CaptionEffects, LinesStackFromTheTopLeftCorner) {
  auto movie = PixelMovie();
  swf::TFlashSprite* sprite = nullptr;
  // The text mixes all three line endings. If CR LF ended two lines, the even spacing or the count
  // of four below would fail.
  ASSERT_EQ(DoFTxtEffect(u"Fade", Caption(*movie, u"One\r\nTwo\rThree\nFour", 2), &sprite), GLYPHRA_DONE);
  std::vector<std::int32_t> tops;
  for (swf::TFlashText* text : movie->GetTextList()) {
    EXPECT_EQ(text->AnchorX, 0);
    tops.push_back(text->AnchorY);
  }
  // Must stop the test on failure, because tops[1] is read next.
  ASSERT_EQ(tops.size(), 4u);
  // The line height is taken from the second line instead of a fixed number, so the test does not
  // depend on font metrics. The check that it is above 0 rules out four lines lying on top of each
  // other.
  const std::int32_t line = tops[1];
  EXPECT_GT(line, 0);
  EXPECT_EQ(tops, (std::vector<std::int32_t>{0, line, 2 * line, 3 * line}));
  // The colour loses the top byte; the face is an outline font shared by captions of one look.
  EXPECT_EQ(movie->GetTextList().GetItem(0)->GetColor().GetRGBA(), (swf::TSWFRGBARec{255, 0, 0, 255}));
  // A second caption with another effect but the same face, size and style must reuse the font, so
  // the list still holds one.
  ASSERT_EQ(DoFTxtEffect(u"Zoom In", Caption(*movie, u"Again", 2), &sprite), GLYPHRA_DONE);
  ASSERT_EQ(movie->GetFontList().Count(), 1u);
  EXPECT_FALSE(movie->GetFontList().GetItem(0)->AsDevice);
  EXPECT_TRUE(movie->GetFontList().GetItem(0)->Bold);
}

TEST(CaptionEffects, AnEmptyCaptionIsAnEmptySpriteOfItsFrames) {
  // The cast gives the list one element type, as a bare nullptr would not deduce with the
  // literals. The last text has a line break but nothing to show.
  for (const char16_t* text : {u"", static_cast<const char16_t*>(nullptr), u"\r\n"}) {
    auto movie = PixelMovie();
    swf::TFlashSprite* sprite = nullptr;
    ASSERT_EQ(DoFTxtEffect(u"Typewriter", Caption(*movie, text, 3), &sprite), GLYPHRA_DONE);
    const auto timelines = PlacedAndRead(*movie, *sprite);
    const Timeline& effect = timelines.sprites.at(sprite->GetCharacterId());
    EXPECT_EQ(effect.shownFrames, 3);
    EXPECT_TRUE(effect.DisplayAfter(3).empty());
    // Even with nothing to display, the sprite must keep its length and stop at its end.
    EXPECT_TRUE(HasStop(effect, 3));
  }
}

TEST(CaptionEffectsInterface, ListsTheEffectsWithTypewriterFourth) {
  ASSERT_EQ(GetFTECount(), 4);
  for (std::int32_t index = 0; index < 4; ++index) {
    TFTxtEffectForUI data{};
    ASSERT_TRUE(GetFTEData(index, &data));
    EXPECT_EQ(std::u16string(data.Name), kEffects[static_cast<std::size_t>(index)]);
    EXPECT_EQ(std::u16string(data.Caption), kEffects[static_cast<std::size_t>(index)]);
  }
  TFTxtEffectForUI untouched{};
  // A mark that shows whether a refused call wrote into the caller's structure.
  untouched.Name[0] = u'x';
  EXPECT_FALSE(GetFTEData(-1, &untouched));
  EXPECT_FALSE(GetFTEData(4, &untouched));
  EXPECT_FALSE(GetFTEData(0, nullptr));
  EXPECT_EQ(untouched.Name[0], u'x');
}

TEST(CaptionEffectsInterface, RefusedAndFailedCallsGiveNoSprite) {
  auto movie = PixelMovie();
  const std::size_t objects = movie->GetObjectList().size();
  // Never dereferenced: it is a non-null value that lets the last check tell an untouched output
  // from one set to null.
  swf::TFlashSprite* const marker = reinterpret_cast<swf::TFlashSprite*>(movie.get());
  swf::TFlashSprite* sprite = marker;
  struct BadRecord {
    const char* what;
    void (*spoil)(tagFTxtEffect&);
  };
  const BadRecord bad[] = {
      {"no movie", [](tagFTxtEffect& r) { r.Movie = nullptr; }},
      {"no frames", [](tagFTxtEffect& r) { r.FrameCount = 0; }},
      {"more frames than a sprite holds", [](tagFTxtEffect& r) { r.FrameCount = 65536; }},
      {"font size 0", [](tagFTxtEffect& r) { r.FontSize = 0; }},
      {"font size above 3000", [](tagFTxtEffect& r) { r.FontSize = 3001; }},
  };
  for (const BadRecord& row : bad) {
    // A fresh valid record for each row, so that only the spoiled field can cause the refusal.
    tagFTxtEffect record = Caption(*movie, u"Hello", 5);
    row.spoil(record);
    EXPECT_EQ(DoFTxtEffect(u"Fade", record, &sprite), GLYPHRA_BAD_PARAMS) << row.what;
  }
  EXPECT_EQ(DoFTxtEffect(u"Fade", Caption(*movie, u"Hello", 5), nullptr), GLYPHRA_BAD_PARAMS);
  // Refusal must come before anything is added to the movie.
  EXPECT_EQ(movie->GetObjectList().size(), objects);

  movie->NextCharacterId = 0;  // every id taken: the movie raises
  for (const std::u16string& name : kEffects) {
    EXPECT_EQ(DoFTxtEffect(name.c_str(), Caption(*movie, u"Hello", 5), &sprite), GLYPHRA_FAILED);
  }
  EXPECT_EQ(sprite, marker);
}

// --- The description fade.

struct Description {
  // The record keeps raw pointers to the movie and its texts. Moving a Description moves only the
  // owning pointer, so these addresses stay valid.
  std::unique_ptr<swf::TFlashMovie> movie = PixelMovie();
  tagTxtEffect record{};
};

// Three lines of a description in a device font, as the export job makes them, at depth 15.
Description ThreeLines(std::int32_t frames) {
  Description description;
  swf::TFlashFont& font = description.movie->AddFont();
  font.Name = "Arial";
  font.SetSize(13);
  description.record.Movie = description.movie.get();
  const char16_t* lines[] = {u"First line ", u"Second line ", u"Third line "};
  for (int k = 0; k < 3; ++k) {
    // The lines are centred on x = 160, half the movie's width, at y = 7, 24 and 41.
    description.record.Lines[k] = &description.movie->AddTextW(lines[k], {255, 255, 255, 255}, &font, 160, 7 + 17 * k,
                                                               swf::kTextAlignCenter);
  }
  // The index of the last line, not a count: three lines give 2.
  description.record.LastLine = 2;
  description.record.TextArea[2] = 320;
  description.record.TextArea[3] = 65;
  description.record.Depth = 15;
  description.record.FrameCount = frames;
  return description;
}

TEST(DescriptionFade, PlacesFadesAndRemovesTheLinesWithinItsFrames) {
  for (const std::int32_t frames : {1, 2, 15, 40}) {
    SCOPED_TRACE(std::to_string(frames) + " frames");
    Description description = ThreeLines(frames);
    ASSERT_EQ(DoGlyphra(u"Fade", description.record), GLYPHRA_DONE);
    // No ShowFrame is called here, because DoGlyphra itself adds the frames to the main timeline.
    description.movie->BuildBody();
    const Timeline main = swf_test::ReadTimelines(description.movie->SaveToBytes()).main;
    const auto n = static_cast<std::uint16_t>(frames);
    EXPECT_EQ(main.shownFrames, n);

    // Frame 1 places line k at depth 15 + k; the last frame removes them; nothing else is touched.
    std::vector<std::uint16_t> placedDepths, removedDepths;
    for (const TimelineEvent& event : main.events) {
      // These bounds also protect the index into Lines below, where depths 15 to 17 become 0 to 2.
      ASSERT_GE(event.depth, 15);
      ASSERT_LE(event.depth, 17);
      // A Place with move set changes an object already there, as a fade step does, so only new
      // placements are collected.
      if (event.kind == TimelineEvent::Kind::Place && !event.move) {
        EXPECT_EQ(event.frame, 1);
        EXPECT_EQ(event.characterId, description.record.Lines[event.depth - 15]->GetCharacterId());
        placedDepths.push_back(event.depth);
      }
      if (event.kind == TimelineEvent::Kind::Remove) {
        EXPECT_EQ(event.frame, n);
        removedDepths.push_back(event.depth);
      }
    }
    // Comparing whole lists also catches a line placed twice or out of order.
    EXPECT_EQ(placedDepths, (std::vector<std::uint16_t>{15, 16, 17}));
    EXPECT_EQ(removedDepths, (std::vector<std::uint16_t>{15, 16, 17}));
    EXPECT_TRUE(main.DisplayAfter(n).empty());

    // The alpha rises to opaque and falls again, the same for every line.
    std::vector<std::int32_t> alphas;
    // The last frame is left out because the lines are already removed in it; with 1 frame the
    // list stays empty.
    for (std::uint16_t frame = 1; frame < n; ++frame) {
      const auto display = main.DisplayAfter(frame);
      ASSERT_EQ(display.size(), 3u);
      for (const auto& [depth, placed] : display) {
        EXPECT_EQ(placed.alphaMultiplier, display.begin()->second.alphaMultiplier);
      }
      alphas.push_back(display.begin()->second.alphaMultiplier.value_or(256));
    }
    // Shorter fades need not reach opaque, and for 1 frame max_element would return the end
    // iterator, which must not be dereferenced.
    if (n >= 15) {
      const auto peak = std::max_element(alphas.begin(), alphas.end());
      EXPECT_EQ(*peak, 256);
      EXPECT_LT(alphas.front(), 256);
      EXPECT_LT(alphas.back(), 256);
      EXPECT_TRUE(std::is_sorted(alphas.begin(), peak));
      // Walks from the last alpha back to the peak, which is included. For 64, 256, 256, 128 the
      // peak is the first 256, and 128, 256, 256 is in rising order.
      EXPECT_TRUE(std::is_sorted(alphas.rbegin(), std::make_reverse_iterator(peak)));
    }
  }
}

TEST(DescriptionFade, RefusesWhatItCannotBuild) {
  Description description = ThreeLines(15);
  const std::size_t objects = description.movie->GetObjectList().size();
  // Names are matched exactly, so "fade" is refused, and a caption effect such as Typewriter does
  // not serve for a description.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"", u"fade", u"Typewriter"}) {
    EXPECT_EQ(DoGlyphra(name, description.record), GLYPHRA_NO_EFFECT);
  }
  struct BadRecord {
    const char* what;
    void (*spoil)(tagTxtEffect&);
  };
  const BadRecord bad[] = {
      {"no movie", [](tagTxtEffect& r) { r.Movie = nullptr; }},
      {"no line", [](tagTxtEffect& r) { r.LastLine = -1; }},
      {"eleven lines", [](tagTxtEffect& r) { r.LastLine = 10; }},
      {"a missing line", [](tagTxtEffect& r) { r.Lines[1] = nullptr; }},
      {"more lines than given", [](tagTxtEffect& r) { r.LastLine = 3; }},
      {"no frames", [](tagTxtEffect& r) { r.FrameCount = 0; }},
      {"depth 0", [](tagTxtEffect& r) { r.Depth = 0; }},
      {"lines beyond depth 65535", [](tagTxtEffect& r) { r.Depth = 65534; }},
  };
  for (const BadRecord& row : bad) {
    // Works on a copy, so one row's damage does not carry into the next. Depth 65534 fails because
    // the third line would need 65536, and LastLine = 3 because Lines[3] is still null.
    tagTxtEffect record = description.record;
    row.spoil(record);
    EXPECT_EQ(DoGlyphra(u"Fade", record), GLYPHRA_BAD_PARAMS) << row.what;
  }
  // As with captions, refused calls must leave the movie's object list as it was.
  EXPECT_EQ(description.movie->GetObjectList().size(), objects);

  description.movie->ShowFrame(65535);  // the movie is full: the next frame raises
  EXPECT_EQ(DoGlyphra(u"Fade", description.record), GLYPHRA_FAILED);
}

}  // namespace
