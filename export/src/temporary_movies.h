#pragma once
// TemporaryMovies: the movies a job builds for its later steps ("TVR_TmpImgF.swf" and the like).
// Each is kept whole in memory for the step that embeds it and, when a later step reads it from
// its file, written on a thread of its own meanwhile, so the job neither waits for the write nor
// reads the file back; a step that reads the files waits for them first.

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "swf/byte_buffer.h"

namespace swf {
class TFlashMovie;
}

namespace bildex {

class TemporaryMovies {
 public:
  TemporaryMovies() = default;
  TemporaryMovies(const TemporaryMovies&) = delete;
  TemporaryMovies& operator=(const TemporaryMovies&) = delete;
  ~TemporaryMovies();  // WaitQuietly

  // Keeps the built movie's bytes for Take and, with writeFile, writes the movie to file on another
  // thread; that thread frees the movie either way. Throws SwfError when the movie cannot be
  // turned into bytes.
  void Keep(const std::filesystem::path& file, std::unique_ptr<swf::TFlashMovie> movie, bool writeFile);
  // The bytes of the movie kept for file, once; nullopt for a file not kept (or already taken).
  std::optional<swf::ByteBuffer> Take(const std::filesystem::path& file);
  // Waits until every file is written; rethrows the first write's failure (once).
  void Wait();
  // Waits, dropping any failure.
  void WaitQuietly() noexcept;

 private:
  std::map<std::filesystem::path, swf::ByteBuffer> kept_;
  std::vector<std::pair<std::filesystem::path, std::thread>> writers_;
  std::mutex mutex_;             // guards failure_
  std::exception_ptr failure_;  // the first write that failed
};

}  // namespace bildex
