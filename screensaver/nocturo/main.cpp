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
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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

// The movie this copy carries, or nothing (said on standard error).
std::optional<std::vector<std::byte>> LoadMovie() {
  try {
    const auto self = platform::ResourceImage::OpenRunningProgram();
    const platform::ResourceEntry* movie = self.Find(screensaver::kMovie);
    if (!movie) {
      std::fputs("nocturo: this copy carries no movie (resource SWF 103); showing black\n", stderr);
      return std::nullopt;
    }
    return self.Read(*movie, kLargestMovie);
  } catch (const platform::ResourceError& error) {
    std::fprintf(stderr, "nocturo: cannot read the movie: %s; showing black\n", error.what());
    return std::nullopt;
  }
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
  // Qt reads options of its own from the command line; the saver's are not for it.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QuitOnSignals(application);

  const auto movie = LoadMovie();
  auto stage = std::make_unique<QWidget>();
  screensaver::SaverHost host(std::move(stage));
  if (command.mode == screensaver::SaverMode::Embedded) {
    if (!host.Embed(command.window)) {
      std::fprintf(stderr, "nocturo: there is no window 0x%x to draw into\n", command.window);
      return 1;
    }
  } else {
    host.ShowFullScreen();
  }
  host.Ready();
  return QApplication::exec();
}
