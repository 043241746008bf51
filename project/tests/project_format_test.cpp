// The project file format: the golden file, reading back, the reader's defaults and rules, broken
// files, and what the writer leaves out.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text.h"
#include "project_data.h"
#include "project_format.h"
#include "projara/projara.h"
#include "test_project.h"
#include "test_support.h"
#include "value_text.h"

namespace {

using projara_test::MakeAudioItem;
using projara_test::MakeTextItem;
using projara_test::U16;
using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;

// The path leads into the source tree and not to a copy, so an update run rewrites the stored file
// itself.
const std::filesystem::path kGolden = testing_support::SourceDir() / "project" / "tests" / "data" / "golden.tvp";

// Reads a document given as text (UTF-8 is fine for the reader) into a new project.
struct ReadResult {
  // The project is kept even when ok is false, so tests can also check what a failed read leaves
  // behind.
  bool ok;
  std::unique_ptr<ProjectData> project;
  std::string log;
};
// Calls the reader directly, without a ProjectFile or a file on disk. The name test.tvp is only
// the label that the log lines carry, and the lines are joined so that a test can search them all
// at once.
ReadResult ReadText(const std::string& xml) {
  ReadResult result{false, std::make_unique<ProjectData>(nullptr), {}};
  result.ok = projara::ReadProjectDocument(*result.project, std::as_bytes(std::span(xml)), u"test.tvp",
                                           [&](const std::u16string& line) { result.log += platform::ToUtf8(line) + "\n"; });
  return result;
}

// Adds the root element that the reader insists on; a document with another root is refused.
std::string Document(const std::string& body) { return "<quenlix version=\"1.0\">" + body + "</quenlix>"; }

// These tests go through real files. After each PFLoad the elements must be fetched again, because
// pointers from before belong to the project that was replaced.
class ProjectFormatTest : public testing::Test {
 protected:
  ~ProjectFormatTest() override { PFDestroy(file); }
  ProjectFile* file = PFCreate();
  ProjectData* Data() const { return PFGetProjectData(file); }
  TempDir dir;
};

TEST_F(ProjectFormatTest, GoldenFileIsWrittenByteForByteAndReadByOtherReaders) {
  projara_test::BuildGoldenProject(Data());
  const auto written = dir / "golden.tvp";
  ASSERT_GT(PFSaveAs(file, U16(written).c_str()), 0);
  // With this variable set, the file just written becomes the golden file and the comparison below
  // passes trivially. A change of format then has to be judged from the difference in the stored
  // file.
  if (std::getenv("TAVRINO_UPDATE_GOLDEN")) std::filesystem::copy_file(written, kGolden, std::filesystem::copy_options::overwrite_existing);
  const std::string golden = ReadString(kGolden);
  ASSERT_EQ(ReadString(written), golden);

  // Written, read and written again: the same bytes.
  ASSERT_EQ(PFLoad(file, U16(kGolden).c_str()), 1);
  const auto again = dir / "again.tvp";
  ASSERT_GT(PFSaveAs(file, U16(again).c_str()), 0);
  EXPECT_EQ(ReadString(again), golden);

  // xmllint is optional and its check is skipped where it is missing, while the Python check below
  // always runs and needs python3.
  if (testing_support::HasProgram("xmllint")) {
    EXPECT_EQ(testing_support::RunCommand("xmllint --noout " + testing_support::ShellQuote(kGolden.string())), 0);
  }
  std::string out;
  // A second, independent XML reader looks at the file, so that an error shared by the project's
  // own writer and reader cannot go unnoticed.
  const std::string script =
      "import sys, xml.dom.minidom as m\n"
      "d = m.parse(sys.argv[1]).documentElement\n"
      "images = d.getElementsByTagName('image')\n"
      "text = lambda n: ''.join(c.data for c in n.childNodes if c.nodeType == c.TEXT_NODE)\n"
      "print(d.tagName, d.getAttribute('company'), len(images))\n"
      "print([len(i.getElementsByTagName('trans_effect')) for i in images])\n"
      "print(text(images[0].getElementsByTagName('dubbing')[0]))\n"
      "caption = images[0].getElementsByTagName('interest_text')[0]\n"
      "print(caption.getAttribute('font_color'), caption.getAttribute('area'), repr(text(caption)))\n"
      "print(repr(text(images[1].getElementsByTagName('interest_text')[0])))\n"
      "print(text(d.getElementsByTagName('loop_play')[0]), text(d.getElementsByTagName('text')[0]))\n";
  const auto scriptFile = dir / "check.py";
  WriteString(scriptFile, script);
  ASSERT_EQ(testing_support::RunCommand("python3 " + testing_support::ShellQuote(scriptFile.string()) + " " +
                                            testing_support::ShellQuote(kGolden.string()),
                                        &out),
            0);
  // "[0, 1]" shows that the transition is written in the second photo only. The caption's line
  // break arrives as a bare line feed because XML parsers turn CR LF into LF. 4294967295 is a
  // loop_play of -1 written as an unsigned number.
  EXPECT_EQ(out,
            "quenlix corvanta 2\n"
            "[0, 1]\n"
            "SUQzBAD/+5Bk\n"
            "FF0000FF 10, 20, 30, 40 'Hello\\nworld'\n"
            "'Grüße & <Küsse>'\n"
            "4294967295 The End\n");
}

TEST_F(ProjectFormatTest, GoldenFileReadsBackEveryValue) {
  ASSERT_EQ(PFLoad(file, U16(kGolden).c_str()), 1);
  ProjectData* data = Data();
  ASSERT_EQ(PDGetLayerCount(data), 2);
  BaseElement* beach = PDGetElement(data, 0, 0);
  BaseElement* sunset = PDGetElement(data, 0, 1);
  // The transition is written once, inside the second photo, and links both photos again.
  EXPECT_EQ(IEGetHeadTrans(beach), nullptr);
  const TransParam* transition = IEGetHeadTrans(sunset);
  ASSERT_NE(transition, nullptr);
  // The same pointer and not merely equal values: the two neighbouring photos share one transition
  // record.
  EXPECT_EQ(IEGetTailTrans(beach), transition);
  EXPECT_EQ(std::u16string(transition->strTransID), u"Dissolve");
  EXPECT_EQ(transition->duration, 0.0);
  EXPECT_EQ(transition->p1, 1);
  EXPECT_EQ(transition->p6, 0.75);
  EXPECT_EQ(BEGetBeginTime(sunset), 4.0);
  EXPECT_EQ(sunset->Id(), 2u);

  TextItem caption{};
  ASSERT_EQ(IEGetInterestTextItem(beach, 0, &caption), 1);
  // Compared as unsigned, because a colour with FF in its top byte is negative as a signed 32-bit
  // number.
  EXPECT_EQ(static_cast<std::uint32_t>(caption.font_color), 0xFF0000FFu);  // the top byte comes back
  EXPECT_EQ(std::vector<std::int32_t>(caption.area, caption.area + 4), (std::vector<std::int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(caption.style, kTextBold | kTextShadow);
  EXPECT_EQ(std::u16string(caption.effect), u"Fade");
  // The reader puts the carriage return back that XML parsing takes away, so captions hold CR LF
  // again.
  EXPECT_EQ(std::u16string(caption.text), u"Hello\r\nworld");
  FilterParam crop{};
  ASSERT_EQ(IEGetFilterParam(beach, 1, &crop), 1);
  EXPECT_EQ(crop.p5, -3);
  EXPECT_EQ(crop.p7, 1.25);

  AudioItem narration{};
  ASSERT_EQ(IEGetDubbing(beach, &narration), 1);
  // A narration has either a file name or embedded bytes. This one is embedded, so the name is
  // empty.
  EXPECT_EQ(std::u16string(narration.filename), u"");
  EXPECT_EQ(std::vector<std::uint8_t>(narration.data, narration.data + narration.data_size),
            (std::vector<std::uint8_t>{'I', 'D', '3', 4, 0, 0xFF, 0xFB, 0x90, 0x64}));
  EXPECT_EQ(narration.length, 3.5);
  // A photo without a narration gives 0, and a null output record is accepted for this question.
  EXPECT_EQ(IEGetDubbing(sunset, nullptr), 0);

  BaseElement* text = PDGetElement(data, 1, 0);
  EXPECT_EQ(std::u16string(TEGetText(text)), u"The End");
  EXPECT_EQ(BEGetEndTime(text), 3.25);
  TextItem item{};
  text->AsText()->Item().CopyOut(item);
  EXPECT_EQ(std::u16string(item.font_name), u"Arial");
  EXPECT_EQ(item.font_color, 0);

  const ExportSettings& settings = *PDGetExportSettings(data);
  // The file holds 4294967295 here, and reading it into a signed field gives -1 again.
  EXPECT_EQ(settings.loop_play, -1);
  EXPECT_EQ(static_cast<std::uint32_t>(settings.background_color), 0xFFFFFFFFu);
  EXPECT_EQ(settings.export_type, kExportHtml);
  EXPECT_EQ(settings.music_quality, 3);
  AudioItem song{};
  ASSERT_EQ(PDGetBkmusic(data, 0, &song), 1);
  EXPECT_EQ(song.physical_begin, 2.5);
  EXPECT_EQ(song.volume, 80);
  PreludeData prelude{};
  PDGetPreludeData(data, &prelude);
  // The ampersand and the angle bracket must be escaped in the file, or the document would not
  // parse. They come back as plain characters.
  EXPECT_EQ(std::u16string(prelude.starring.text), u"Starring\r\nTom & Jerry <3");
  EXPECT_EQ(std::u16string(prelude.title.text), u"Summer by the sea");
  EXPECT_EQ(prelude.title.align, 1);
}

TEST_F(ProjectFormatTest, LineBreaksAndNarrationsComeBackAsTheFileFormatSays) {
  BaseElement* photo = PDInsertElement(Data(), 0, 0, nullptr);
  // The caption mixes CR LF and a bare LF. Both must come back as CR LF, whereas the title below
  // gets no such repair and keeps the LF that XML parsing leaves.
  const TextItem caption = MakeTextItem(u"one\r\ntwo\nthree");
  IEAddInterestText(photo, &caption);
  PDSetTitle(Data(), u"title\r\nline");
  // A narration held as a file name comes back as that file name, not as decoded garbage.
  AudioItem narration = MakeAudioItem(u"/voice/photo 1.mp3");
  IESetDubbing(photo, &narration);
  const auto path = dir / "breaks.tvp";
  ASSERT_GT(PFSaveAs(file, U16(path).c_str()), 0);
  ASSERT_EQ(PFLoad(file, U16(path).c_str()), 1);
  // Fetched again, since the earlier pointer belongs to the project that the load replaced.
  photo = PDGetElement(Data(), 0, 0);
  EXPECT_EQ(std::u16string(PDGetTitle(Data())), u"title\nline");  // XML line-end handling
  TextItem out{};
  IEGetInterestTextItem(photo, 0, &out);
  EXPECT_EQ(std::u16string(out.text), u"one\r\ntwo\r\nthree");
  AudioItem back{};
  ASSERT_EQ(IEGetDubbing(photo, &back), 1);
  EXPECT_EQ(std::u16string(back.filename), u"/voice/photo 1.mp3");
  EXPECT_EQ(back.data, nullptr);
}

TEST_F(ProjectFormatTest, CharactersXmlCannotHoldAreLeftOut) {
  BaseElement* photo = PDInsertElement(Data(), 0, 0, nullptr);
  // Holds a control character, half a surrogate pair and U+FFFE, none of which XML 1.0 allows, and
  // a tab, which it does. Only the first three may vanish, giving "abc" followed by the tab and
  // "d". The literal is split after \x01 because the b would otherwise be read as a further hex
  // digit.
  const std::u16string dirty = std::u16string(u"a\x01" "b") + char16_t(0xD800) + u"c" + char16_t(0xFFFE) + u"\td";
  const TextItem caption = MakeTextItem(dirty);
  IEAddInterestText(photo, &caption);
  IESetFileName(photo, dirty.c_str());
  TextItem title = MakeTextItem(u"x");
  // Seven units: six characters and the terminating null. The font name is tested separately
  // because the cleaning must reach short fields too, not just texts and file names.
  std::copy_n(u"Ari\x1F" "al", 7, title.font_name);
  PDSetTitleData(Data(), &title);
  const auto path = dir / "dirty.tvp";
  ASSERT_GT(PFSaveAs(file, U16(path).c_str()), 0);
  if (testing_support::HasProgram("xmllint")) {
    EXPECT_EQ(testing_support::RunCommand("xmllint --noout " + testing_support::ShellQuote(path.string())), 0);
  }
  ASSERT_EQ(PFLoad(file, U16(path).c_str()), 1);
  EXPECT_EQ(std::u16string(IEGetFileName(PDGetElement(Data(), 0, 0))), u"abc\td");
  TextItem out{};
  PDGetTitleData(Data(), &out);
  EXPECT_EQ(std::u16string(out.font_name), u"Arial");
}

TEST(ProjectReaderTest, AbsentPartsTakeTheirDefaults) {
  // Puts all settings into one list, so that a single comparison covers them. The colour passes
  // through an unsigned type first, or a set top bit would make the wider number negative.
  const auto settingsOf = [](const ReadResult& r) {
    const ExportSettings& s = r.project->Settings();
    return std::vector<std::int64_t>{s.photo_quality, s.music_quality, s.width, s.height, s.frame_rate, s.loop_play,
                                     s.export_type, static_cast<std::uint32_t>(s.background_color), s.control_flag, s.reserved};
  };
  const ReadResult pathOnly = ReadText(Document("<export><export_path>/out</export_path></export>"));
  ASSERT_TRUE(pathOnly.ok);
  // An export element that lacks its children gives a white background and a control_flag of 0. A
  // document with no export element at all, as below, gives background 0 and control_flag 1. The
  // two sets of defaults must not be merged.
  EXPECT_EQ(settingsOf(pathOnly), (std::vector<std::int64_t>{5, 5, 640, 480, 15, 0, 0, 0xFFFFFF, 0, 0}));
  EXPECT_EQ(pathOnly.project->ExportPath(), u"/out");
  const ReadResult noExport = ReadText(Document(""));
  EXPECT_EQ(settingsOf(noExport), (std::vector<std::int64_t>{5, 5, 640, 480, 15, 0, 0, 0, 1, 0}));

  // A layer without element children ends the layers when no later layer holds elements; before
  // one that does, it is an empty layer (every photo deleted, the texts kept).
  const ReadResult emptyFirst = ReadText(Document("<layer></layer><layer><image/><text/></layer><layer></layer>"));
  // Three layers are given and two remain: the empty first one holds its place before the filled
  // one, and the empty last one is dropped.
  EXPECT_EQ(emptyFirst.project->LayerCount(), 2);
  EXPECT_EQ(emptyFirst.project->ElementCount(0), 0);
  EXPECT_EQ(emptyFirst.project->ElementCount(1), 2);
  EXPECT_EQ(ReadText(Document("<layer></layer><layer></layer>")).project->LayerCount(), 0);
  // Element names of layers, photos and their children are compared without case.
  const ReadResult anyCase = ReadText(Document("<LAYER><Image id='7' begin_time='1.5'><FileName>/a.jpg</FileName>"
                                               "<TRANS_EFFECT>Wipe</TRANS_EFFECT></Image><skipped/><TEXT>Hi</TEXT></LAYER>"
                                               "<Title>not read</Title>"));
  // The unknown element between the photo and the text is passed over and takes up no place in the
  // layer.
  ASSERT_EQ(anyCase.project->ElementCount(0), 2);
  const BaseElement* photo = anyCase.project->ElementAt(0, 0);
  EXPECT_EQ(photo->Id(), 7u);
  EXPECT_EQ(photo->BeginTime(), 1.5);
  EXPECT_EQ(photo->AsImage()->FileName(), u"/a.jpg");
  EXPECT_EQ(photo->AsImage()->Head(), nullptr);  // the first photo of a layer gets no transition
  EXPECT_EQ(anyCase.project->ElementAt(0, 1)->AsText()->Item().text, u"Hi");
  EXPECT_EQ(anyCase.project->TitleItem().text, u"");
  // Music items take 0 for what they lack, and their file names are cut to the record's room.
  const ReadResult music = ReadText(Document("<background_music><audio volume='70'>" + std::string(1500, 'm') +
                                             "</audio></background_music>"));
  ASSERT_EQ(music.project->Music().size(), 1u);
  EXPECT_EQ(music.project->Music()[0].length, 0.0);
  EXPECT_EQ(music.project->Music()[0].volume, 70);
  // The name of 1500 characters is cut to 1023, and the item is still loaded.
  EXPECT_EQ(music.project->Music()[0].filename.size(), 1023u);
  // A missing prelude child gives an empty default item; a missing prelude keeps the defaults.
  const ReadResult prelude = ReadText(Document("<prelude template='T'><director font_name='Tahoma'>D</director></prelude>"));
  // This prelude has a director but no motive, so the font name is taken from the file and the
  // motive is an empty item.
  EXPECT_EQ(prelude.project->Prelude().templateId, u"T");
  EXPECT_EQ(prelude.project->Prelude().director.fontName, u"Tahoma");
  EXPECT_EQ(prelude.project->Prelude().motive.text, u"");
}

TEST(ProjectReaderTest, IdsFromTheFileStayUniqueAndAreReserved) {
  const ReadResult read = ReadText(Document("<layer><image id='5'/><image id='5'/><image id='0'/><image/>"
                                            "<image id='4294967295'/></layer>"));
  std::vector<std::uint32_t> ids;
  for (const auto& element : read.project->LayerElements(0)) ids.push_back(element->Id());
  // The first 5 is kept and the repeated one becomes 6. An id of 0 counts as none and becomes 7,
  // the missing id becomes 8, and the largest 32-bit value is kept as it stands.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 6, 7, 8, 4294967295u}));
  // Ids have run out at the top: new ones fill the gaps, never repeating one in use.
  EXPECT_EQ(read.project->InsertElement(0, kPhotoElement, nullptr)->Id(), 1u);
}

// Broken files: the load fails with a log line, or loads what it can and logs what it left out.
TEST(ProjectReaderTest, BrokenFilesFailOrLoadWhatTheyCan) {
  const std::string golden = ReadString(kGolden);
  // The root has no version attribute here, and the document still loads.
  std::string hundredThousand = "<quenlix><layer>";
  for (int i = 0; i < 100'000; ++i) hundredThousand += "<image/>";
  hundredThousand += "</layer></quenlix>";
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    const char* logPart;
    // The number of elements expected in layer 0, which is also asked for when the load failed and
    // no layer exists.
    std::int32_t elements;
  };
  // The order matters: the checks after the loop pick cases[4] for the junk numbers and cases[6]
  // for the bad Base64.
  const Case cases[] = {
      {"truncated", golden.substr(0, golden.size() * 2 / 3), false, "IXMLDOMDocument load fail", 0},
      {"empty", "", false, "IXMLDOMDocument load fail", 0},
      {"not XML", "\x89PNG\r\n\x1a\n", false, "IXMLDOMDocument load fail", 0},
      {"wrong root", "<project><layer><image/></layer></project>", false, "selectSingleNode 'quenlix' fail", 0},
      {"junk numbers",
       Document("<layer><image id='x' begin_time='abc' end_time='1e999'><filter p1='99999999999' p6='nan'>F</filter>"
                "<interest_text area='1, x, 3, 4' font_color='zz' bold='yes'>c</interest_text></image></layer>"
                "<export><frame_rate>-</frame_rate><slide_size><width>12abc</width></slide_size></export>"),
       true, "Successful to ProjectFile::Load", 1},
      {"over-long texts", Document("<layer><image><filename>" + std::string(100'000, 'f') + "</filename></image></layer>"),
       true, "texts longer than 65536 characters were cut", 1},
      {"bad Base64", Document("<layer><image><dubbing>QUJD$$==</dubbing></image></layer>"), true, "Successful", 1},
      {"100,000 photos", hundredThousand, true, "90000 elements beyond the first 10000 were left out", 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult read = ReadText(c.bytes);
    EXPECT_EQ(read.ok, c.ok);
    EXPECT_NE(read.log.find(c.logPart), std::string::npos) << read.log;
    // Every outcome, good or bad, must name the file in the log, as the user may have opened
    // several.
    EXPECT_NE(read.log.find("[test.tvp]"), std::string::npos) << read.log;
    EXPECT_EQ(static_cast<std::int32_t>(read.project->LayerElements(0).size()), c.elements);
  }
  // The values junk numbers give.
  const ReadResult junk = ReadText(cases[4].bytes);
  // A reference into the project owned by the read result above, so that result has to stay alive
  // for these checks.
  const ImageElement& photo = *junk.project->ElementAt(0, 0)->AsImage();
  // The id 'x' is no number, so the photo is treated as having none and gets the first free id.
  EXPECT_EQ(photo.Id(), 1u);
  EXPECT_EQ(photo.BeginTime(), 0.0);
  // 99999999999 does not fit into 32 signed bits and is held at the largest value instead of
  // wrapping round.
  EXPECT_EQ(photo.Filters()[0].p1, 2147483647);
  const projara::TextValue& caption = photo.Captions()[0];
  // Reading the list stops at the x. The 3 and 4 behind it are not picked up, and the remaining
  // places stay 0.
  EXPECT_EQ(caption.area, (std::array<std::int32_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(caption.fontColor, 0);
  EXPECT_EQ(caption.style, 0);
  // A frame rate that is present but unreadable gives 0, not the 15 used when the element is
  // absent. The width "12abc" keeps its leading digits.
  EXPECT_EQ(junk.project->Settings().frame_rate, 0);
  EXPECT_EQ(junk.project->Settings().width, 12);
  // A narration text that is not Base64 is kept as a file name.
  const ReadResult bad = ReadText(cases[6].bytes);
  EXPECT_EQ(bad.project->ElementAt(0, 0)->AsImage()->Dubbing().filename, u"QUJD$$==");
  EXPECT_TRUE(bad.project->ElementAt(0, 0)->AsImage()->Dubbing().data.empty());
}

TEST(ProjectFileLoadTest, UnreadableFilesLogWhatWentWrong) {
  ProjectFile* file = PFCreate();
  TempDir dir;
  // The log is shared by the whole process, so its length is noted first and only what these loads
  // add is searched.
  const std::size_t before = projara_test::GlobalLogText().size();
  EXPECT_EQ(PFLoad(file, U16(dir / "missing.tvp").c_str()), 0);
  EXPECT_EQ(PFLoad(file, U16(dir.Path()).c_str()), 0);  // a folder
  const std::string log = projara_test::GlobalLogText().substr(before);
  // The line must give the full path, so that a user can tell which file failed.
  EXPECT_NE(log.find("Failed to ProjectFile::Load [" + (dir / "missing.tvp").string() + "] IXMLDOMDocument load fail."),
            std::string::npos)
      << log;
  PFDestroy(file);
}

TEST(ValueTextTest, NumbersAreWrittenAndReadBack) {
  EXPECT_EQ(projara::FormatDouble(6.0), "6");
  EXPECT_EQ(projara::FormatDouble(-0.1), "-0.1");
  EXPECT_EQ(projara::FormatDouble(1e21), "1e+21");
  // Infinity has no spelling as a plain number, so 0 is written in its place.
  EXPECT_EQ(projara::FormatDouble(std::numeric_limits<double>::infinity()), "0");
  EXPECT_EQ(projara::FormatHex(0xFF0000FF), "FF0000FF");
  // The bits of a negative number are written as an unsigned value, which is how -1 becomes
  // 4294967295 in the file.
  EXPECT_EQ(projara::FormatUnsigned(-1), "4294967295");
  const std::int32_t four[] = {10, -20, 30, 40};
  EXPECT_EQ(projara::FormatIntList(four), "10, -20, 30, 40");

  struct Case {
    std::u16string text;
    std::uint32_t unsignedValue;
    std::uint32_t hexValue;
  };
  // Each text is read once as decimal and once as hex. In "  12abc" the blanks are skipped and
  // decimal stops at the a, giving 12, while hex takes all five digits. In "0x1F" decimal stops at
  // the x and gives 0, while hex accepts the prefix. Numbers that are too large are held at the
  // maximum, and -1 wraps to it.
  const Case cases[] = {
      {u"4294967295", 0xFFFFFFFF, 0xFFFFFFFF}, {u"-1", 0xFFFFFFFF, 0xFFFFFFFF}, {u"  12abc", 12, 0x12ABC},
      {u"99999999999", 0xFFFFFFFF, 0xFFFFFFFF}, {u"0x1F", 0, 0x1F},           {u"zz", 0, 0},
      {u"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(projara::LeadingUnsigned(c.text), c.unsignedValue) << platform::ToUtf8(c.text);
    EXPECT_EQ(projara::LeadingHex(c.text), c.hexValue) << platform::ToUtf8(c.text);
  }
  // Filled with 9 so that places the function does not write can be recognised. It leaves them
  // alone, and callers must set their own defaults beforehand.
  std::array<std::int32_t, 4> values{9, 9, 9, 9};
  projara::ReadIntList(u"1,  2, -3 ,4", values);
  EXPECT_EQ(values, (std::array<std::int32_t, 4>{1, 2, -3, 9}));  // "-3 ," stops at the blank
  values = {9, 9, 9, 9};
  projara::ReadIntList(u"10, 20, 30, 40", values);
  EXPECT_EQ(values, (std::array<std::int32_t, 4>{10, 20, 30, 40}));
}

}  // namespace
