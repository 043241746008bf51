// Listing a folder of 10,000 files (5,000 JPEG pictures, 5,000 text files) into the Browse
// page's photo viewer, as the main window does it (the folder's pictures, the viewer cleared and
// filled, sorted by name and painted once), side by side with find(1) listing and filtering the
// same folder by the same extensions. Then the thumbnails of the visible rows fill in: the
// counters give the time until they are all shown and the longest the GUI thread was held up by
// one turn of its loop meanwhile (and by the listing itself). Runs on Qt's offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "commands.h"
#include "photo_viewer.h"
#include "photo_grid.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "qt_test_application.h"
#include "viewra/viewra.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 10000;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The folder, made once: every other file a picture (distinct files, so each thumbnail is
// decoded), the rest text files.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / "tavrino-viewer-listing-bench";
    if (fs::exists(path / "done")) return path;
    fs::remove_all(path);
    fs::create_directories(path);
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 640, 480);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(240, 200, 120));
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    const fs::path first = path / "photo_00000.jpg";
    if (!picture.save(QString::fromStdString(first.string()), "JPG", 85)) {
      std::fprintf(stderr, "cannot write %s\n", first.c_str());
      std::exit(1);
    }
    for (int i = 1; i < kFiles / 2; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "photo_%05d.jpg", i);
      fs::copy_file(first, path / name);
    }
    for (int i = 0; i < kFiles / 2; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "note_%05d.txt", i);
      std::ofstream(path / name) << "x";
    }
    std::ofstream(path / "done") << "";
    return path;
  }();
  return folder;
}

// find(1) listing the folder's regular files with a picture extension, its output read.
void Find(benchmark::State& state) {
  const std::string command = "find '" + Folder().string() +
                              "' -maxdepth 1 -type f \\( -iname '*.bmp' -o -iname '*.dib' -o -iname '*.jpg' -o -iname "
                              "'*.jpeg' -o -iname '*.jpe' -o -iname '*.jfif' -o -iname '*.tif' -o -iname '*.tiff' -o "
                              "-iname '*.png' \\) ! -name '.*'";
  std::size_t lines = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    lines = 0;
    while (std::fgets(buffer, sizeof buffer, pipe)) ++lines;
    ::pclose(pipe);
  }
  state.counters["pictures"] = static_cast<double>(lines);
}
BENCHMARK(Find)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct Viewer {
  Viewer() {
    testing_support::TestApplication();
    control.reset(tvr::CreatePhotoViewer(nullptr, tvr::PhotoViewerKind::Browse));
    control->resize(1000, 600);
    control->show();
    QApplication::processEvents();
  }
  // What the Browse page does when a folder is selected.
  void List(const fs::path& folder) {
    std::vector<tagPhoto> photos = tvr::ListPictures(folder);
    control->Clear();
    control->AddPhotos(std::move(photos));
    control->SortByName();
    control->repaint();
  }
  std::unique_ptr<tvr::TPhotoViewer> control;
};

// The listing into the viewer, painted once.
void ListIntoViewer(benchmark::State& state) {
  Viewer viewer;
  const fs::path folder = Folder();
  for (auto _ : state) {
    viewer.List(folder);
    state.PauseTiming();
    viewer.control->Clear();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  viewer.List(folder);
  state.counters["pictures"] = static_cast<double>(viewer.control->All().size());
}
BENCHMARK(ListIntoViewer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The visible thumbnails filling in after a listing, the GUI thread turning its loop meanwhile.
void ThumbnailsFillIn(benchmark::State& state) {
  const fs::path folder = Folder();
  double listing = 0, filled = 0, longestTurn = 0;
  std::size_t visible = 0;
  for (auto _ : state) {
    Viewer viewer;  // a viewer of its own: no thumbnail cached yet
    QWidget* grid = platform::WidgetOfWindow(viewer.control->ViewerWindow());
    const Clock::time_point start = Clock::now();
    viewer.List(folder);
    listing = Milliseconds(Clock::now() - start);
    auto* thumbnails = dynamic_cast<viewra::PhotoGrid*>(grid);
    visible = static_cast<std::size_t>(thumbnails->WaitingThumbnails());
    longestTurn = 0;
    while (thumbnails->WaitingThumbnails() > 0) {
      const Clock::time_point turn = Clock::now();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      longestTurn = std::max(longestTurn, Milliseconds(Clock::now() - turn));
    }
    filled = Milliseconds(Clock::now() - start);
  }
  state.counters["listing_ms"] = listing;
  state.counters["visible"] = static_cast<double>(visible);
  state.counters["visible_filled_ms"] = filled;
  state.counters["longest_turn_ms"] = longestTurn;
}
BENCHMARK(ThumbnailsFillIn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
