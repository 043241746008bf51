// The outputs' pure parts: the HTML page and its escaping, the EXE blocks, and the title pages'
// text rules and page copy.

#include <gtest/gtest.h>

#include "bildex/bildex.h"
#include "final_movie.h"
#include "platform/text.h"
#include "platform/files.h"
#include "swf/flash_font.h"
#include "swf/flash_movie.h"
#include "swf/flash_text.h"
#include "swf/swf_object.h"
#include "swf/swf_stream.h"
#include "swf/text_tags.h"
#include "test_support.h"
#include "title_pages.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadString;

// Pins the whole page, so a changed line break, attribute or order of tags fails here. "Holiday"
// needs neither kind of escaping, so the same word stands in the title, the object's id and, with
// ".swf" added, both movie references.
TEST(HtmlPage, APlainTitleGivesThePageLineByLine) {
  const std::string page = bildex::HtmlPage(u"Holiday", 640, 480);
  const std::string expected =
      "<html>\r\n<head>\r\n<title>\r\nHoliday\r\n</title>\r\n"
      "<script>window.RufflePlayer={config:{autoplay:\"on\",splashScreen:false}};</script>"
      "<script src=\"ruffle/ruffle.js\"></script>\r\n"
      "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n<table width=100% height=100%>\r\n<tr>\r\n<td>\r\n<center>\r\n"
      "<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\"\r\n"
      "codebase=\"" + bildex::PlayerCabUrl() + "#version=6,0,65,0\"\r\n"
      "id=\"Holiday\"\r\nwidth=\"640\"\r\nheight=\"480\">\r\n"
      "<param name=\"movie\" value=\"Holiday.swf\">\r\n"
      "<param name=\"bgcolor\" value=\"#FFFFFF\">\r\n"
      "<embed name=\"TVR\" src=\"Holiday.swf\"\r\n"
      "quality=\"high\" bgcolor=\"#FFFFFF\" swLiveConnect=\"true\"\r\n"
      "width=\"640\"\r\nheight=\"480\"\r\n"
      "type=\"application/x-shockwave-flash\"\r\n"
      "pluginspage=\"" + bildex::PlayerDownloadUrl() + "\"></embed>\r\n"
      "</object>\r\n</center>\r\n</td>\r\n</tr>\r\n</table>\r\n</body>\r\n</html>\r\n";
  EXPECT_EQ(page, expected);
  // The expected page takes both addresses from the same functions as the page itself, so a wrong
  // address would go unseen there; these two checks pin at least how each one ends.
  EXPECT_TRUE(bildex::PlayerCabUrl().ends_with("/pub/shockwave/cabs/flash/swflash.cab"));
  EXPECT_TRUE(bildex::PlayerDownloadUrl().ends_with("/go/getflashplayer"));
}

// One title is written in two ways: as HTML character references where it is text or an id, and
// percent-encoded where it is the movie's address. "50% #1" shows why one way can't serve both:
// HTML leaves it alone, but in an address a bare % would begin an escape and # would cut off the
// file name. Spaces stay as they are in both.
TEST(HtmlPage, TitlesAreEscapedAndTheMovieReferenceEncoded) {
  struct Case {
    std::u16string title;
    std::string text;   // in the title and id
    std::string movie;  // in the movie references
  };
  // The last two cases go past ASCII: é is code point 233 and the UTF-8 bytes C3 A9. The emoji is
  // two UTF-16 units that must be joined into the one code point 128512 before either form is
  // written; handling each unit alone would give two wrong references.
  const Case cases[] = {
      {u"Tom's \"big\" day", "Tom&#39;s &quot;big&quot; day", "Tom%27s %22big%22 day.swf"},
      {u"a<b>&c", "a&lt;b&gt;&amp;c", "a%3Cb%3E%26c.swf"},
      {u"50% #1", "50% #1", "50%25 %231.swf"},
      {u"Caf\u00e9", "Caf&#233;", "Caf%C3%A9.swf"},
      {u"\U0001F600", "&#128512;", "%F0%9F%98%80.swf"},
  };
  for (const Case& c : cases) {
    const std::string page = bildex::HtmlPage(c.title, 320, 240);
    EXPECT_NE(page.find("\r\n" + c.text + "\r\n"), std::string::npos) << c.text;
    EXPECT_NE(page.find("id=\"" + c.text + "\""), std::string::npos) << c.text;
    // The quoted value is matched in the object's movie parameter and the next check matches the
    // embed tag's src, so both ways of loading the movie must name the same encoded file.
    EXPECT_NE(page.find("value=\"" + c.movie + "\""), std::string::npos) << c.movie << "\n" << page;
    EXPECT_NE(page.find("src=\"" + c.movie + "\""), std::string::npos) << c.movie;
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // the comparison.
    for (const char byte : page) EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << "the page is ASCII";
  }
}

// A block is the file's bytes, a four-byte size with the lowest byte first, then "TVRF". The size
// is four more than the file's length: 1000 bytes give 1004, or 0x3EC, and the 9 bytes of "FWS
// movie" give 13, or 0x0D.
TEST(ProjectorBlocks, EachBlockEndsWithItsSizeAndTheMarker) {
  testing_support::TempDir folder;
  const fs::path program = folder.Path() / "program";
  const fs::path movie = folder.Path() / "movie";
  const std::string programBytes(1000, 'P');
  const std::string movieBytes = "FWS movie";
  testing_support::WriteString(program, programBytes);
  testing_support::WriteString(movie, movieBytes);
  const fs::path exe = folder.Path() / "out.exe";
  {
    platform::SaveFile output(exe);
    ASSERT_TRUE(bildex::AppendBlock(program, output));
    ASSERT_TRUE(bildex::AppendBlock(movie, output));
    ASSERT_TRUE(output.Commit());
  }
  // The length 8 is given because the size holds zero bytes, at which a string built from the bare
  // literal would end.
  const std::string expected = programBytes + std::string("\xEC\x03\x00\x00TVRF", 8) + movieBytes +
                               std::string("\x0D\x00\x00\x00TVRF", 8);
  EXPECT_EQ(ReadString(exe), expected);
  // A source that can't be read is reported by the return value, not by an exception.
  platform::SaveFile failing(folder.Path() / "other.exe");
  EXPECT_FALSE(bildex::AppendBlock(folder.Path() / "missing", failing));
}

// Text fields of the page break lines at a lone carriage return. A CR LF pair must become one
// break, not two, and a CR already alone stays.
TEST(TitlePages, LineFeedsBecomeCarriageReturns) {
  EXPECT_EQ(bildex::LineFeedsToCarriageReturns(u"one\r\ntwo\nthree\rfour"), u"one\rtwo\rthree\rfour");
  // Zeroed first, because the copies below bring no terminator and the text ends at the zeros left
  // behind it.
  PreludeData prelude{};
  std::u16string title = u"Big\r\nDay";
  std::copy(title.begin(), title.end(), prelude.title.text);
  std::u16string motive = u"sun\r\nsea";
  std::copy(motive.begin(), motive.end(), prelude.motive.text);
  const bildex::PageTexts texts = bildex::PreludeTexts(prelude);
  ASSERT_EQ(texts.size(), 3u);
  // The title passes through with its CR LF kept, while the motive is converted.
  EXPECT_EQ(texts[0], (std::pair<std::string, std::u16string>{"dText_Title", u"Big\r\nDay"}));
  EXPECT_EQ(texts[1], (std::pair<std::string, std::u16string>{"dText_Motive", u"sun\rsea"}));
}

// A page of 400 x 300 at 12 fps, version 7, with edit texts "dText_Title" and "dText_Starring" and
// a tag the library has no class for.
fs::path WritePage(const fs::path& file) {
  // The size is in pixels here; read back in twips, at 20 to the pixel, it is 8000 x 6000.
  swf::TFlashMovie movie(0, 0, 400, 300, 12, true);
  movie.SetVersion(7);
  swf::TFlashFont& font = movie.AddFont();
  font.Name = "Arial";
  font.SetSize(20);
  swf::TFlashText& title = movie.AddDynamicText("dText_Title", "page title", {0, 0, 0, 255}, &font, {0, 0, 300, 40});
  swf::TFlashText& starring = movie.AddDynamicText("dText_Starring", "own", {0, 0, 0, 255}, &font, {0, 50, 300, 90});
  // Tag code 1000 with a five-byte body stands for any tag a copy must carry over without
  // understanding it.
  auto unknown = std::make_unique<swf::TSWFErrorTag>();
  unknown->SourceTagCode = 1000;
  unknown->RawBody = {1, 2, 3, 4, 5};
  movie.AddObject(std::unique_ptr<swf::TBasedSWFObject>(std::move(unknown)));
  movie.PlaceObject(&title, 1);
  movie.PlaceObject(&starring, 2);
  movie.ShowFrame(3);
  movie.BuildBody();
  movie.SaveToFile(file);
  return file;
}

TEST(TitlePages, ThePageIsCopiedWithItsOwnFrameAndOnlyItsTextsFilled) {
  testing_support::TempDir folder;
  const fs::path page = WritePage(folder.Path() / "page.swf");
  const fs::path output = folder.Path() / "out.swf";
  // "dText_Motive" has no field on this page and must be passed over without an error, while
  // "dText_Starring" gets no text and must keep its "own".
  bildex::CopyPage(page, output, {{"dText_Title", u"Summer \u00e9t\u00e9"}, {"dText_Motive", u"unused"}});
  swf::TSWFStreamReader reader(output);
  ASSERT_TRUE(reader.IsValid());
  reader.ReadTags(true, true);
  EXPECT_EQ(reader.Version(), 7);
  EXPECT_EQ(reader.FrameCount, 3);
  EXPECT_EQ(reader.MovieRect, (swf::TRect{0, 0, 8000, 6000}));
  EXPECT_FLOAT_EQ(reader.GetFrameRate(), 12.0f);
  std::vector<std::string> texts;
  bool unknownKept = false;
  for (const swf::TSWFTagInfo& entry : reader.TagList) {
    if (const auto* edit = dynamic_cast<const swf::TSWFDefineEditText*>(entry.TagObject.get())) texts.push_back(edit->InitialText);
    if (entry.TagCode == 1000) {
      unknownKept = entry.BodyLength == 5;
    }
  }
  // The texts come in tag order, and é is stored as UTF-8 because the page is version 7.
  EXPECT_EQ(texts, (std::vector<std::string>{"Summer \xC3\xA9t\xC3\xA9", "own"}));
  EXPECT_TRUE(unknownKept);
  // Without texts the copy is the page byte for byte.
  bildex::CopyPage(page, output, {});
  EXPECT_EQ(ReadString(output), ReadString(page));
  // A missing page throws even when there are no texts to fill in.
  EXPECT_THROW(bildex::CopyPage(folder.Path() / "missing.swf", output, {}), std::exception);
}

TEST(Previews, TheCaptionIsCentredAndThePagesCopied) {
  // 1000 x 300 twips are 50 x 15 pixels: (135, 112) in 320 x 240, 112.5 cut.
  EXPECT_EQ(bildex::FunnyTextOrigin(320, 240, 50, 15), (std::pair<int, int>{135, 112}));
  testing_support::TempDir folder;
  const fs::path out = folder.Path() / "caption.swf";
  tagFTxtEffect effect{};
  std::u16string name = u"Fade";
  std::copy(name.begin(), name.end(), effect.EffectName);
  effect.Text = u"Hello";
  effect.FontSize = 24;
  effect.FrameCount = 15;
  effect.Number = 1;
  // The temporary path string lives until the call returns, so its c_str() is valid throughout.
  ASSERT_TRUE(PreviewFunnyText(platform::ToUtf16(out.string()).c_str(), 320, 240, effect));
  swf::TSWFStreamReader reader(out);
  EXPECT_TRUE(reader.IsValid());
  EXPECT_GE(reader.FrameCount, 2);
  // An effect that builds no caption (no frames to play it in) fails and writes nothing.
  effect.FrameCount = 0;
  const fs::path none = folder.Path() / "none.swf";
  EXPECT_FALSE(PreviewFunnyText(platform::ToUtf16(none.string()).c_str(), 320, 240, effect));
  EXPECT_FALSE(fs::exists(none));

  const fs::path page = WritePage(folder.Path() / "page.swf");
  PreludeData prelude{};
  std::u16string title = u"Summer";
  std::copy(title.begin(), title.end(), prelude.title.text);
  const fs::path copy = folder.Path() / "copy.swf";
  EXPECT_TRUE(PreviewPreludePage(platform::ToUtf16(page.string()).c_str(), platform::ToUtf16(copy.string()).c_str(), prelude));
  // Searching the raw bytes works only while the copy is stored uncompressed.
  EXPECT_NE(ReadString(copy).find("Summer"), std::string::npos);
  // The preview call answers false for a missing page, where CopyPage throws.
  EXPECT_FALSE(PreviewEndTitlePage(u"/no/such/page.swf", platform::ToUtf16(copy.string()).c_str(), EndTitleData{}));
}

}  // namespace
