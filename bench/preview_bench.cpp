// The previews of the main window, timed as the user meets them, on the show of export_bench
// (camera-sized photos at 800 x 600, see bench_show.h). Needs an X display: run it under xvfb-run.
//
// - WholePreview: from the Publish page's Preview command (the preview presenter's, with the real
//   publishing dialog and export engine) to the first frame of the movie on screen in the player
//   made with the window, side by side with the export job alone on the same project in the same
//   run (export_ms; ratio = preview / export).
// - Replay: Replay of the showing whole preview and a Rewind of the showing player, each to its
//   first frame on screen, against a first load into a cold player (a movie view made fresh, its
//   page and Ruffle not loaded yet): cold_ms, and how many times faster each is.
// - Memory: after the effect player and the publish player have each loaded a movie (Replay on
//   both pages), the resident memory (RSS and PSS) of the program and of the web engine's
//   processes, and how many renderer processes and web profiles serve the players.
//
// "On screen": the player reports frame 1 drawn and a grab of the view no longer shows only the
// page's background at its centre.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" preview_bench [--photos=N] [Google Benchmark options]
// N is the number of photos (default 200). Photos: see bench_photos.h (TAVRINO_BENCH_PHOTOS).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "bench_show.h"
#include "bildex/bildex.h"
#include "main_state.h"
#include "movie_view/movie_view.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "preview_players.h"
#include "previews.h"
#include "projara/projara.h"
#include "publish_dialogs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kDefaultPhotoCount = 200;
// The photos of the small movie the effect player loads.
constexpr std::size_t kEffectPhotos = 3;
// How long one step may take before the run counts as failed (a busy machine is slow, not stuck).
constexpr auto kStepDeadline = std::chrono::minutes(10);

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Runs the event loop until done() holds or the deadline passes; answers done(). The loop sleeps
// between events: a timer wakes it every 10 ms to look again.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kStepDeadline) {
  QTimer wake;
  wake.start(10);
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > deadline.count()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// How long a movie took from a command: until the player said it loaded, and until it said
// frame 1 was on screen.
struct Shown {
  double loadedMs = 0;
  double shownMs = 0;
};

// When a view's current movie reached the screen, as the player reports it. With
// $TAVRINO_BENCH_SHOTS set, the view is then grabbed until its centre differs from the page's
// background, and that grab saved there as NAME.png; grabbing slows the page's later frames and
// doubles its renderer's memory, so the figures of such a run are not comparable.
class FrameWatch {
 public:
  explicit FrameWatch(movie_view::MovieView& view) : view_(view) {
    QObject::connect(&view, &movie_view::MovieView::loaded, &view, [this](const movie_view::MovieMetadata&) {
      if (!loaded_) loaded_ = Clock::now();
    });
    QObject::connect(&view, &movie_view::MovieView::firstFrameShown, &view, [this] {
      if (!reported_) reported_ = Clock::now();
    });
    QObject::connect(&view, &movie_view::MovieView::failed, &view, [this](const QString& reason) {
      failure_ = reason.toStdString();
    });
  }

  // Runs command, then the event loop until the view reports the movie's first frame on screen;
  // nothing when it failed. The clock starts with the command, or at start when given.
  std::optional<Shown> Time(const std::string& name, const std::function<void()>& command,
                            std::optional<Clock::time_point> given = std::nullopt) {
    loaded_.reset();
    reported_.reset();
    failure_.clear();
    const auto start = given.value_or(Clock::now());
    command();
    // A movie rewound in the player keeps its record: it counts as loaded from the start.
    if (!loaded_ && view_.Metadata()) loaded_ = start;
    const bool ended = RunUntil([&] { return !failure_.empty() || (loaded_ && reported_); });
    if (!ended || !failure_.empty()) {
      std::fprintf(stderr, "%s: the movie did not show: %s\n", name.c_str(), failure_.c_str());
      return std::nullopt;
    }
    const char* shots = std::getenv("TAVRINO_BENCH_SHOTS");
    if (shots && *shots) {
      QImage picture;
      if (!RunUntil([&] {
            picture = view_.grab().toImage();
            return ShowsMovie(picture);
          })) {
        std::fprintf(stderr, "%s: the view shows no movie\n", name.c_str());
        return std::nullopt;
      }
      picture.save(QString::fromStdString((fs::path(shots) / (name + ".png")).string()));
    }
    return Shown{Milliseconds(*loaded_ - start), Milliseconds(*reported_ - start)};
  }

 private:
  bool ShowsMovie(const QImage& picture) const {
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return false;
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // The page shows white until a background colour is set, and the movie's own background
    // before its first frame.
    const auto& metadata = view_.Metadata();
    const QColor movieBackground = metadata ? metadata->backgroundColor : QColor();
    return centre != QColor(Qt::white) && (!movieBackground.isValid() || centre.rgb() != movieBackground.rgb());
  }

  movie_view::MovieView& view_;
  std::optional<Clock::time_point> loaded_;
  std::optional<Clock::time_point> reported_;
  std::string failure_;
};

// The previews as the main window holds them: the Transition Effect page's scene and the Publish
// page's, one movie view made with the window (hidden) for both players, the preview presenter
// with the real publishing dialog.
class PreviewWindow {
 public:
  explicit PreviewWindow(ProjectFile* show)
      : boxes_(&window_), dialogs_(&window_, boxes_, platform::ProgramDir(), [] { return std::nullopt; }) {
    window_.resize(1000, 700);
    pages_ = new QStackedWidget(&window_);
    pages_->resize(window_.size());
    effect_scene_ = new QWidget;
    publish_scene_ = new QWidget;
    pages_->addWidget(effect_scene_);
    pages_->addWidget(publish_scene_);
    movie_ = new movie_view::MovieView(effect_scene_);
    movie_->hide();
    effect_player_ = std::make_unique<tvr::SharedPreviewPlayer>(effect_scene_, movie_);
    publish_player_ = std::make_unique<tvr::SharedPreviewPlayer>(publish_scene_, movie_);
    watch_ = std::make_unique<FrameWatch>(*movie_);
    handle_ = platform::CreateWidgetWindow(window_);
    presenter_ = std::make_unique<tvr::PreviewPresenter>(
        show, nullptr, handle_, state_,
        tvr::PreviewServices{*effect_player_, *publish_player_, [] { return nullptr; },
                             [this] {
                               effect_player_->Refit();
                               publish_player_->Refit();
                             },
                             [this](const tvr::PublishJob& job) { return dialogs_.RunPublishing(job); }});
    ShowPage(publish_scene_);
    window_.show();
  }

  // The window's page is on screen and its player's page has loaded, as when the user first
  // clicks (the previews have Ruffle loaded while their job runs).
  bool WaitReady() {
    bool loaded = false;
    QObject::connect(&movie_view::detail::PageOf(*movie_), &QWebEnginePage::loadFinished, &window_,
                     [&loaded](bool ok) { loaded = ok; });
    return RunUntil([&] { return loaded; }, 2min);
  }

  void ShowPage(QWidget* scene) { pages_->setCurrentWidget(scene); }

  tvr::PreviewPresenter& Presenter() { return *presenter_; }
  tvr::SharedPreviewPlayer& PublishPlayer() { return *publish_player_; }
  QWidget& EffectScene() { return *effect_scene_; }
  QWidget& PublishScene() { return *publish_scene_; }
  FrameWatch& Watch() { return *watch_; }

 private:
  QWidget window_;
  tvr::QtMessageBoxes boxes_;
  tvr::QtPublishDialogs dialogs_;
  QStackedWidget* pages_ = nullptr;
  QWidget* effect_scene_ = nullptr;
  QWidget* publish_scene_ = nullptr;
  movie_view::MovieView* movie_ = nullptr;
  std::unique_ptr<tvr::SharedPreviewPlayer> effect_player_;
  std::unique_ptr<tvr::SharedPreviewPlayer> publish_player_;
  std::unique_ptr<FrameWatch> watch_;
  HWND handle_ = nullptr;
  tvr::MainWindowState state_;
  std::unique_ptr<tvr::PreviewPresenter> presenter_;
};

struct Bench {
  bench::BenchPhotos photos;
  ProjectFile* show = nullptr;
  std::unique_ptr<PreviewWindow> window;
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// Runs the export job alone (no dialog, no player) on a project; the time it took, or nothing
// when it failed.
std::optional<Clock::duration> ExportAlone(ProjectData* project, TExportOptions options) {
  QWidget target;
  int terminal = -1;
  const HWND window = platform::CreateWidgetWindow(target, [&](HWND, UINT message, WPARAM code, LPARAM) -> LRESULT {
    if (message == WM_EXPORT_NOTIFY && code != EXPORT_PROGRESS) terminal = static_cast<int>(code);
    if (message == WM_PREPROCESS_NOTIFY && code == PREPROCESS_ERROR) terminal = static_cast<int>(code);
    return 0;
  });
  const auto start = Clock::now();
  TBildexThread* job = ExportPrjDataToFlash(project, window, options);
  const bool ended = RunUntil([&] { return terminal >= 0; });
  const auto took = Clock::now() - start;
  if (!ended) StopExport(job);
  DestroyExportThread(job);
  if (terminal != EXPORT_FINISHED) return std::nullopt;
  return took;
}

// The whole preview against the export job alone, on the same project with the same options.
void WholePreview(benchmark::State& state) {
  Bench& b = TheBench();
  ProjectData* project = PFGetProjectData(b.show);
  PreviewWindow& window = *b.window;
  for (auto _ : state) {
    // The export alone runs beside an idle player.
    window.Presenter().StopPublish();
    const fs::path alone = b.photos.Folder() / "alone";
    fs::create_directories(alone);
    PDSetExportPath(project, platform::ToUtf16(alone.string()).c_str());
    PDSetExportFileTitleName(project, u"Preview");
    ExportSettings settings = *PDGetExportSettings(project);
    settings.export_type = kExportSwf;
    PDSetExportSettings(project, &settings);
    bench::WarmPageCache(b.photos.Files());
    const auto exported = ExportAlone(project, tvr::PublishOptions(settings.loop_play));
    if (!exported) {
      state.SkipWithError("the export job failed (see Log/ExportError.log)");
      return;
    }

    bench::WarmPageCache(b.photos.Files());
    std::optional<Clock::duration> dialog;
    const auto preview = window.Watch().Time("whole_preview", [&] {
      const auto clicked = Clock::now();
      window.Presenter().WholePreview();
      dialog = Clock::now() - clicked;
    });
    if (!preview) {
      state.SkipWithError("the whole preview did not show");
      return;
    }
    state.SetIterationTime(preview->shownMs / 1000.0);
    state.counters["export_ms"] = Milliseconds(*exported);
    state.counters["ratio"] = preview->shownMs / Milliseconds(*exported);
    // Where the time went: the publishing dialog with its job, the player's news.
    state.counters["dialog_ms"] = Milliseconds(*dialog);
    state.counters["loaded_ms"] = preview->loadedMs;
    std::error_code error;
    state.counters["movie_MB"] =
        static_cast<double>(fs::file_size(tvr::PreviewPresenter::TempFolder() / "Preview.swf", error)) / 1e6;
  }
}

// The first load of Preview.swf into a movie view made fresh, of the publish player's size,
// timed from the view's making.
std::optional<Shown> ColdLoad(const QWidget& like) {
  const auto made = Clock::now();
  movie_view::MovieView cold;
  cold.resize(like.size());
  FrameWatch watch(cold);
  return watch.Time(
      "cold",
      [&] {
        cold.show();
        cold.Load(QString::fromStdString((tvr::PreviewPresenter::TempFolder() / "Preview.swf").string()));
      },
      made);
}

void Replay(benchmark::State& state) {
  PreviewWindow& window = *TheBench().window;
  for (auto _ : state) {
    if (!window.Presenter().PublishPreviewShowing()) {
      state.SkipWithError("no whole preview showing (run WholePreview first)");
      return;
    }
    const auto replay = window.Watch().Time("replay", [&] { window.Presenter().ReplayPublish(); });
    const auto rewind = window.Watch().Time("rewind", [&] { window.PublishPlayer().Rewind(); });
    const auto cold = ColdLoad(window.PublishScene());
    if (!replay || !rewind || !cold) {
      state.SkipWithError("a movie did not show");
      return;
    }
    state.SetIterationTime(replay->shownMs / 1000.0);
    state.counters["replay_loaded_ms"] = replay->loadedMs;
    state.counters["rewind_ms"] = rewind->shownMs;
    state.counters["cold_ms"] = cold->shownMs;
    state.counters["cold_loaded_ms"] = cold->loadedMs;
    state.counters["cold_per_replay"] = cold->shownMs / replay->shownMs;
    state.counters["cold_per_rewind"] = cold->shownMs / rewind->shownMs;
  }
}

// ---- Memory of the program and its web engine's processes.

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A "Name:   N kB" field of a /proc file, in kB; 0 when missing.
double FieldKb(const std::string& text, const std::string& name) {
  const auto at = text.find("\n" + name + ":");
  const auto from = at == std::string::npos ? (text.rfind(name + ":", 0) == 0 ? 0 : std::string::npos) : at + 1;
  if (from == std::string::npos) return 0;
  return static_cast<double>(platform::LeadingInt(platform::ToUtf16(text.substr(from + name.size() + 1, 32))));
}

struct ProcessMemory {
  std::string type;  // the web engine process's --type, "program" for this one
  double rssKb = 0;
  double pssKb = 0;
};

// This process and every process descended from it (the web engine's helpers).
std::vector<ProcessMemory> ProgramProcesses() {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto pid = platform::ParseInt(entry.path().filename().string());
    if (!pid) continue;
    const std::string stat = ReadText(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // After the name: " S PPID ..."
    const auto parent = platform::LeadingInt(platform::ToUtf16(stat.substr(close + 4, 16)));
    parents[static_cast<pid_t>(*pid)] = static_cast<pid_t>(parent);
  }
  std::set<pid_t> family{::getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (family.contains(parent) && family.insert(pid).second) grew = true;
    }
  }
  // The web engine's processes name their kind in --type; the renderers are forked by a zygote
  // and keep its command line.
  const auto typeOf = [](pid_t pid) {
    std::string command = ReadText(fs::path("/proc") / std::to_string(pid) / "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    const auto type = command.find("--type=");
    if (type == std::string::npos) return std::string("other");
    return command.substr(type + 7, command.find(' ', type) - type - 7);
  };
  std::vector<ProcessMemory> processes;
  for (const pid_t pid : family) {
    const fs::path folder = fs::path("/proc") / std::to_string(pid);
    ProcessMemory memory;
    if (pid == ::getpid()) {
      memory.type = "program";
    } else {
      memory.type = typeOf(pid);
      if (memory.type == "zygote" && typeOf(parents[pid]) == "zygote") memory.type = "renderer";
    }
    memory.rssKb = FieldKb(ReadText(folder / "status"), "VmRSS");
    memory.pssKb = FieldKb(ReadText(folder / "smaps_rollup"), "Pss");
    processes.push_back(memory);
  }
  return processes;
}

// The web views of the program and the distinct web profiles their pages use.
std::pair<int, int> WebViewsAndProfiles() {
  int views = 0;
  std::set<const QWebEngineProfile*> profiles;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* view = qobject_cast<QWebEngineView*>(widget)) {
      ++views;
      profiles.insert(view->page()->profile());
    }
  }
  return {views, static_cast<int>(profiles.size())};
}

// The effect player's movie: a few photos of the show exported as the effect preview's file.
bool MakeEffectMovie(const std::vector<fs::path>& photos) {
  ProjectFile* small = bench::MakeShow({photos.begin(), photos.begin() + static_cast<std::ptrdiff_t>(std::min(kEffectPhotos, photos.size()))});
  ProjectData* project = PFGetProjectData(small);
  PDSetExportPath(project, platform::ToUtf16((tvr::PreviewPresenter::TempFolder() / "").string()).c_str());
  PDSetExportFileTitleName(project, u"TransEft");
  ExportSettings settings = *PDGetExportSettings(project);
  settings.control_flag = 0;
  PDSetExportSettings(project, &settings);
  const bool made = ExportAlone(project, TExportOptions{1, 0, 1, 0}).has_value();
  PFDestroy(small);
  return made;
}

void Memory(benchmark::State& state) {
  Bench& b = TheBench();
  PreviewWindow& window = *b.window;
  for (auto _ : state) {
    if (!MakeEffectMovie(b.photos.Files())) {
      state.SkipWithError("the effect movie's export failed");
      return;
    }
    // Replay on each page loads the preview file of that page into its player.
    window.ShowPage(&window.EffectScene());
    const auto effect = window.Watch().Time("effect_replay", [&] { window.Presenter().ReplayEffect(); });
    window.ShowPage(&window.PublishScene());
    const auto whole = window.Watch().Time("publish_replay", [&] { window.Presenter().ReplayPublish(); });
    if (!effect || !whole) {
      state.SkipWithError("a preview did not show");
      return;
    }
    state.SetIterationTime((effect->shownMs + whole->shownMs) / 1000.0);
    double rss = 0;
    double pss = 0;
    std::map<std::string, int> counts;
    for (const ProcessMemory& process : ProgramProcesses()) {
      rss += process.rssKb;
      pss += process.pssKb;
      ++counts[process.type];
      state.counters[process.type + "_PSS_MB"] += process.pssKb / 1024.0;
    }
    state.counters["total_RSS_MB"] = rss / 1024.0;
    state.counters["total_PSS_MB"] = pss / 1024.0;
    int processes = 0;
    for (const auto& [type, count] : counts) processes += count;
    state.counters["processes"] = processes;
    state.counters["renderers"] = counts["renderer"];
    const auto [views, profiles] = WebViewsAndProfiles();
    state.counters["web_views"] = views;
    state.counters["profiles"] = profiles;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = bench::TakePhotoCount(argc, argv, kDefaultPhotoCount);
  benchmark::Initialize(&argc, argv);
  movie_view::PrepareMovieEngine();
  QApplication application(argc, argv);
  platform::QtMessageQueue queue;
  MLInit(u"Language");
  MLLoadLanguageResByName(u"English");

  Bench& b = TheBench();
  std::fprintf(stderr, "Making %zu photos of 4000 x 3000...\n", count);
  if (!b.photos.Make(count, "preview_bench")) return 1;
  b.show = bench::MakeShow(b.photos.Files());
  b.window = std::make_unique<PreviewWindow>(b.show);
  if (!b.window->WaitReady()) {
    std::fprintf(stderr, "The player's page did not load (is there an X display?).\n");
    b.window.reset();
    return 1;
  }

  using Function = void (*)(benchmark::State&);
  for (const auto& [name, function] : {std::pair<const char*, Function>{"WholePreview", WholePreview},
                                       std::pair<const char*, Function>{"Replay", Replay},
                                       std::pair<const char*, Function>{"Memory", Memory}}) {
    benchmark::RegisterBenchmark(name, function)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  b.window.reset();
  PFDestroy(b.show);
  MLClose();
  return 0;
}
