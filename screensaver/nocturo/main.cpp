// nocturo: the screen saver. Plays the movie carried in its own file (resource SWF 103) in the
// window xscreensaver gives it, in a preview window, or full screen. A copy without a movie, or
// with a damaged resource table, shows black and says why on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "movie_view/movie_view.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/resources.h"
#include "saver_command_line.h"
#include "saver_host.h"
#include "saver_names.h"

namespace {

// The movie is read into memory to be handed to the player; a larger one is not ours.
constexpr std::uint64_t kLargestMovie = std::uint64_t{2} << 30;

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 0;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM (how xscreensaver ends a saver), SIGINT and SIGHUP end the event loop, so the window
// and the player are torn down in order.
void QuitOnSignals(QApplication& application) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QCoreApplication::exit(0); });
  struct sigaction action{};
  action.sa_handler = OnSignal;
  ::sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// The movie this copy carries, read once into the memory the player takes it from; nothing (said
// on standard error) when there is none.
std::optional<QByteArray> LoadMovie() {
  try {
    const auto self = platform::ResourceImage::OpenRunningProgram();
    const platform::ResourceEntry* movie = self.Find(screensaver::kMovie);
    if (!movie) {
      std::fputs("nocturo: this copy carries no movie (resource SWF 103); showing black\n", stderr);
      return std::nullopt;
    }
    if (movie->size == 0 || movie->size > kLargestMovie) {
      std::fprintf(stderr, "nocturo: the movie holds %llu bytes; showing black\n", static_cast<unsigned long long>(movie->size));
      return std::nullopt;
    }
    QByteArray bytes(static_cast<qsizetype>(movie->size), Qt::Uninitialized);
    self.ReadInto(*movie, std::as_writable_bytes(std::span(bytes.data(), static_cast<std::size_t>(bytes.size()))));
    return bytes;
  } catch (const platform::ResourceError& error) {
    std::fprintf(stderr, "nocturo: cannot read the movie: %s; showing black\n", error.what());
    return std::nullopt;
  }
}

// The player, on black, letterboxed: the movie keeps its proportions on any screen. A saver has
// nobody waiting for it, so a slow start (a busy machine starting the web engine) is waited for
// far longer than a program with a user in front of it would.
std::unique_ptr<movie_view::MovieView> MakeMovieView() {
  movie_view::MovieOptions options;
  options.letterbox = movie_view::Letterbox::On;
  options.loadTimeout = std::chrono::minutes(10);
  auto view = std::make_unique<movie_view::MovieView>(nullptr, options);
  view->SetBackgroundColor(0);
  return view;
}

// Holds the lock that lets one full-screen copy run at a time; false when another holds it.
bool LockFullScreen(platform::UniqueFd& lock) {
  try {
    const auto path = platform::PrivateTempDir() / "nocturo-fullscreen.lock";
    lock.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  } catch (const std::exception&) {
    return true;  // without a private folder there is no lock to share; run all the same
  }
  return !lock.Valid() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const char* environmentWindow = std::getenv("XSCREENSAVER_WINDOW");
  screensaver::SaverCommand command;
  try {
    command = screensaver::ParseSaverCommandLine(
        arguments, environmentWindow ? std::optional<std::string>(environmentWindow) : std::nullopt);
  } catch (const screensaver::SaverUsageError& error) {
    std::fprintf(stderr, "nocturo: %s\n%s", error.what(), screensaver::kSaverUsage);
    return 2;
  }
  if (command.mode == screensaver::SaverMode::Configure || command.mode == screensaver::SaverMode::ChangePassword) {
    return 0;
  }
  platform::UniqueFd fullScreenLock;
  if (command.mode == screensaver::SaverMode::FullScreen && !LockFullScreen(fullScreenLock)) return 0;

  // Foreign windows are X windows.
  if (command.mode == screensaver::SaverMode::Embedded) qputenv("QT_QPA_PLATFORM", "xcb");
  movie_view::PrepareMovieEngine();
  // Qt reads options of its own from the command line; the saver's are not for it.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QuitOnSignals(application);

  // Without a movie the stage is plain black.
  const auto movie = LoadMovie();
  std::unique_ptr<movie_view::MovieView> view = movie ? MakeMovieView() : nullptr;
  movie_view::MovieView* player = view.get();
  screensaver::SaverHost host(view ? std::unique_ptr<QWidget>(std::move(view)) : std::make_unique<QWidget>());
  if (player) {
    // The window moves into its foreign window once the movie has loaded (or failed).
    QObject::connect(player, &movie_view::MovieView::loaded, [&host] { host.Ready(); });
    QObject::connect(player, &movie_view::MovieView::failed, [&host](const QString& reason) {
      std::fprintf(stderr, "nocturo: the movie does not play: %s; showing black\n", reason.toUtf8().constData());
      host.Ready();
    });
    player->LoadData(*movie);
  } else {
    host.Ready();
  }
  if (command.mode == screensaver::SaverMode::Embedded) {
    if (!host.Embed(command.window)) {
      std::fprintf(stderr, "nocturo: there is no window 0x%x to draw into\n", command.window);
      return 1;
    }
  } else {
    host.ShowFullScreen();
  }
  return QApplication::exec();
}
