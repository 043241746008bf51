// Saving and loading projects of 200 and 2,000 photos, each with a transition, filters, captions
// and a description: the cost must grow in step with the number of photos.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/text.h"
#include "projara/projara.h"

namespace {

// Starts out empty. main assigns it before the benchmarks run, since ProjectPath would otherwise
// yield a bare relative name and the files would land in the current directory.
std::filesystem::path& ScratchDir() {
  static std::filesystem::path dir;
  return dir;
}

// N is deduced from the destination, so the bound follows the field's declared size. At most N - 1
// characters are copied and the terminator always fits: "Dissolve" put into a 5-element array
// becomes "Diss".
template <std::size_t N>
void Put(std::u16string_view text, char16_t (&array)[N]) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), length, array);
  array[length] = u'\0';
}

void FillProject(ProjectData* project, int photos) {
  TransParam transition{};
  Put(u"Dissolve", transition.strTransID);
  transition.duration = 1.5;
  for (int i = 0; i < photos; ++i) {
    BaseElement* photo = PDInsertElement(project, 0, 0, nullptr);
    // Counting from 1000 keeps the number at four digits (1000 to 2999 for 2,000 photos), so every
    // path has the same length and the data per photo does not vary with the project size.
    const std::u16string name = u"/home/user/Pictures/Holiday 2024/IMG_" + platform::ToUtf16(std::to_string(1000 + i)) + u".jpg";
    IESetFileName(photo, name.c_str());
    // The first photo gets no transition, so 200 photos carry 199.
    if (i > 0) PDSetElementTransParam(project, photo, &transition);
    FilterParam filter{};
    Put(u"Brightness", filter.name);
    filter.p1 = 12;
    IEAddFilter(photo, &filter);
    Put(u"Crop", filter.name);
    filter.p6 = 0.25;
    IEAddFilter(photo, &filter);
    IESetEffect(photo, u"Left to Right", u"");
    TextItem caption{};
    Put(u"Arial", caption.font_name);
    Put(u"A caption on the photo\r\nwith a second line", caption.text);
    caption.font_color = 0x2040FF;
    caption.area[0] = 1200;
    caption.area[1] = 8000;
    IEAddInterestText(photo, &caption);
    // Only the text and depth are set anew; the font, colour and area set above are not assigned
    // again, here or for the description.
    Put(u"Another caption", caption.text);
    caption.depth = 1;
    IEAddInterestText(photo, &caption);
    Put(u"What we saw that day", caption.text);
    IESetDescriptionTextItem(photo, &caption);
  }
}

std::u16string ProjectPath(int photos) {
  return platform::ToUtf16((ScratchDir() / ("project" + std::to_string(photos) + ".tvp")).string());
}

void BM_SaveProject(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  ProjectFile* file = PFCreate();
  FillProject(PFGetProjectData(file), photos);
  const std::u16string path = ProjectPath(photos);
  std::int64_t bytes = 0;
  for (auto _ : state) bytes = PFSaveAs(file, path.c_str());
  state.counters["bytes"] = static_cast<double>(bytes);
  // Reports photos per second, so a cost that grows linearly shows about the same rate at 200 and
  // at 2,000.
  state.SetItemsProcessed(state.iterations() * photos);
  PFDestroy(file);
}
BENCHMARK(BM_SaveProject)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  ProjectFile* file = PFCreate();
  FillProject(PFGetProjectData(file), photos);
  const std::u16string path = ProjectPath(photos);
  // Written here, outside the timed loop, so that loading does not depend on BM_SaveProject having
  // run; both use the same path for a given count.
  PFSaveAs(file, path.c_str());
  for (auto _ : state) {
    if (!PFLoad(file, path.c_str())) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * photos);
  PFDestroy(file);
}
BENCHMARK(BM_LoadProject)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Projects and logs go to a scratch folder, never to the user's own.
  std::string home = (std::filesystem::temp_directory_path() / "tavrino-bench-XXXXXX").string();
  // mkdtemp replaces the X's inside home itself, so the lines below see the real folder name.
  if (!::mkdtemp(home.data())) return 1;
  ::setenv("TAVRINO_HOME", home.c_str(), 1);
  ScratchDir() = home;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  return 0;
}
