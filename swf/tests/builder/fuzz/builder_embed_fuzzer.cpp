// Fuzz entry: outside files the builder embeds. The first byte chooses: bit 3 set, the rest is an
// FLV file placed as a video for three frames (its picture header is read by the builder);
// otherwise the rest is a SWF file embedded into a movie in mode (bits 0-1), with renumbering
// (bit 2). Whatever the bytes, the result is a clear error or a movie whose body has one End tag,
// at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "swf/control_tags.h"
#include "swf/flash_external_movie.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_video.h"
#include "swf/media_error.h"
#include "swf/media_input.h"
#include "swf/swf_error.h"

namespace {

void CheckOneEndAtTheEnd(swf::TFlashMovie& movie) {
  swf::TSWFStreamReader reader;
  reader.Body.Write(movie.Body.Data(), movie.Body.Size());
  reader.ReadTags(false, false);
  for (std::size_t i = 0; i < reader.TagList.size(); ++i) {
    if (reader.TagList[i].TagCode == swf::kTagEnd && i + 1 != reader.TagList.size()) std::abort();
  }
  if (reader.TagList.empty() || reader.TagList.back().TagCode != swf::kTagEnd) std::abort();
}

void EmbedMovie(std::span<const std::uint8_t> file, swf::TExternalMovieMode mode, bool renumber) {
  swf::TFlashMovie movie(0, 0, 100, 100, 12, true);
  movie.AddRectangle(0, 0, 10, 10);
  try {
    auto external = std::make_unique<swf::TFlashExternalMovie>(&movie, file);
    swf::TFlashExternalMovie& added = movie.LoadExternalMovie(std::move(external), mode, renumber);
    if (added.Sprite()) movie.PlaceObject(added.Sprite(), 1);
    movie.ShowFrame();
    movie.BuildBody();
  } catch (const swf::SwfError&) {
    return;
  }
  CheckOneEndAtTheEnd(movie);
}

void PlaceVideo(std::span<const std::uint8_t> file) {
  swf::TFlashMovie movie(0, 0, 100, 100, 12, true);
  try {
    swf::TFlashVideo& video = movie.AddVideo({});
    video.LoadFromStream(std::make_unique<swf::MediaMemoryInput>(file));
    movie.PlaceVideo(video, 1);
    movie.ShowFrame(3);
    movie.BuildBody();
  } catch (const swf::SwfError&) {
    return;
  } catch (const swf::MediaError&) {
    return;
  }
  CheckOneEndAtTheEnd(movie);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  if (data[0] & 8) {
    PlaceVideo(file);
  } else {
    EmbedMovie(file, static_cast<swf::TExternalMovieMode>(data[0] & 3), (data[0] & 4) != 0);
  }
  return 0;
}
