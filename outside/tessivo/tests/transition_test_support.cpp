/*
 * Builds the movie and the record that the transition tests hand to an effect, and turns the
 * finished movie into bytes. MakeSlideShow comes first and leaves the movie just after frame 1;
 * Record then borrows raw pointers from that show, which must outlive the record. Bytes comes
 * last, once the frames are added.
 */
#include "transition_test_support.h"

#include "media_test_files.h"
#include "test_support.h"

namespace tessivo_test {
namespace {

// A BMP of one colour: 8 bits per pixel, one palette entry.
std::filesystem::path SolidBmp(const std::filesystem::path& file, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // BMP rows are padded to a multiple of four bytes: a width of 240 stays 240, while 241 would
  // need 244.
  const std::size_t stride = (static_cast<std::size_t>(kImageWidth) + 3) / 4 * 4;
  // Palette entries are stored blue first, and every pixel is index 0.
  const media_test::Bytes bytes = media_test::BmpFile({.width = kImageWidth,
                                                       .height = kImageHeight,
                                                       .bitCount = 8,
                                                       .palette = {{b, g, r, 0}},
                                                       .pixels = media_test::Bytes(stride * kImageHeight, 0)});
  testing_support::WriteBytes(file, bytes);
  return file;
}

}  // namespace

SlideShow MakeSlideShow(const std::filesystem::path& folder, const std::vector<std::string>& pendingTargets) {
  SlideShow show;
  show.movie = std::make_unique<swf::TFlashMovie>(0, 0, kAreaWidth, kAreaHeight, 15, true);
  show.movie->GetBackgroundColor().SetRGB({255, 255, 255});
  show.movie->SetVersion(6);
  show.redImage = &show.movie->AddImage(SolidBmp(folder / "red.bmp", 255, 0, 0));
  show.red = &show.movie->AddShapeImage(*show.redImage);
  show.blueImage = &show.movie->AddImage(SolidBmp(folder / "blue.bmp", 0, 0, 255));
  show.blue = &show.movie->AddShapeImage(*show.blueImage);
  show.movie->PlaceObject(show.red, kOutgoingDepth).SetScale(1 / 1.2f, 1 / 1.2f);
  show.movie->ShowFrame(1);
  // This follows ShowFrame, so the script belongs to the next frame; without targets none is
  // requested.
  if (!pendingTargets.empty()) {
    swf::TFlashActionScript& script = show.movie->GetFrameActions();
    for (const std::string& target : pendingTargets) script.SetTarget(target);
  }
  return show;
}

tagSwitchEffect Record(SlideShow& show, std::int32_t frames, bool still) {
  tagSwitchEffect record{};
  record.Movie = show.movie.get();
  record.IncomingVisual = show.blue;
  record.OutgoingVisual = show.red;
  record.OutgoingScale = static_cast<float>(kAreaWidth) / kImageWidth;
  record.OutgoingImage = show.redImage;
  record.IncomingImage = show.blueImage;
  record.AreaWidth = kAreaWidth;
  record.AreaHeight = kAreaHeight;
  record.ImageWidth = kImageWidth;
  record.ImageHeight = kImageHeight;
  record.Depth = kDepth;
  record.FrameCount = frames;
  // 200 / 240 is about 0.833. CheckSwitchEffect tests this scale only for a still photo.
  record.Scale = static_cast<float>(kAreaWidth) / static_cast<float>(kImageWidth);
  record.IncomingStill = still ? 1 : 0;
  return record;
}

std::vector<std::uint8_t> Bytes(swf::TFlashMovie& movie) {
  movie.BuildBody();
  return movie.SaveToBytes();
}

}  // namespace tessivo_test
