#pragma once
// A private PulseAudio server for one test: a null sink (whose monitor a capture reads), a unix
// socket in the test's folder and no other modules. PULSE_SERVER is set to it while it lives, so
// the code under test plays into it; the server is stopped and PULSE_SERVER restored afterwards.

#include <filesystem>
#include <memory>
#include <string>

#include "child_process.h"

namespace testing_support {

class PulseServer {
 public:
  // Starts the server in folder and waits (with a deadline) until it answers. Ready() says
  // whether it came up; Why() says why not.
  explicit PulseServer(const std::filesystem::path& folder);
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;
  ~PulseServer();

  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }
  // The server address as PULSE_SERVER takes it.
  std::string Address() const { return "unix:" + socket_.string(); }
  // The source that carries what is played into the null sink.
  static constexpr const char* kMonitor = "tavrino_test.monitor";

  // Records the sink's monitor into a 16-bit WAV (mono at the given rate) until the returned
  // process is stopped with SIGINT (parec then completes the file).
  std::unique_ptr<ChildProcess> Capture(const std::filesystem::path& wav, int rate) const;

  // Plays a sine tone of the given frequency (mono, 44.1 kHz, a minute long) into the null sink at
  // low latency, so the sink's monitor (kMonitor) carries it in real time for recorders; waits
  // until it plays. Null when it could not be started. (module-sine-source and module-sine are no
  // help here: they make the sound in blocks of up to two seconds ahead of time.)
  std::unique_ptr<ChildProcess> PlaySineTone(int frequency) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path socket_;
  std::unique_ptr<ChildProcess> server_;
  std::string previous_;
  bool hadPrevious_ = false;
  bool ready_ = false;
  std::string why_;
};

}  // namespace testing_support
