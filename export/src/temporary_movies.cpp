#include "temporary_movies.h"

#include <utility>

#include "swf/flash_movie.h"

namespace bildex {

TemporaryMovies::~TemporaryMovies() { WaitQuietly(); }

void TemporaryMovies::Keep(const std::filesystem::path& file, std::unique_ptr<swf::TFlashMovie> movie, bool writeFile) {
  // Unless the file is written from it, the movie's body becomes the kept bytes without a copy.
  kept_.insert_or_assign(file, writeFile ? movie->SaveToBuffer() : movie->TakeFileBytes());
  // A movie made again for the same file is written after the one before it.
  for (auto& [written, writer] : writers_) {
    if (written == file && writer.joinable()) writer.join();
  }
  writers_.emplace_back(file, [this, file, writeFile, movie = std::move(movie)]() mutable noexcept {
    try {
      if (writeFile) movie->SaveToFile(file);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    // The movie's objects are freed here too, off the job's way.
    movie.reset();
  });
}

std::optional<swf::ByteBuffer> TemporaryMovies::Take(const std::filesystem::path& file) {
  const auto kept = kept_.find(file);
  if (kept == kept_.end()) return std::nullopt;
  swf::ByteBuffer bytes = std::move(kept->second);
  kept_.erase(kept);
  return bytes;
}

void TemporaryMovies::Wait() {
  WaitQuietly();
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TemporaryMovies::WaitQuietly() noexcept {
  for (auto& [file, writer] : writers_) {
    if (writer.joinable()) writer.join();
  }
  writers_.clear();
}

}  // namespace bildex
