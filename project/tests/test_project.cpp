/*
 * Turns notifications and plain values into data that tests can compare, and builds one project
 * that exercises many kinds of content. A recorder's window stores each project notification as a
 * code and a number; tests filter these with DataOf and compare them with handles converted by H.
 * The Make functions zero a record and fill its fixed arrays through Put, and BuildGoldenProject
 * feeds such records to the project's setters. The log reader stands apart and turns UTF-16 bytes
 * into UTF-8.
 */
#include "test_project.h"

#include <algorithm>

#include "platform/folders.h"
#include "platform/text.h"
#include "test_support.h"

namespace projara_test {

// The callback captures this, so the object must stay at one address. The window is the last
// member, so events and react exist before a message can arrive.
WindowRecorder::WindowRecorder()
    : window_(platform::CreateMessageWindow([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_PROJECT_NOTIFY) return 0;
        // Only the number is kept. When it is a pointer, its target has to be read inside react,
        // during the delivery.
        events.emplace_back(static_cast<int>(wParam), lParam);
        // Runs after recording and gets the message's values, not a reference into events, so it
        // may clear events or cause nested notifications.
        if (react) react(static_cast<int>(wParam), lParam);
        return 0;
      })) {}

// The window goes first, while the members its callback uses still exist.
WindowRecorder::~WindowRecorder() { platform::DestroyWindow(window_); }

std::intptr_t H(const void* handle) { return reinterpret_cast<std::intptr_t>(handle); }

std::vector<std::intptr_t> DataOf(const Events& events, int code) {
  std::vector<std::intptr_t> data;
  for (const Event& event : events) {
    if (event.first == code) data.push_back(event.second);
  }
  return data;
}

template <std::size_t N>
void Put(std::u16string_view text, char16_t (&array)[N]) {
  // Leaves room for the terminator: an array of 8 takes at most 7 units, and longer text is cut
  // without notice.
  const std::size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), length, array);
  array[length] = u'\0';
}

TextItem MakeTextItem(std::u16string_view text) {
  TextItem item{};
  Put(text, item.text);
  Put(u"Arial", item.font_name);
  return item;
}

AudioItem MakeAudioItem(std::u16string_view file) {
  AudioItem item{};
  Put(file, item.filename);
  // Begin and length start at -1.0, not zero, so a caller that wants 0.0 must set it.
  item.begin_time = -1.0;
  item.length = -1.0;
  item.volume = 100;
  return item;
}

TransParam MakeTransition(std::u16string_view id, double duration) {
  TransParam transition{};
  Put(id, transition.strTransID);
  transition.duration = duration;
  return transition;
}

FilterParam MakeFilter(std::u16string_view name, std::int32_t p1) {
  FilterParam filter{};
  Put(name, filter.name);
  filter.p1 = p1;
  return filter;
}

std::u16string U16(const std::filesystem::path& path) { return platform::ToUtf16(path.string()); }

void BuildGoldenProject(ProjectData* project) {
  TextItem title = MakeTextItem(u"Summer by the sea");
  title.font_color = 0x336699;
  title.font_size = 28;
  title.align = 1;
  PreludeData prelude{};
  Put(u"Classic", prelude.template_);
  prelude.title = title;
  prelude.director = MakeTextItem(u"Directed by Ann");
  prelude.starring = MakeTextItem(u"Starring\r\nTom & Jerry <3");
  prelude.motive = MakeTextItem(u"Seaside \"days\" & 'nights'");
  PDSetPreludeData(project, &prelude);
  EndTitleData endTitle{};
  Put(u"ClassicEnd", endTitle.template_);
  endTitle.starring = MakeTextItem(u"Thank you\r\nThe End");
  PDSetEndTitleData(project, &endTitle);
  TemplateData theme{u"Classic", {80, 40, 560, 400}, {40, 420, 600, 470}, {720, 540}};
  PDSetTemplateData(project, &theme);

  BaseElement* beach = PDInsertElement(project, 0, 0, nullptr);
  IESetFileName(beach, u"/photos/beach.jpg");
  FilterParam brightness = MakeFilter(u"Brightness", 20);
  IEAddFilter(beach, &brightness);
  FilterParam crop = MakeFilter(u"Crop", 10);
  crop.p2 = 20;
  crop.p3 = 630;
  crop.p4 = 470;
  crop.p5 = -3;
  crop.p6 = 0.5;
  crop.p7 = 1.25;
  IEAddFilter(beach, &crop);
  IESetEffect(beach, u"Left to Right", u"");
  TextItem description = MakeTextItem(u"A day at the beach");
  description.font_color = 0x00FF00;
  IESetDescriptionTextItem(beach, &description);
  TextItem caption = MakeTextItem(u"Hello\r\nworld");
  caption.font_color = 0x0000FF;
  caption.font_size = 24;
  caption.area[0] = 10;
  caption.area[1] = 20;
  caption.area[2] = 30;
  caption.area[3] = 40;
  caption.style = kTextBold | kTextShadow;
  Put(u"Fade", caption.effect);
  IEAddInterestText(beach, &caption);
  // The record holds just a pointer, so static storage keeps the bytes valid after the return.
  // They include a zero, so the size, 9, must be passed along.
  static const std::uint8_t kNarration[] = {'I', 'D', '3', 4, 0, 0xFF, 0xFB, 0x90, 0x64};
  AudioItem narration = MakeAudioItem(u"");
  narration.data = kNarration;
  narration.data_size = sizeof kNarration;
  narration.length = 3.5;
  narration.begin_time = 0.0;
  IESetDubbing(beach, &narration);

  BaseElement* sunset = PDInsertElement(project, 0, 0, nullptr);
  IESetFileName(sunset, u"/photos/sunset.jpg");
  TransParam dissolve = MakeTransition(u"Dissolve", 2.0);
  dissolve.p1 = 1;
  dissolve.p6 = 0.75;
  // Needs both photos in layer 0, because the transition leads from the photo before into this
  // one.
  PDSetElementTransParam(project, sunset, &dissolve);
  TextItem greeting = MakeTextItem(u"Grüße & <Küsse>");
  greeting.area[0] = 5000;
  greeting.area[1] = 9000;
  greeting.depth = 1;
  IEAddInterestText(sunset, &greeting);

  BaseElement* text = PDInsertElement(project, 1, 1, nullptr);
  TESetText(text, u"The End");
  BESetBeginTime(text, 1.5);
  BESetEndTime(text, 3.25);

  AudioItem song = MakeAudioItem(u"/music/song.mp3");
  song.begin_time = 0.0;
  song.physical_begin = 2.5;
  song.offset = 1.0;
  song.volume = 80;
  PDAddBkgndMusic(project, &song);
  PDSetBackgndMusic(project, u"/music/song.mp3");

  // The values are matched to fields by position, so reordering the struct would silently change
  // them.
  const ExportSettings settings{5, 3, 800, 600, 12, -1, kExportHtml, 0x00FFFFFF, 1, 0};
  PDSetExportSettings(project, &settings);
  PDSetExportPath(project, u"/home/user/Shows");
  PDSetExportFileTitleName(project, u"Summer");
}

std::string GlobalLogText() {
  const std::string bytes = testing_support::ReadString(platform::UserDataDir() / "Log" / "Log.txt");
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Low byte first: 0xFC 0x00 gives 0x00FC. Without the unsigned casts, a signed char would
    // extend its sign and give 0xFFFC. An odd last byte is dropped.
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return platform::ToUtf8(text);
}

}  // namespace projara_test
