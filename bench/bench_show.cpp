/*
 * Builds a slide-show project for the benchmarks and reads photo files ahead of timed runs.
 * MakeShow changes the project's export settings first, then adds one element per photo, picking
 * its effects from the photo's index, so the same list gives the same show. The two functions
 * share no state.
 */
#include "bench_show.h"

#include <string>

#include "bench_photos.h"
#include "platform/files.h"
#include "platform/text.h"
#include "projara/projara.h"

namespace bench {
namespace {

// Taking the array by reference keeps its length N in the type, so CopyCut receives the real array
// and not a bare pointer.
template <std::size_t N>
void Put(std::u16string_view text, char16_t (&array)[N]) {
  platform::CopyCut(text, array);
}

}  // namespace

// Every photo 4 s long, joined by 1 s transitions of each kind in turn.
ProjectFile* MakeShow(const std::vector<std::filesystem::path>& photos) {
  static const char16_t* const kTransitions[] = {u"Fade", u"Slide", u"Wipe", u"Zoom"};
  static const char16_t* const kMotions[] = {u"Left to Right", u"Right to Left", u"Top to Bottom", u"Bottom to Top"};
  static const char16_t* const kCaptionEffects[] = {u"Fade", u"Fly In", u"Zoom In", u"Typewriter"};
  ProjectFile* file = PFCreate();
  ProjectData* project = PFGetProjectData(file);
  // Edits a copy and stores it back, so the settings not named here keep their values.
  ExportSettings settings = *PDGetExportSettings(project);
  settings.width = kBoxWidth;
  settings.height = kBoxHeight;
  settings.control_flag = 1;
  PDSetExportSettings(project, &settings);
  PDSetExportFileTitleName(project, u"bench");
  for (std::size_t i = 0; i < photos.size(); ++i) {
    BaseElement* photo = PDInsertElement(project, 0, 0, nullptr);
    IESetFileName(photo, platform::ToUtf16(photos[i].string()).c_str());
    // The first photo has none before it to blend from, so the kinds start with Slide at i = 1.
    if (i > 0) {
      TransParam transition{};
      Put(kTransitions[i % 4], transition.strTransID);
      transition.duration = 1.0;
      PDSetElementTransParam(project, photo, &transition);
    }
    // Starts lie 3 s apart: photo 0 runs 0 to 4 s, photo 1 runs 3 to 7 s, overlapping for the
    // transition's second.
    BESetBeginTime(photo, 3.0 * static_cast<double>(i));
    BESetEndTime(photo, 3.0 * static_cast<double>(i) + 4.0);
    IESetEffect(photo, kMotions[i % 4], nullptr);
    for (int k = 0; k < 2; ++k) {
      TextItem caption{};
      Put(k == 0 ? u"Summer by the sea" : u"with all of us", caption.text);
      Put(u"DejaVu Sans", caption.font_name);
      // Adding k gives a photo's two captions different effects: photo 3 gets Typewriter, then
      // Fade.
      Put(kCaptionEffects[(i + k) % 4], caption.effect);
      caption.font_color = 0x00FFFFFF;
      caption.font_size = 18;
      caption.area[0] = 500;
      caption.area[1] = 500 + 1500 * k;
      IEAddInterestText(photo, &caption);
    }
    TextItem description{};
    Put(u"Photo " + platform::ToUtf16(std::to_string(i + 1)) + u"\r\nThe long walk along the beach", description.text);
    IESetDescriptionTextItem(photo, &description);
  }
  return file;
}

void WarmPageCache(const std::vector<std::filesystem::path>& photos) {
  for (const std::filesystem::path& photo : photos) (void)platform::ReadFileBytes(photo, std::uint64_t{1} << 30);
}

}  // namespace bench
