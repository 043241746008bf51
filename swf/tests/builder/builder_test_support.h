#pragma once
// Helpers of the movie builder's tests: shape records as short texts, built movies read back as
// tags (every movie a test builds is also checked by the parser we did not write), zlib data
// inflated, and JPEG files made with libjpeg.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "swf/flash_movie.h"
#include "swf/shape_tags.h"
#include "swf/swf_stream.h"
#include "test_support.h"

namespace builder_test {

using Bytes = std::vector<std::uint8_t>;

// "S" style change (with " move X Y", " f0 N", " f1 N", " line N" for what it sets), "L dx dy",
// "C cx cy ax ay", "E".
std::string RecordText(const swf::TSWFShapeRecord& record);
std::vector<std::string> RecordTexts(const swf::TSWFShapeRecords& records);

// Builds the body, saves the movie to bytes and checks them with the parser we did not write.
Bytes SaveChecked(swf::TFlashMovie& movie);
// A saved movie read back with tag objects (actions not parsed unless asked).
std::unique_ptr<swf::TSWFStreamReader> ReadBack(const Bytes& movie, bool parseActions = false);
// The top-level tag codes of a movie read back.
std::vector<std::uint16_t> TagCodes(const swf::TSWFStreamReader& reader);
// The first tag object of a class, or a test failure (null).
template <class T>
T* FindTag(const swf::TSWFStreamReader& reader, std::size_t skip = 0) {
  for (const auto& entry : reader.TagList) {
    if (auto* tag = dynamic_cast<T*>(entry.TagObject.get())) {
      if (skip-- == 0) return tag;
    }
  }
  return nullptr;
}

// zlib data inflated (a test failure and empty bytes when it is not zlib data).
Bytes Inflate(std::span<const std::uint8_t> compressed);

// A JPEG of width x height whose pixel (x, y) has colour(x, y) (red, green, blue), at quality 95,
// baseline or progressive.
using ColorAt = std::function<std::array<std::uint8_t, 3>(int x, int y)>;
Bytes MakeJpeg(int width, int height, const ColorAt& color, bool progressive);

// --- Movies played by the real player (swf-render).

// Colours a player shows may differ this much per channel (JPEG coding, alpha rounding).
inline constexpr int kColorTolerance = 12;
// A pixel a played movie must show: stage position, "RRGGBB", what it is.
struct Probe {
  int x, y;
  std::string color;
  std::string what;
};
// Movies played in one run of the player (each render costs seconds; they play side by side).
class PlayerRun {
 public:
  // Saves the movie (checked by the parser) as dir/name and queues it with its probes.
  void Add(const std::filesystem::path& dir, const std::string& name, swf::TFlashMovie& movie,
           std::vector<Probe> probes);
  // Plays every queued movie and expects each probe's colour; skips the test without swf-render.
  void PlayAndExpect();

 private:
  struct Movie {
    std::filesystem::path file;
    std::vector<Probe> probes;
  };
  std::vector<Movie> movies_;
};

}  // namespace builder_test
