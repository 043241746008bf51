#include "conversion_jobs.h"

namespace sonerra {

ConversionJobs& ConversionJobs::Instance() {
  static ConversionJobs jobs;
  return jobs;
}

ConversionJobs::~ConversionJobs() {
  std::list<Running> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  for (Running& job : jobs) job.thread.request_stop();
  // Each jthread joins as the list goes.
}

void ConversionJobs::Start(Job job) {
  std::list<Running> ended;  // joined when this returns, after the lock is released
  std::lock_guard lock(mutex_);
  // Ended jobs are collected here, so the list stays short.
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    const auto next = std::next(it);
    if (it->finished->load()) ended.splice(ended.end(), jobs_, it);
    it = next;
  }
  Running& running = jobs_.emplace_back();
  try {
    running.thread = std::jthread([job = std::move(job), finished = running.finished](std::stop_token stop) {
      try {
        job(stop);
      } catch (...) {
        // A job reports its own failures; nothing may escape a thread.
      }
      finished->store(true);
    });
  } catch (...) {
    jobs_.pop_back();
    throw;
  }
}

void ConversionJobs::WaitAll() {
  std::list<Running> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  for (Running& job : jobs) {
    if (job.thread.joinable()) job.thread.join();
  }
}

}  // namespace sonerra
