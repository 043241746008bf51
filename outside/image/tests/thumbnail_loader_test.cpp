// Thumbnails: their size and colours, the placeholder of a broken file, the workers and the
// cache bound.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "image/thumbnail_loader.h"
#include "image_test_support.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using imaging::Size;
using imaging::Thumbnail;
using imaging::ThumbnailLoader;
using testing_support::TempDir;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// A picture of one colour (0xRRGGBB), written as a baseline JPEG or a BMP by our own writers.
imaging::Picture Solid(int width, int height, unsigned rgb) {
  imaging::Picture picture(width, height);
  picture.Fill((rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);  // the fill takes 0x00BBGGRR
  return picture;
}
void WriteJpeg(const fs::path& path, const imaging::Picture& picture) {
  testing_support::WriteBytes(path, imaging::EncodeJpeg(picture, 90));
}
void WriteBmp(const fs::path& path, const imaging::Picture& picture) { testing_support::WriteBytes(path, picture.FileImage()); }

// The average colour of a thumbnail, as 0xRRGGBB.
unsigned Average(const Thumbnail& thumbnail) {
  unsigned long sums[3] = {0, 0, 0};
  for (std::size_t i = 0; i < thumbnail.rgb.size(); ++i) sums[i % 3] += thumbnail.rgb[i];
  const unsigned long pixels = thumbnail.rgb.size() / 3;
  return static_cast<unsigned>((sums[0] / pixels) << 16 | (sums[1] / pixels) << 8 | (sums[2] / pixels));
}

TEST(ThumbnailTest, FitsTheBoxWithTheProportionsAndKeepsTheColours) {
  TempDir dir;
  constexpr unsigned kColour = 0xd04010;
  WriteJpeg(dir / "wide.jpg", Solid(1600, 1200, kColour));
  WriteBmp(dir / "small.bmp", Solid(80, 50, kColour));
  ASSERT_TRUE(image_testing::Convert("-size 300x400 xc:#d04010 " + testing_support::ShellQuote((dir / "tall.png").string())));
  ASSERT_TRUE(image_testing::Convert("-size 2000x500 xc:#d04010 -interlace JPEG " +
                                     testing_support::ShellQuote((dir / "progressive.jpg").string())));
  struct Case {
    const char* name;
    Size expected;
  };
  for (const Case& c : {Case{"wide.jpg", {160, 120}}, Case{"tall.png", {90, 120}}, Case{"small.bmp", {80, 50}},
                        Case{"progressive.jpg", {160, 40}}}) {
    SCOPED_TRACE(c.name);
    const Thumbnail thumbnail = imaging::MakeThumbnail(U16(dir / c.name).c_str(), {160, 120});
    EXPECT_EQ(thumbnail.width, c.expected.width);
    EXPECT_EQ(thumbnail.height, c.expected.height);
    EXPECT_EQ(thumbnail.rgb.size(), static_cast<std::size_t>(c.expected.width * c.expected.height * 3));
    EXPECT_FALSE(thumbnail.placeholder);
    const unsigned colour = Average(thumbnail);
    EXPECT_NEAR(colour >> 16, kColour >> 16, 3);
    EXPECT_NEAR((colour >> 8) & 0xFF, (kColour >> 8) & 0xFF, 3);
    EXPECT_NEAR(colour & 0xFF, kColour & 0xFF, 3);
  }
  // Rows run from the top: a picture white above and black below.
  imaging::Picture halves = Solid(320, 240, 0xFFFFFF);
  for (int y = 120; y < 240; ++y) std::fill_n(halves.Row(y), 320 * 3, std::uint8_t{0});
  WriteBmp(dir / "halves.bmp", halves);
  const Thumbnail thumbnail = imaging::MakeThumbnail(U16(dir / "halves.bmp").c_str(), {160, 120});
  EXPECT_EQ(thumbnail.rgb[0], 255);
  EXPECT_EQ(thumbnail.rgb.back(), 0);
}

TEST(ThumbnailTest, BrokenFilesThrowNamingTheProblem) {
  TempDir dir;
  testing_support::WriteString(dir / "cut.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
  testing_support::WriteString(dir / "text.jpg", "not a picture");
  for (const char* name : {"cut.jpg", "text.jpg", "missing.jpg"}) {
    EXPECT_THROW(imaging::MakeThumbnail(U16(dir / name).c_str(), {160, 120}), imaging::ImageError) << name;
  }
}

// Collects what the loader's workers report.
struct Reports {
  std::mutex mutex;  // protects everything below
  std::condition_variable changed;
  std::multiset<std::u16string> ready;
  std::vector<std::string> log;

  ThumbnailLoader::Ready ReadyFunction() {
    return [this](const std::u16string& path, std::shared_ptr<const Thumbnail> thumbnail) {
      ASSERT_NE(thumbnail, nullptr);
      std::lock_guard lock(mutex);
      ready.insert(path);
      changed.notify_all();
    };
  }
  ThumbnailLoader::LogLine LogFunction() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex);
      log.push_back(line);
    };
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return ready.size() >= count; });
  }
};

class ThumbnailLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) {
      const fs::path path = dir / ("photo" + std::to_string(i) + ".jpg");
      WriteJpeg(path, Solid(1280 + 16 * i, 960, 0x204080u + 0x100000u * static_cast<unsigned>(i)));
      photos.push_back(U16(path));
    }
  }
  TempDir dir;
  std::vector<std::u16string> photos;
  Reports reports;
};

TEST_F(ThumbnailLoaderTest, WorkersMakeEachRequestedThumbnailOnce) {
  ThumbnailLoader loader({.workers = 3}, reports.ReadyFunction(), reports.LogFunction());
  for (int round = 0; round < 3; ++round) {
    for (const std::u16string& photo : photos) loader.Request(photo);
  }
  ASSERT_TRUE(reports.WaitFor(photos.size()));
  for (const std::u16string& photo : photos) {
    const auto thumbnail = loader.Find(photo);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->width, 160);
    loader.Request(photo);  // cached: nothing to do
  }
  loader.CancelPending();
  EXPECT_EQ(reports.ready.size(), photos.size());
  EXPECT_TRUE(reports.log.empty());
}

TEST_F(ThumbnailLoaderTest, BrokenPictureGetsAPlaceholderAndALogLine) {
  testing_support::WriteString(dir / "broken.jpg", "\xFF\xD8 this is no JPEG");
  ThumbnailLoader loader({}, reports.ReadyFunction(), reports.LogFunction());
  const std::u16string broken = U16(dir / "broken.jpg");
  loader.Request(broken);
  ASSERT_TRUE(reports.WaitFor(1));
  const auto thumbnail = loader.Find(broken);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_TRUE(thumbnail->placeholder);
  EXPECT_EQ(thumbnail->width, 160);
  EXPECT_EQ(thumbnail->height, 120);
  ASSERT_EQ(reports.log.size(), 1u);
  EXPECT_NE(reports.log[0].find("broken.jpg"), std::string::npos);
  // The placeholder is kept: asking again logs nothing more.
  loader.Request(broken);
  EXPECT_EQ(reports.log.size(), 1u);
}

TEST_F(ThumbnailLoaderTest, CacheStaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
  const std::size_t one = sizeof(Thumbnail) + 160 * 120 * 3;
  ThumbnailLoader loader({.cacheBytes = 3 * one + 100, .workers = 1}, reports.ReadyFunction(), nullptr);
  for (std::size_t i = 0; i < 3; ++i) {
    loader.Request(photos[i]);
    ASSERT_TRUE(reports.WaitFor(i + 1));
  }
  ASSERT_NE(loader.Find(photos[0]), nullptr);  // now the most recently used
  loader.Request(photos[3]);
  ASSERT_TRUE(reports.WaitFor(4));
  EXPECT_LE(loader.CacheBytes(), loader.CacheLimit());
  EXPECT_NE(loader.Find(photos[0]), nullptr);
  EXPECT_EQ(loader.Find(photos[1]), nullptr);
  EXPECT_NE(loader.Find(photos[3]), nullptr);
}

// Destroying the loader with requests waiting drops them: it waits for the thumbnail under way,
// makes none of the others and reports nothing afterwards.
TEST_F(ThumbnailLoaderTest, DestructionDropsWaitingRequests) {
  constexpr int kRounds = 5;
  std::mutex mutex;  // protects everything below
  std::condition_variable changed;
  int reported = 0;
  int late = 0;             // reports after the loader was gone
  bool underWay = false;    // this round's first report has begun
  bool destroying = false;  // this round's loader is being destroyed
  bool destroyed = false;
  const auto ready = [&](const std::u16string&, std::shared_ptr<const Thumbnail>) {
    std::unique_lock lock(mutex);
    ++reported;
    if (destroyed) ++late;
    underWay = true;
    changed.notify_all();
    // The one worker is held here until the destruction has begun, so the other requests are
    // still waiting then.
    changed.wait(lock, [&] { return destroying; });
  };
  for (int round = 0; round < kRounds; ++round) {
    {
      std::lock_guard lock(mutex);
      underWay = destroying = destroyed = false;
    }
    auto loader = std::make_unique<ThumbnailLoader>(ThumbnailLoader::Options{.workers = 1}, ready, nullptr);
    for (const std::u16string& photo : photos) loader->Request(photo);
    bool started = false;
    {
      std::unique_lock lock(mutex);
      started = changed.wait_for(lock, std::chrono::seconds(30), [&] { return underWay; });
      destroying = true;
      changed.notify_all();
    }
    loader.reset();
    std::lock_guard lock(mutex);
    destroyed = true;
    ASSERT_TRUE(started) << "round " << round;
  }
  std::lock_guard lock(mutex);
  // One thumbnail a round was under way (another may have begun before the stop reached the
  // worker), but the rounds did not make all they were asked for.
  EXPECT_GE(reported, kRounds);
  EXPECT_LT(reported, kRounds * static_cast<int>(photos.size()));
  EXPECT_EQ(late, 0);
}

}  // namespace
