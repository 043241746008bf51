#pragma once
// Photo conversions on a small pool of worker threads, handed to the export thread in the
// order of the photos: the workers start photos in order, at most a few ahead of the one the
// export thread waits for, so that callbacks and log lines stay in order on the export thread
// while the cores the process may use convert. The conversions share one memory budget.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "memory_budget.h"
#include "photo_conversion.h"
#include "stop_request.h"
#include "temporary_files.h"

namespace projara {

struct PhotoOutcome {
  std::filesystem::path output;  // the JPEG made; empty when none could be created
  std::string error;             // empty when the photo was converted
  bool Converted() const noexcept { return error.empty(); }
};

class PhotoPipeline {
 public:
  // The worker count for jobs photos: the cores this process may run on (its CPU affinity), at
  // most 8, at most one per photo.
  static unsigned DefaultWorkers(std::size_t jobs);

  // Starts converting on up to workers threads (fewer when the system gives fewer; throws
  // std::runtime_error when it gives none). jobs, settings, files and stop must outlive the
  // pipeline. Every JPEG created goes on files at once, converted or not. A stop request ends
  // the work. The conversions together hold at most budgetBytes of photo memory.
  PhotoPipeline(std::span<const PhotoJob> jobs, const PhotoSettings& settings, TemporaryFiles& files, StopRequest& stop,
                unsigned workers, std::uint64_t budgetBytes = MemoryBudget::kPictureStageBytes);
  // Starts no further photo and waits for the ones being converted.
  ~PhotoPipeline();
  PhotoPipeline(const PhotoPipeline&) = delete;
  PhotoPipeline& operator=(const PhotoPipeline&) = delete;

  // The outcome of job index, waited for; indexes must rise from call to call. Nullopt when a
  // stop was requested before it was ready.
  std::optional<PhotoOutcome> Take(std::size_t index);

 private:
  void Work();
  // Nullopt when stopped.
  std::optional<PhotoOutcome> Convert(const PhotoJob& job, imaging::StreamScratch& scratch);

  const std::span<const PhotoJob> jobs_;
  const PhotoSettings& settings_;
  TemporaryFiles& files_;
  StopRequest& stop_;
  MemoryBudget budget_;
  const std::size_t ahead_;  // how many photos the workers may run in front of the one taken
  // The queue, protected by stop_.Mutex() (so that a stop wakes every wait):
  std::size_t next_ = 0;      // the next job a worker starts
  std::size_t consumed_ = 0;  // every job below was taken
  bool closing_ = false;
  std::vector<std::optional<PhotoOutcome>> outcomes_;
  std::vector<std::jthread> workers_;  // last, so the threads start after the state above
};

}  // namespace projara
