#include "sprite_test_files.h"

#include "builder_test_support.h"
#include "swf/flash_button.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/sound_tags.h"

namespace builder_test {

std::vector<std::uint8_t> MakeEmbeddedMovie() {
  swf::TFlashMovie movie(0, 0, 60, 40, 12, true);
  movie.GetBackgroundColor().SetRGB({0, 0, 0});
  swf::TFlashShape& yellow = movie.AddRectangle(5, 5, 25, 25);
  yellow.SetSolidColor(255, 255, 0, 255);
  swf::TFlashShape& magenta = movie.AddRectangle(30, 5, 50, 25);
  magenta.SetSolidColor(255, 0, 255, 255);
  swf::TFlashShape& cyan = movie.AddRectangle(0, 0, 10, 10);
  cyan.SetSolidColor(0, 255, 255, 255);
  swf::TFlashButton& button = movie.AddButton(false, true);
  button.AddRecord(cyan, 15, 1);
  swf::TFlashSprite& sprite = movie.AddSprite(&magenta);
  movie.GetObjectList().push_back(std::make_unique<swf::TSWFSoundStreamHead2>());
  movie.PlaceObject(&yellow, 1);
  movie.PlaceObject(&sprite, 2);
  movie.PlaceObject(&button, 3).SetTranslate(50, 30);
  movie.FrameLabel = "first";
  movie.GetFrameActions().Play();
  movie.ShowFrame();
  movie.RemoveObject(3);
  movie.ShowFrame();
  return SaveChecked(movie);
}

namespace {

void PutU24(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  PutU24(out, value & 0xFFFFFF);
}

// One tag: type, data size (24 bits), timestamp (24 + 8 bits), stream id 0, the data, then the
// size of the whole tag (32 bits).
void PutTag(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint32_t timestamp,
            const std::vector<std::uint8_t>& data) {
  out.push_back(type);
  PutU24(out, static_cast<std::uint32_t>(data.size()));
  PutU24(out, timestamp & 0xFFFFFF);
  out.push_back(static_cast<std::uint8_t>(timestamp >> 24));
  PutU24(out, 0);
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, static_cast<std::uint32_t>(11 + data.size()));
}

}  // namespace

std::vector<std::uint8_t> MakeFlv(int videoFrames, int audioTags) {
  // "FLV", version 1, flags (audio 4 | video 1), header size 9, previous tag size 0.
  std::vector<std::uint8_t> out{'F', 'L', 'V', 1, 0x05, 0, 0, 0, 9, 0, 0, 0, 0};
  for (int i = 0; i < std::max(videoFrames, audioTags); ++i) {
    if (i < videoFrames) {
      // Frame type 1 (key) or 2 (inter), codec 2; picture start code (17 bits), version 0,
      // temporal reference i, size code 4 (128 x 96), then one payload byte.
      const std::uint8_t flags = i == 0 ? 0x12 : 0x22;
      const auto tr = static_cast<std::uint8_t>(i);
      std::vector<std::uint8_t> data{flags, 0x00, 0x00, static_cast<std::uint8_t>(0x80 | (tr >> 6)),
                                     static_cast<std::uint8_t>((tr << 2) | 0x02), 0x00, static_cast<std::uint8_t>(i)};
      PutTag(out, 9, static_cast<std::uint32_t>(i * 83), data);
    }
    if (i < audioTags) {
      // MP3 (2), 44 kHz (3), 16 bits, mono: 0x2E; MPEG-1 layer III, 128 kbit/s, 44.1 kHz.
      std::vector<std::uint8_t> data{0x2E, 0xFF, 0xFB, 0x90, 0x00};
      data.insert(data.end(), 4 + i, static_cast<std::uint8_t>(i));
      PutTag(out, 8, static_cast<std::uint32_t>(i * 26), data);
    }
  }
  return out;
}

}  // namespace builder_test
