/*
 * Writes each built-in theme as a folder with three SWF movies and an XML description. One table
 * entry feeds all four files, which keeps the scene size, photo area and colours in step between
 * them. A movie is made in a fixed order: NewMovie sets it up, shapes and texts are added and
 * placed at depths, frames are shown, and then the body is built and saved. What is placed stays
 * on the stage in later frames, so the pages place only what is new or moving.
 */
#include "theme_movies.h"

#include <array>
#include <string>

#include "platform/files.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "swf/flash_text.h"
#include "swf/swf_tools.h"

namespace res_maker {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  std::uint8_t r, g, b;
};

// Sizes and areas are in pixels of the scene, with its origin at the top left. The text area is a
// separate box from the photo hole: in BlueFrame it spans y 440 to 520, inside the bottom band
// that starts at 420.
struct Theme {
  const char* id;
  const char* caption;
  int width, height;
  std::array<int, 4> photo;  // left, top, right, bottom
  std::array<int, 4> text;
  Rgb frame;    // the frame around the photo
  Rgb border;   // the thin line at the hole's edge
  Rgb page;     // the pages' background
  Rgb ink;      // the pages' texts
  const char* captionColor;
};

constexpr std::array<Theme, 2> kThemes = {{
    {"BlueFrame", "Blue Frame", 720, 540, {60, 40, 660, 420}, {40, 440, 680, 520}, {28, 52, 110}, {200, 215, 245},
     {18, 34, 80}, {255, 255, 255}, "#FFFFFF"},
    {"WarmWood", "Warm Wood", 640, 480, {40, 30, 600, 390}, {20, 400, 620, 470}, {120, 74, 38}, {238, 210, 160},
     {92, 54, 26}, {255, 236, 200}, "#FFF2D0"},
}};

constexpr int kPageFrameRate = 15;
constexpr int kSlideFrames = 20;  // the title slides in over these frames
constexpr int kHoldFrames = 10;   // then the page stands before it stops

// The movie's size is given in twips, twenty to a pixel, so a width of 720 becomes 14400.
// SetUsePixels comes before any shape is added because the callers pass pixel coordinates.
std::unique_ptr<swf::TFlashMovie> NewMovie(const Theme& theme) {
  auto movie = std::make_unique<swf::TFlashMovie>(0, 0, swf::ToTwips(theme.width), swf::ToTwips(theme.height),
                                                  static_cast<float>(kPageFrameRate), false);
  movie->SetCompressed(false);
  movie->SetUsePixels(true);
  movie->SetVersion(6);
  movie->GetBackgroundColor().SetRGB({theme.page.r, theme.page.g, theme.page.b});
  return movie;
}

void AddFilledRect(swf::TFlashMovie& movie, int left, int top, int right, int bottom, Rgb colour, std::uint16_t depth) {
  // An empty or inverted rectangle adds nothing, so a photo area that touches the scene's edge
  // simply has no band there.
  if (right <= left || bottom <= top) return;
  swf::TFlashShape& shape = movie.AddRectangle(left, top, right, bottom);
  shape.SetSolidColor(colour.r, colour.g, colour.b, 255);
  movie.PlaceObject(&shape, depth);
}

// The main movie: a frame of four bands around the photo area, with a thin line at the hole's
// edge; the hole shows the photos placed below it.
void WriteMainMovie(const Theme& theme, const fs::path& file) {
  auto movie = NewMovie(theme);
  const auto [left, top, right, bottom] = theme.photo;
  // A depth holds one object, and higher depths are drawn on top, so each rectangle takes the next
  // number and the border lines come after the bands.
  std::uint16_t depth = 1;
  // The top and bottom bands span the full width and the side bands only fill the height between
  // them, so they meet without overlapping. For BlueFrame they leave the hole from (60, 40) to
  // (660, 420).
  AddFilledRect(*movie, 0, 0, theme.width, top, theme.frame, depth++);
  AddFilledRect(*movie, 0, bottom, theme.width, theme.height, theme.frame, depth++);
  AddFilledRect(*movie, 0, top, left, bottom, theme.frame, depth++);
  AddFilledRect(*movie, right, top, theme.width, bottom, theme.frame, depth++);
  constexpr int kLine = 3;
  // The lines lie outside the hole and cover none of the photo. The two horizontal ones reach
  // kLine further at both ends to fill the corners.
  AddFilledRect(*movie, left - kLine, top - kLine, right + kLine, top, theme.border, depth++);
  AddFilledRect(*movie, left - kLine, bottom, right + kLine, bottom + kLine, theme.border, depth++);
  AddFilledRect(*movie, left - kLine, top, left, bottom, theme.border, depth++);
  AddFilledRect(*movie, right, top, right + kLine, bottom, theme.border, depth++);
  movie->ShowFrame();
  movie->BuildBody();
  movie->SaveToFile(file);
}

// top and height are in pixels. The order in a page's list matters: the first text is the one that
// slides.
struct PageText {
  const char* variable;
  const char* sample;  // the page's own text until the export fills it
  int size;
  int top;
  int height;
  bool multiline;
};

// An edit text in a device font (so any text shows), centred across the page.
swf::TFlashText& AddEditText(swf::TFlashMovie& movie, const Theme& theme, const PageText& text) {
  // The size is set on the font, so each text gets a font object of its own.
  swf::TFlashFont& font = movie.AddFont();
  font.Name = "_sans";  // the player's own sans-serif face
  font.SetSize(text.size);
  swf::TFlashText& edit = movie.AddDynamicText(text.variable, text.sample, {theme.ink.r, theme.ink.g, theme.ink.b, 255},
                                               &font, {0, 0, theme.width - 40, text.height});
  edit.ReadOnly = true;
  edit.NoSelect = true;
  edit.Multiline = text.multiline;
  edit.WordWrap = text.multiline;
  edit.SetAlign(swf::kTextAlignCenter);
  return edit;
}

// A page: the first text slides in from above, the others appear when it stands; then stop.
void WritePage(const Theme& theme, const std::vector<PageText>& texts, const fs::path& file) {
  auto movie = NewMovie(theme);
  // Covers the whole scene at depth 1, beneath the texts, which start at depth 10.
  AddFilledRect(*movie, 0, 0, theme.width, theme.height, theme.frame, 1);
  std::vector<swf::TFlashText*> edits;
  for (const PageText& text : texts) edits.push_back(&AddEditText(*movie, theme, text));
  // The list must hold at least one text, since front() is used without a check.
  const int lead = texts.front().top;
  for (int frame = 0; frame < kSlideFrames; ++frame) {
    // Runs from just above the scene to the text's final place. With top 135 and height 60, frame
    // 0 gives -60 + 195 / 20 = -51 and frame 19 gives exactly 135; multiplying before dividing
    // keeps rounding from building up.
    const int y = -texts.front().height + (lead + texts.front().height) * (frame + 1) / kSlideFrames;
    swf::TFlashPlaceObject& place = movie->PlaceObject(edits.front(), 10);
    place.SetTranslate(20, y);
    // From the second frame on depth 10 is already taken, so the placement must move the object
    // there instead of adding one.
    if (frame > 0) place.SetMove(true);
    movie->ShowFrame();
  }
  for (std::size_t i = 1; i < texts.size(); ++i) {
    movie->PlaceObject(edits[i], static_cast<std::uint16_t>(10 + i)).SetTranslate(20, texts[i].top);
  }
  // The hold is split so that the stop action belongs to its last frame; an action must be added
  // before the ShowFrame that closes its frame.
  movie->ShowFrame(kHoldFrames - 1);
  movie->GetFrameActions().Stop();
  movie->ShowFrame();
  movie->BuildBody();
  movie->SaveToFile(file);
}

std::string Area(const char* name, const std::array<int, 4>& a) {
  return "  <" + std::string(name) + " left=\"" + std::to_string(a[0]) + "\" top=\"" + std::to_string(a[1]) +
         "\" right=\"" + std::to_string(a[2]) + "\" bottom=\"" + std::to_string(a[3]) + "\"/>\n";
}

bool WriteDescription(const Theme& theme, const fs::path& file) {
  // The strings go in unescaped, so a caption must hold no character that is special in XML. The
  // three movie names must match those WriteThemes uses.
  const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme version=\"1\" caption=\"") +
                          theme.caption + "\">\n  <scene width=\"" + std::to_string(theme.width) + "\" height=\"" +
                          std::to_string(theme.height) + "\"/>\n" + Area("photo-area", theme.photo) +
                          Area("text-area", theme.text) + "  <caption-font name=\"Arial\" size=\"18\" color=\"" +
                          theme.captionColor +
                          "\"/>\n  <main-movie file=\"main.swf\"/>\n  <prelude file=\"prelude.swf\"/>\n"
                          "  <end-title file=\"endtitle.swf\"/>\n</theme>\n";
  return platform::WriteFileAtomically(file, std::as_bytes(std::span(xml.data(), xml.size())));
}

}  // namespace

bool WriteThemes(const fs::path& resourceFolder) {
  for (const Theme& theme : kThemes) {
    const fs::path folder = resourceFolder / "themes" / theme.id;
    // Also makes the "themes" folder; a folder that already exists is fine, and a failure throws.
    fs::create_directories(folder);
    WriteMainMovie(theme, folder / "main.swf");
    // The rows follow the scene's height: at 540 the title starts at 135, the motive at 225 and
    // the director at 405.
    const int h = theme.height;
    WritePage(theme,
              {{"dText_Title", "Title", 40, h / 4, 60, false},
               {"dText_Motive", "", 22, h / 4 + 90, 80, true},
               {"dText_Director", "", 20, h * 3 / 4, 40, false}},
              folder / "prelude.swf");
    WritePage(theme, {{"dText_Starring", "", 24, h / 3, h / 2, true}}, folder / "endtitle.swf");
    if (!WriteDescription(theme, folder / "theme.xml")) return false;
  }
  return true;
}

}  // namespace res_maker
