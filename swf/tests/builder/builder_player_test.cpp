// Movies of the builder played by a real Flash-compatible player (swf-render): a JPEG and a
// 24-bit BMP made by ImageMagick show their pixels where the movie puts them, a 32-bit BMP blends
// by its alpha (or is opaque without any), and the built-in figures and dashed outlines show up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "builder_test_support.h"
#include "media_test_files.h"
#include "swf/flash_movie.h"
#include "swf_checkers.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using testing_support::ShellQuote;

using builder_test::PlayerRun;
using builder_test::Probe;

// A white stage of 200 x 150 pixels.
std::unique_ptr<TFlashMovie> Stage() {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 200, 150, 12, true);
  movie->GetBackgroundColor().SetRGB({255, 255, 255});
  return movie;
}

// The picture at (50, 40): an 80 x 60 picture of four 40 x 30 quadrants, red, green / blue, yellow.
void PlacePicture(TFlashMovie& movie, const std::filesystem::path& file) {
  TFlashImage& image = movie.AddImage(file);
  TFlashShape& shape = movie.AddShapeImage(image);
  movie.PlaceObject(&shape, 1).SetTranslate(50, 40);
  movie.ShowFrame();
}

std::vector<Probe> QuadrantProbes() {
  return {{70, 55, "FF0000", "red quadrant"},      {110, 55, "00FF00", "green quadrant"},
          {70, 85, "0000FF", "blue quadrant"},     {110, 85, "FFFF00", "yellow quadrant"},
          {52, 42, "FF0000", "top-left corner"},   {127, 97, "FFFF00", "bottom-right corner"},
          {47, 37, "FFFFFF", "left of the picture"}, {133, 102, "FFFFFF", "below the picture"}};
}

TEST(BuilderPlayer, PicturesAndShapesShowWhereTheMoviePutsThem) {
  if (!testing_support::HasProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  testing_support::TempDir dir;
  const std::string quadrants =
      "-size 40x30 xc:red -size 40x30 xc:lime +append \\( -size 40x30 xc:blue -size 40x30 xc:yellow +append \\) -append";
  const auto jpeg = dir / "quadrants.jpg";
  const auto bmp = dir / "quadrants.bmp";
  ASSERT_EQ(testing_support::RunCommand("convert " + quadrants + " -quality 95 " + ShellQuote(jpeg.string())), 0);
  ASSERT_EQ(testing_support::RunCommand("convert " + quadrants + " -type TrueColor BMP3:" + ShellQuote(bmp.string())),
            0);

  PlayerRun run;

  auto jpegMovie = Stage();
  PlacePicture(*jpegMovie, jpeg);
  run.Add(dir.Path(), "jpeg.swf", *jpegMovie, QuadrantProbes());

  auto bmpMovie = Stage();
  PlacePicture(*bmpMovie, bmp);
  EXPECT_EQ(bmpMovie->GetImageList().GetItem(0)->LosslessFormat(), kLossless24Bit);
  run.Add(dir.Path(), "bmp.swf", *bmpMovie, QuadrantProbes());

  // Half-transparent orange over white, and a 32-bit picture whose alpha bytes are all 0.
  const std::string halfOrange = [] {
    std::string pixels;
    for (int i = 0; i < 20 * 20; ++i) pixels += "32 64 C8 80 ";
    return pixels;
  }();
  const std::string noAlpha = [] {
    std::string pixels;
    for (int i = 0; i < 20 * 20; ++i) pixels += "32 64 C8 00 ";
    return pixels;
  }();
  const auto halfFile = dir / "half.bmp";
  const auto opaqueFile = dir / "opaque.bmp";
  testing_support::WriteBytes(halfFile, media_test::BmpFile({.width = 20, .height = 20, .bitCount = 32,
                                                         .pixels = swf_test::Hex(halfOrange)}));
  testing_support::WriteBytes(opaqueFile, media_test::BmpFile({.width = 20, .height = 20, .bitCount = 32,
                                                           .pixels = swf_test::Hex(noAlpha)}));
  auto alphaMovie = Stage();
  TFlashImage& half = alphaMovie->AddImage(halfFile);
  TFlashImage& opaque = alphaMovie->AddImage(opaqueFile);
  alphaMovie->PlaceObject(&alphaMovie->AddShapeImage(half), 1).SetTranslate(20, 20);
  alphaMovie->PlaceObject(&alphaMovie->AddShapeImage(opaque), 2).SetTranslate(60, 20);
  alphaMovie->ShowFrame();
  run.Add(dir.Path(), "alpha.swf", *alphaMovie,
      {{30, 30, "E3B198", "orange at alpha 128 over white"}, {70, 30, "C86432", "orange without alpha bytes"}});

  // A filled circle, a filled rectangle with a dashed outline, and a dashed outline alone.
  auto shapes = Stage();
  TFlashShape& circle = shapes->AddCircle(150, 40, 25);
  circle.SetSolidColor(0, 0, 255, 255);
  TFlashShape& boxed = shapes->AddRectangle(20, 20, 100, 60);
  boxed.SetSolidColor(255, 0, 0, 255);
  boxed.AddLineStyle(4, {0, 0, 0, 255});
  boxed.GetLineStyle().Add(10);
  TFlashShape& dashed = shapes->AddRectangle(10, 100, 190, 140);
  dashed.AddLineStyle(4, {0, 0, 0, 255});
  dashed.GetLineStyle().Add(10);
  dashed.GetLineStyle().Add(10);
  std::uint16_t depth = 1;
  for (TFlashShape* shape : {&circle, &boxed, &dashed}) shapes->PlaceObject(shape, depth++);
  shapes->ShowFrame();
  run.Add(dir.Path(), "shapes.swf", *shapes,
      {{150, 40, "0000FF", "circle centre"},
       {170, 60, "FFFFFF", "inside the circle's box, outside the circle"},
       {60, 40, "FF0000", "fill of the dashed box"},
       {25, 20, "000000", "first dash of the box"},
       {35, 20, "FF0000", "gap of the box's outline over its fill"},
       {15, 100, "000000", "first dash"},
       {25, 100, "FFFFFF", "first gap"},
       {35, 100, "000000", "second dash"},
       {100, 120, "FFFFFF", "inside the outline"}});

  run.PlayAndExpect();
}

}  // namespace
}  // namespace swf
