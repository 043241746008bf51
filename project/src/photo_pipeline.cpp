/*
 * Converts photos on several threads while the results leave in photo order. Workers claim job
 * indexes from one counter, convert without holding the lock and park each outcome in the slot of
 * its index; Take empties the slots in rising order and thereby lets the workers claim more. The
 * mutex of the stop request guards this state, and one condition variable serves the waits on both
 * sides, so a finished outcome, a taken one and the shutdown wake all waiters.
 */
#include "photo_pipeline.h"

#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace projara {
namespace {

// Beyond this, more threads mostly add memory: each holds one decoded photo.
constexpr unsigned kMaxWorkers = 8;
constexpr std::size_t kAheadPerWorker = 2;

}  // namespace

unsigned PhotoPipeline::DefaultWorkers(std::size_t jobs) {
  // The cores this process may run on, not those of the machine: a process limited to one core
  // gains nothing from eight threads but their memory.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int usable = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
  // A failed query counts as 0 cores and falls back to hardware_concurrency, which may itself
  // return 0, hence the floor of 1.
  const unsigned cores = usable > 0 ? static_cast<unsigned>(usable) : std::max(1u, std::thread::hardware_concurrency());
  // Twelve jobs on 4 usable cores give 4 workers; no jobs still give 1, the lower bound of the
  // clamp.
  return static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::min(cores, kMaxWorkers)));
}

PhotoPipeline::PhotoPipeline(std::span<const PhotoJob> jobs, const PhotoSettings& settings, TemporaryFiles& files,
                             StopRequest& stop, unsigned workers, std::uint64_t budgetBytes)
    : jobs_(jobs),
      settings_(settings),
      files_(files),
      stop_(stop),
      budget_(budgetBytes, stop),
      ahead_(kAheadPerWorker * std::max(workers, 1u)),
      outcomes_(jobs.size()) {
  workers_.reserve(workers);
  for (unsigned i = 0; i < std::max(workers, 1u); ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // work with the threads there are
    }
  }
  if (workers_.empty()) throw std::runtime_error("no thread for the photo conversions");
}

PhotoPipeline::~PhotoPipeline() {
  {
    // Set under the lock: otherwise a worker that has just tested closing_ but is not yet asleep
    // could miss the notification, and the join below would hang.
    std::lock_guard lock(stop_.Mutex());
    closing_ = true;
  }
  stop_.Changed().notify_all();
  workers_.clear();  // joins
}

std::optional<PhotoOutcome> PhotoPipeline::Take(std::size_t index) {
  std::optional<PhotoOutcome> outcome;
  {
    std::unique_lock lock(stop_.Mutex());
    stop_.Changed().wait(lock, [&] { return outcomes_[index].has_value() || stop_.IsSet(); });
    // An outcome that is ready is handed out even after a stop.
    if (!outcomes_[index]) return std::nullopt;
    outcome = std::move(outcomes_[index]);
    outcomes_[index].reset();
    // With 4 workers ahead_ is 8, so taking job 0 lets job 8 start.
    consumed_ = index + 1;
  }
  stop_.Changed().notify_all();  // the workers may run further ahead
  return outcome;
}

void PhotoPipeline::Work() {
  // Buffers this worker reuses from photo to photo.
  imaging::StreamScratch scratch;
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(stop_.Mutex());
      stop_.Changed().wait(lock, [&] {
        return closing_ || stop_.IsSet() || next_ >= jobs_.size() || next_ < consumed_ + ahead_;
      });
      if (closing_ || stop_.IsSet() || next_ >= jobs_.size()) return;
      index = next_++;
    }
    std::optional<PhotoOutcome> outcome = Convert(jobs_[index], scratch);
    if (!outcome) return;  // stopped
    {
      std::lock_guard lock(stop_.Mutex());
      outcomes_[index] = std::move(*outcome);
    }
    stop_.Changed().notify_all();
  }
}

std::optional<PhotoOutcome> PhotoPipeline::Convert(const PhotoJob& job, imaging::StreamScratch& scratch) {
  PhotoOutcome outcome;
  try {
    outcome.output = CreatePhotoOutput(settings_.folder, job.source);
    files_.Add(outcome.output, TemporaryFiles::Kind::Picture);
  } catch (const std::exception& error) {
    outcome.error = error.what();
    return outcome;
  }
  PhotoResult result = ConvertPhoto(job, settings_, outcome.output, scratch, budget_, stop_);
  if (result.kind == PhotoResult::Kind::Stopped) return std::nullopt;
  if (result.kind == PhotoResult::Kind::Failed) outcome.error = std::move(result.reason);
  return outcome;
}

}  // namespace projara
