/*
 * Runs a PulseAudio server as a child process, points PULSE_SERVER at it and offers a recorder and
 * a tone player that connect to it. The constructor returns only once the server answers or the
 * attempt has failed, so callers check readiness before using the rest. Recorder and player are
 * separate processes owned by the caller, and the destructor ends the server before it puts the
 * environment back.
 */
#include "pulse_server.h"

#include <cstdlib>

#include "test_support.h"

namespace testing_support {

PulseServer::PulseServer(const std::filesystem::path& folder) : folder_(folder), socket_(folder / "pulse-native") {
  if (const char* previous = std::getenv("PULSE_SERVER")) {
    previous_ = previous;
    // Kept apart from the text so that a variable set to an empty string is restored as such, not
    // removed.
    hadPrevious_ = true;
  }
  if (!HasProgram("pulseaudio") || !HasProgram("pactl")) {
    why_ = "pulseaudio or pactl is missing";
    // Leaves before anything is started or the variable is changed, with ready_ still false.
    return;
  }
  std::filesystem::create_directories(folder_ / "runtime");
  std::filesystem::create_directories(folder_ / "home");
  ChildProcess::Options options;
  // The server's own state stays in the test's folder; it never looks for a user's session.
  options.environment = {{"HOME", (folder_ / "home").string()},
                         {"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
                         {"XDG_CONFIG_HOME", (folder_ / "home").string()},
                         {"PULSE_RUNTIME_PATH", (folder_ / "runtime").string()}};
  // The server logs to standard error, so this file holds the reason that is read into why_ if
  // startup fails.
  options.standardError = folder_ / "pulseaudio.log";
  // With -n the default startup script is not loaded, so the modules come from the -L options.
  // Staying in the foreground keeps the server under the process id that ChildProcess watches and
  // signals.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               "--disallow-exit", "--system=no", "--disable-shm=yes", "--log-target=stderr",
                               "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string(),
                               "-L", "module-null-sink sink_name=tavrino_test rate=44100 channels=1"},
      options);
  ::setenv("PULSE_SERVER", Address().c_str(), 1);
  ready_ = WaitFor(
      [&] {
        // Checking the process first avoids running pactl when the server has already exited. A
        // successful pactl call shows that the socket accepts clients, which a running process
        // alone does not.
        return server_->Running() &&
               RunCommand("pactl --server=" + ShellQuote(Address()) + " info >/dev/null 2>&1") == 0;
      },
      std::chrono::seconds(20));
  if (!ready_) why_ = "the server did not come up: " + ReadString(folder_ / "pulseaudio.log");
}

PulseServer::~PulseServer() {
  server_.reset();
  if (hadPrevious_) {
    ::setenv("PULSE_SERVER", previous_.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
}

std::unique_ptr<ChildProcess> PulseServer::Capture(const std::filesystem::path& wav, int rate) const {
  ChildProcess::Options options;
  options.environment = {{"PULSE_SERVER", Address()}};
  options.standardError = wav.string() + ".log";
  // Returns as soon as the process is started, without waiting for the recording to begin.
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{"parec", "--device=" + std::string(kMonitor), "--file-format=wav", "--format=s16le",
                               "--channels=1", "--rate=" + std::to_string(rate), "--latency-msec=20", wav.string()},
      options);
}

std::unique_ptr<ChildProcess> PulseServer::PlaySineTone(int frequency) const {
  // The frequency is part of the name, so tones of different pitch use separate files.
  const std::filesystem::path tone = folder_ / ("sine-" + std::to_string(frequency) + ".wav");
  // Runs to completion before the player starts, so paplay finds a finished file.
  if (RunCommand("sox -n -r 44100 -c 1 -b 16 " + ShellQuote(tone.string()) + " synth 60 sine " +
                 std::to_string(frequency) + " >/dev/null 2>&1") != 0) {
    return nullptr;
  }
  ChildProcess::Options options;
  options.environment = {{"PULSE_SERVER", Address()}};
  options.standardError = tone.string() + ".log";
  auto player = std::make_unique<ChildProcess>(
      std::vector<std::string>{"paplay", "--device=tavrino_test", "--latency-msec=10", tone.string()}, options);
  // Playing means the monitor hands out sound in real time: half a second of capture brings at
  // least a quarter second of it (the first connections can lag by a second).
  const std::string probe = "timeout -s INT 0.5 parec --server=" + ShellQuote(Address()) + " --device=" + kMonitor +
                            " --raw --format=s16le --channels=1 --rate=44100 --latency-msec=10 2>/dev/null | wc -c";
  const bool playing = WaitFor(
      [&] {
        std::string bytes;
        RunCommand(probe, &bytes);
        // One second is 44100 samples of two bytes, or 88200 bytes, so 44100 / 2 = 22050 bytes are
        // a quarter of a second. Empty output counts as 0 and leads to another try.
        return player->Running() && std::atol(bytes.c_str()) >= 44100 / 2;
      },
      std::chrono::seconds(20));
  // When the tone was not heard in time, the player is still owned here, and its destructor stops
  // the process on return.
  return playing ? std::move(player) : nullptr;
}

}  // namespace testing_support
