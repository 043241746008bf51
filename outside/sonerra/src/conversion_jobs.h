#pragma once
// The background conversions of the library. Each runs on its own thread; the library keeps the
// threads, so none outlives it: at unload or process exit every job is asked to stop and waited
// for.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace sonerra {

class ConversionJobs {
 public:
  using Job = std::function<void(std::stop_token)>;

  // The library's one set of jobs.
  static ConversionJobs& Instance();

  ConversionJobs() = default;
  ConversionJobs(const ConversionJobs&) = delete;
  ConversionJobs& operator=(const ConversionJobs&) = delete;
  // Asks every job still running to stop and waits for each.
  ~ConversionJobs();

  // Runs job on a new thread; the job should return soon after its stop token is set. Throws
  // std::system_error when no thread can be started.
  void Start(Job job);
  // Waits for every job started so far to end.
  void WaitAll();

 private:
  struct Running {
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread;
  };

  std::mutex mutex_;  // protects jobs_
  std::list<Running> jobs_;
};

}  // namespace sonerra
