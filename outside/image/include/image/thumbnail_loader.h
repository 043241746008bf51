#pragma once
// Thumbnails of picture files for the lists of the user interface (the storyline, the photo
// viewer), made on worker threads so the window's thread never waits for a decoder, and kept in
// a cache bounded in bytes.
//
// A JPEG is decoded at the smallest of libjpeg's scales that still covers the thumbnail, which
// makes a thumbnail of a camera photo several times cheaper than decoding it whole. A file that
// cannot be read gets a placeholder thumbnail and one line in the log.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "image/picture.h"

namespace imaging {

// A small picture: 8-bit R, G, B samples, rows from the top without padding (a GUI toolkit's
// RGB888 image can use the bytes as they are).
struct Thumbnail {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // The picture could not be read; this is the stand-in.
  bool placeholder = false;

  // What the thumbnail costs in the cache.
  std::size_t Bytes() const noexcept { return sizeof(Thumbnail) + rgb.size(); }
};

// The thumbnail of a picture file fitted into box with its proportions (never enlarged),
// transparent parts laid over background. Throws ImageError when the file cannot be read or
// decoded.
Thumbnail MakeThumbnail(const char16_t* path, Size box, Colour background = kWhite);

// The thumbnail of a picture in memory fitted into box with its proportions (never enlarged).
// Throws ImageError for an empty picture.
Thumbnail MakeThumbnail(const Picture& picture, Size box);

// The stand-in for a picture that cannot be read: a grey box with a cross, of the box's size.
Thumbnail PlaceholderThumbnail(Size box);

class ThumbnailLoader {
 public:
  struct Options {
    Size box{160, 120};
    std::size_t cacheBytes = 32u << 20;  // bound of the cache, in Thumbnail::Bytes()
    unsigned workers = 0;                // 0: one per core but one, at most 8
    Colour background = kWhite;
  };
  // Told, on a worker thread, that the thumbnail of path is ready (it is also in the cache while
  // the cache has room for it).
  using Ready = std::function<void(const std::u16string& path, std::shared_ptr<const Thumbnail> thumbnail)>;
  // Receives a line for the log, on a worker thread.
  using LogLine = std::function<void(const std::string& line)>;

  // Starts the workers. ready and log may be empty.
  ThumbnailLoader(Options options, Ready ready, LogLine log);
  // Drops the requests not started and waits for the workers to finish the ones under way.
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // The cached thumbnail of path, or null; never waits for a worker. A hit becomes the most
  // recently used entry.
  std::shared_ptr<const Thumbnail> Find(const std::u16string& path);
  // Queues path for a worker unless it is cached, queued or being made; never waits.
  void Request(const std::u16string& path);
  // Makes the picture of a thumbnail on a worker (it may throw; a placeholder then stands in).
  using Maker = std::function<Picture()>;
  // Queues a thumbnail that make draws, cached under key (which names what make draws), unless it
  // is cached, queued or being made; never waits.
  void Request(const std::u16string& key, Maker make);
  // Drops every request not yet started.
  void CancelPending();

  std::size_t CacheBytes() const;
  std::size_t CacheLimit() const { return options_.cacheBytes; }
  Size Box() const { return options_.box; }

 private:
  void Work(std::stop_token stop);
  // Enters a thumbnail into the cache, evicting the least recently used ones to stay within the
  // bound. Called with mutex_ held.
  void Store(const std::u16string& path, std::shared_ptr<const Thumbnail> thumbnail);

  const Options options_;
  const Ready ready_;
  const LogLine log_;

  mutable std::mutex mutex_;  // protects every member below
  std::condition_variable_any wake_;
  struct Order {
    std::u16string key;
    Maker make;  // empty: key is a picture file
  };
  std::deque<Order> queue_;
  std::unordered_set<std::u16string> waiting_;  // queued or being made
  std::list<std::u16string> recency_;           // cached paths, most recently used first
  struct Entry {
    std::shared_ptr<const Thumbnail> thumbnail;
    std::list<std::u16string>::iterator place;
  };
  std::unordered_map<std::u16string, Entry> cache_;
  std::size_t cacheBytes_ = 0;

  // Declared last: the workers start when everything they use exists, and stop first.
  std::vector<std::jthread> workers_;
};

}  // namespace imaging
