/*
 * Makes small RGB copies of pictures on background threads and keeps them in a cache with a byte
 * limit. Request queues a key, a worker in Work makes its thumbnail without holding the mutex,
 * stores it and then calls the ready callback; Find only looks in the cache. One mutex guards the
 * queue, the waiting keys, the cache, its recency list and the byte count, which have to change
 * together.
 */
#include "image/thumbnail_loader.h"

#include <algorithm>

#include "picture_file.h"
#include "platform/text.h"

namespace imaging {
namespace {

constexpr unsigned kMostWorkers = 8;

// A count asked for is taken uncapped. Otherwise one core is left free: 4 cores give 3 workers, 16
// give 8, and an unknown count (0) gives 1.
unsigned WorkerCount(unsigned asked) {
  if (asked > 0) return asked;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostWorkers);
}

// Swaps B, G, R to R, G, B. The output has no padding between rows, so out simply runs on while
// each source row is looked up anew.
Thumbnail FromPicture(const Picture& picture, bool placeholder = false) {
  Thumbnail thumbnail;
  thumbnail.width = picture.Width();
  thumbnail.height = picture.Height();
  thumbnail.placeholder = placeholder;
  thumbnail.rgb.resize(static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height()) * 3);
  std::uint8_t* out = thumbnail.rgb.data();
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x, out += 3) {
      out[0] = row[3 * x + 2];
      out[1] = row[3 * x + 1];
      out[2] = row[3 * x];
    }
  }
  return thumbnail;
}

}  // namespace

Thumbnail MakeThumbnail(const char16_t* path, Size box, Colour background) {
  const DecodeLimits limits;
  const std::vector<std::byte> bytes = detail::ReadPictureFile(path, limits);
  Picture picture = Flatten(DecodePicture(detail::AsUnsigned(bytes), limits, box), background);
  Size size = FitInside(picture.Dimensions(), box);
  // A fit that would not make both sides smaller is dropped, and the picture keeps its own size.
  if (size.width >= picture.Width() || size.height >= picture.Height()) size = picture.Dimensions();
  if (size == picture.Dimensions()) return FromPicture(picture);
  return FromPicture(Resample(picture, size, limits));
}

Thumbnail MakeThumbnail(const Picture& picture, Size box) {
  if (picture.Empty()) throw ImageError("the picture is empty");
  const Size size = FitInside(picture.Dimensions(), box);
  if (size.width >= picture.Width() || size.height >= picture.Height()) return FromPicture(picture);
  return FromPicture(Resample(picture, size, DecodeLimits{}));
}

Thumbnail PlaceholderThumbnail(Size box) {
  const int width = std::max(box.width, 1);
  const int height = std::max(box.height, 1);
  Thumbnail thumbnail;
  thumbnail.width = width;
  thumbnail.height = height;
  thumbnail.placeholder = true;
  thumbnail.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0xC8);
  // A darker cross from corner to corner.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Zero where x / width equals y / height, multiplied out to stay in integers. In a 100 x 100
      // box this is 100 * (x - y) against a thickness of 100, so pixels with |x - y| up to 1 are
      // drawn.
      const long diagonal = static_cast<long>(x) * height - static_cast<long>(y) * width;
      const long anti = static_cast<long>(width - 1 - x) * height - static_cast<long>(y) * width;
      const long thickness = std::max(width, height);
      if (std::labs(diagonal) <= thickness || std::labs(anti) <= thickness) {
        std::fill_n(thumbnail.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 3, 3, std::uint8_t{0x80});
      }
    }
  }
  return thumbnail;
}

ThumbnailLoader::ThumbnailLoader(Options options, Ready ready, LogLine log)
    : options_(options), ready_(std::move(ready)), log_(std::move(log)) {
  const unsigned count = WorkerCount(options_.workers);
  for (unsigned i = 0; i < count; ++i) {
    workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
  }
}

// All workers are asked to stop before the first join, so they wind down together. A thumbnail in
// the making is still finished and reported, so the callback must stay usable until this returns.
ThumbnailLoader::~ThumbnailLoader() {
  for (std::jthread& worker : workers_) worker.request_stop();
  wake_.notify_all();
  workers_.clear();  // joins
}

std::shared_ptr<const Thumbnail> ThumbnailLoader::Find(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  const auto found = cache_.find(path);
  if (found == cache_.end()) return nullptr;
  // splice moves the node without invalidating the iterator kept in the cache entry.
  recency_.splice(recency_.begin(), recency_, found->second.place);
  return found->second.thumbnail;
}

void ThumbnailLoader::Request(const std::u16string& path) { Request(path, Maker()); }

void ThumbnailLoader::Request(const std::u16string& key, Maker make) {
  {
    std::lock_guard lock(mutex_);
    // The insert both tests and marks the key. A key cached, queued or being made is dropped here,
    // and its maker with it.
    if (cache_.contains(key) || !waiting_.insert(key).second) return;
    queue_.push_back({key, std::move(make)});
  }
  wake_.notify_one();
}

void ThumbnailLoader::CancelPending() {
  std::lock_guard lock(mutex_);
  // Keys left in waiting_ would block every later request for them. Thumbnails already being made
  // are not cancelled.
  for (const Order& order : queue_) waiting_.erase(order.key);
  queue_.clear();
}

std::size_t ThumbnailLoader::CacheBytes() const {
  std::lock_guard lock(mutex_);
  return cacheBytes_;
}

// The caller holds the mutex, and path must not be cached yet, or recency_ would get a second node
// for it. With a limit of 100 bytes, 90 in use and 30 to add, the oldest entries go until at most
// 70 remain.
void ThumbnailLoader::Store(const std::u16string& path, std::shared_ptr<const Thumbnail> thumbnail) {
  const std::size_t bytes = thumbnail->Bytes();
  if (bytes > options_.cacheBytes) return;  // it could never stay
  while (cacheBytes_ + bytes > options_.cacheBytes && !recency_.empty()) {
    const auto oldest = cache_.find(recency_.back());
    cacheBytes_ -= oldest->second.thumbnail->Bytes();
    cache_.erase(oldest);
    recency_.pop_back();
  }
  recency_.push_front(path);
  cache_.emplace(path, Entry{std::move(thumbnail), recency_.begin()});
  cacheBytes_ += bytes;
}

void ThumbnailLoader::Work(std::stop_token stop) {
  while (true) {
    Order order;
    {
      std::unique_lock lock(mutex_);
      // A stop ends the work even with requests waiting (the wait answers true for them).
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) return;
      order = std::move(queue_.front());
      queue_.pop_front();
    }
    const std::u16string& path = order.key;
    std::shared_ptr<const Thumbnail> made;
    try {
      made = std::make_shared<const Thumbnail>(order.make ? MakeThumbnail(order.make(), options_.box)
                                                          : MakeThumbnail(path.c_str(), options_.box, options_.background));
    } catch (const std::exception& error) {
      if (log_) log_("No thumbnail of " + platform::ToUtf8(path) + ": " + error.what());
      // The placeholder is cached like a real thumbnail, so a failing picture is not tried again
      // until it is evicted.
      made = std::make_shared<const Thumbnail>(PlaceholderThumbnail(options_.box));
    }
    {
      std::lock_guard lock(mutex_);
      // Done under the same lock as Store, so no Request can find the key in neither place and
      // queue it twice.
      waiting_.erase(path);
      Store(path, made);
    }
    // Called without the mutex, so the callback may call Find or Request. It also gets thumbnails
    // too big for the cache.
    if (ready_) ready_(path, std::move(made));
  }
}

}  // namespace imaging
