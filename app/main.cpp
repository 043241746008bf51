// tavrino: the main program. One copy runs per user: a later start hands its arguments (a
// project to open) to the running copy and ends. The running copy shows the splash screen while
// the main window starts its libraries, then serves the window until it is closed.

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "about_box.h"
#include "links.h"
#include "main_window.h"
#include "movie_view/movie_view.h"
#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/instance_channel.h"
#include "platform/qt/message_queue.h"
#include "platform/settings_file.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "single_instance.h"

namespace {

using namespace std::chrono_literals;

// How long a later start waits for the running copy to take its request (a copy still starting
// answers once its window exists).
constexpr auto kHandOverDeadline = 10s;
// How often held open requests are tried again while the window is busy.
constexpr auto kBusyRetry = 200ms;

void Log(const std::u16string& line) { QVLogEx(u"%s", line.c_str()); }

// Serves the instance channel for the main window: open requests wait in the queue until the
// window exists and is idle, then reach it as WM_COPYDATA.
class InstanceService {
 public:
  explicit InstanceService(tvr::InstanceClaim& claim) : claim_(claim) {
    notifier_ = std::make_unique<QSocketNotifier>(claim_.Server().Descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ServeWaiting(); });
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, [this] { Drain(); });
  }

  // The window takes requests from now on (null: no more).
  void SetWindow(tvr::MainWindow* window) {
    window_ = window;
    if (window_ && queue_.Waiting() > 0) retry_.start(0ms);
  }

 private:
  void ServeWaiting() {
    claim_.Server().ServeOne(
        0ms,
        [this](const platform::InstanceRequest& request) {
          // The queue hands nothing on here: the reply goes out first, the project opens after.
          return tvr::ServeInstanceRequest(request, queue_, [](const std::string&) {},
                                           window_ ? window_->Window() : nullptr, Log);
        },
        [](std::string_view reason) { Log(u"Instance request refused: " + platform::ToUtf16(reason)); });
    if (window_ && queue_.Waiting() > 0) retry_.start(0ms);
  }

  void Drain() {
    if (!window_) return;
    if (!window_->Idle()) {
      retry_.start(kBusyRetry);
      return;
    }
    queue_.SetReady(true, [this](const std::string& text) { SendOpen(text); });
    queue_.SetReady(false, {});
    if (queue_.Waiting() > 0) retry_.start(kBusyRetry);
  }

  void SendOpen(const std::string& text) {
    if (text.empty()) {
      window_->Raise();
      return;
    }
    std::string data = text;
    const platform::COPYDATASTRUCT copy{tvr::kCopyDataOpenProject, static_cast<std::uint32_t>(data.size() + 1),
                                        data.data()};
    platform::SendMessage(window_->Window(), platform::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  }

  tvr::InstanceClaim& claim_;
  tvr::MainWindow* window_ = nullptr;
  tvr::OpenRequestQueue queue_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer retry_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::error_code error;
  const std::string joined = tvr::JoinArguments(arguments, std::filesystem::current_path(error));

  std::optional<tvr::InstanceClaim> claim;
  try {
    claim = tvr::InstanceClaim::Take(platform::PrivateTempDir(), platform::InstanceSocketPath());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tavrino: cannot check for a running copy: %s\n", failure.what());
    return 1;
  }
  if (!claim) {
    if (tvr::HandOver(joined, platform::InstanceSocketPath(), kHandOverDeadline)) return 0;
    std::fprintf(stderr, "tavrino: the running copy did not take the request\n");
    return 1;
  }

  // The edit panel's caption preview and the preview players play in the movie view: its engine is
  // set up first.
  movie_view::PrepareMovieEngine();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavrino"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tavrino"));
  platform::QtMessageQueue queue;
  MLInit(u"Language");
  MLLoadLanguageResByName(u"English");

  int result = 0;
  {
    InstanceService service(*claim);
    auto splash = std::make_unique<tvr::AboutBox>(nullptr, std::function<void()>{});
    splash->setEnabled(false);
    splash->show();
    QApplication::processEvents();

    const auto settings = platform::SettingsFile::Load(platform::SettingsDir() / "Tavrino");
    tvr::MainWindow window(tvr::LinkPages::From(settings));
    splash.reset();
    window.Start(joined);
    service.SetWindow(&window);
    result = QApplication::exec();
    service.SetWindow(nullptr);
  }
  MLClose();
  return result;
}
