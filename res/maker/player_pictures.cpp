/*
 * Draws the button pictures of the final movie in memory and writes them as JPEG and BMP files. A
 * shape is a test that says whether a point is covered; Paint samples that test over the picture
 * and blends the ink in, and the polygon and ring painters only supply such tests. The button
 * functions lay these shapes over a filled background, so the order of calls decides what ends up
 * on top. WritePlayerPictures makes and writes one picture at a time and stops at the first failed
 * write, leaving the earlier files in place.
 */
#include "player_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image/picture.h"
#include "platform/files.h"

namespace res_maker {
namespace {

namespace fs = std::filesystem;

struct Point {
  double x;
  double y;
};
using Polygon = std::vector<Point>;

// Red sits in the lowest byte and blue in the third, so Rgb(54, 62, 82) is 0x523E36. Each part
// must be 0 to 255: nothing masks it, and a larger one would spill into the next channel.
constexpr imaging::Colour Rgb(int r, int g, int b) {
  return static_cast<imaging::Colour>(r | (g << 8) | (b << 16));
}

// True when the point lies inside the polygon (even-odd rule).
bool Inside(const Polygon& polygon, Point p) {
  bool inside = false;
  // j trails i by one and starts at the last point, which closes the outline without repeating its
  // first point. For an empty polygon the loop never runs and the answer is false.
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point a = polygon[i];
    const Point b = polygon[j];
    // Counts edges crossed by a ray going right from p. An edge with both ends on the same side of
    // the ray is skipped first, horizontal ones included, so the division never meets a zero
    // height. For Box(0.3, 0.3, 0.7, 0.7) and p at (0.5, 0.5) only the right edge flips the
    // result.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Paints ink wherever covered says, with 4 x 4 samples per pixel for smooth edges; coordinates
// are in pixels.
void Paint(imaging::Picture& picture, imaging::Colour ink, const std::function<bool(Point)>& covered) {
  // Pixels are stored blue first, while the colour value has red lowest, so the channels are
  // unpacked in reverse.
  const int ink_bgr[3] = {static_cast<int>((ink >> 16) & 0xFF), static_cast<int>((ink >> 8) & 0xFF),
                          static_cast<int>(ink & 0xFF)};
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both directions, so
        // hits runs from 0 to 16.
        for (int sx = 0; sx < 4; ++sx) hits += covered({x + (sx + 0.5) / 4, y + (sy + 0.5) / 4}) ? 1 : 0;
      }
      if (hits == 0) continue;
      std::uint8_t* pixel = row + 3 * x;
      // Moves each channel hits sixteenths of the way to the ink; 16 hits give the ink exactly. A
      // channel of 82 with ink 255 and 8 hits becomes 82 + 173 * 8 / 16 = 168.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(pixel[c] + (ink_bgr[c] - pixel[c]) * hits / 16);
    }
  }
}

// scale is the number of pixels per polygon unit: the side for unit-square glyphs, 1.0 for shapes
// given in pixels. A point in several polygons is simply covered, so the crossing bars of "close"
// do not cancel out where they meet.
void PaintPolygons(imaging::Picture& picture, imaging::Colour ink, const std::vector<Polygon>& polygons, double scale) {
  Paint(picture, ink, [&](Point p) {
    const Point unit{p.x / scale, p.y / scale};
    return std::any_of(polygons.begin(), polygons.end(), [&](const Polygon& polygon) { return Inside(polygon, unit); });
  });
}

void PaintRing(imaging::Picture& picture, imaging::Colour ink, Point centre, double outer, double inner) {
  Paint(picture, ink, [&](Point p) {
    const double d = std::hypot(p.x - centre.x, p.y - centre.y);
    return d <= outer && d >= inner;
  });
}

Polygon Box(double left, double top, double right, double bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// The glyphs of the bar's buttons in a unit square.
std::vector<Polygon> Glyph(const std::string& name) {
  // A name that matches no case falls through to the speaker, which is how AudioPlay and AudioStop
  // get theirs.
  if (name == "play") return {{{0.36, 0.25}, {0.76, 0.5}, {0.36, 0.75}}};
  if (name == "pause") return {Box(0.3, 0.27, 0.44, 0.73), Box(0.56, 0.27, 0.7, 0.73)};
  if (name == "stop") return {Box(0.3, 0.3, 0.7, 0.7)};
  if (name == "prior") return {Box(0.26, 0.28, 0.34, 0.72), {{0.74, 0.28}, {0.36, 0.5}, {0.74, 0.72}}};
  if (name == "next") return {Box(0.66, 0.28, 0.74, 0.72), {{0.26, 0.28}, {0.64, 0.5}, {0.26, 0.72}}};
  if (name == "guide") return {Box(0.22, 0.3, 0.78, 0.4), Box(0.22, 0.46, 0.78, 0.56), Box(0.22, 0.62, 0.78, 0.72)};
  if (name == "close") {
    return {{{0.2, 0.3}, {0.3, 0.2}, {0.8, 0.7}, {0.7, 0.8}}, {{0.7, 0.2}, {0.8, 0.3}, {0.3, 0.8}, {0.2, 0.7}}};
  }
  // The speaker of both music buttons.
  return {Box(0.22, 0.4, 0.34, 0.6), {{0.34, 0.4}, {0.52, 0.24}, {0.52, 0.76}, {0.34, 0.6}}};
}

imaging::Picture ButtonFace(const std::string& name, int side) {
  imaging::Picture picture(side, side);
  picture.Fill(Rgb(54, 62, 82));
  PaintPolygons(picture, Rgb(255, 255, 255), Glyph(name), side);
  if (name == "AudioPlay") {
    PaintRing(picture, Rgb(255, 255, 255), {0.5 * side, 0.5 * side}, 0.3 * side, 0.22 * side);
    // Wipes everything left of 0.56 back to the background so that only the ring's right part
    // stays, as a sound wave. This also wipes the speaker, which is why it is painted again
    // afterwards. With side 40 the cut is at x = 22.4.
    Paint(picture, Rgb(54, 62, 82), [&](Point p) { return p.x < 0.56 * side; });
    PaintPolygons(picture, Rgb(255, 255, 255), Glyph(name), side);
  } else if (name == "AudioStop") {
    PaintPolygons(picture, Rgb(240, 80, 70),
                  {{{0.56, 0.36}, {0.62, 0.3}, {0.84, 0.64}, {0.78, 0.7}}, {{0.78, 0.3}, {0.84, 0.36}, {0.62, 0.7}, {0.56, 0.64}}},
                  side);
  }
  return picture;
}

// The replay button: a rounded arrow around a triangle; over brighter, hit-test plain.
imaging::Picture ReplayPicture(imaging::Colour background, imaging::Colour ink, bool plain) {
  constexpr int kWidth = 96;
  constexpr int kHeight = 32;
  imaging::Picture picture(kWidth, kHeight);
  picture.Fill(background);
  if (plain) return picture;
  PaintRing(picture, ink, {22, 16}, 11, 8);
  // The arrow head lies across the top of the ring, whose band there runs from y = 5 to y = 8.
  PaintPolygons(picture, ink, {{{22, 0}, {30, 5}, {22, 10}}}, 1.0);
  PaintPolygons(picture, ink, {{{19, 11}, {27, 16}, {19, 21}}}, 1.0);
  // "again" as three bars growing to the right
  PaintPolygons(picture, ink, {Box(42, 18, 52, 22), Box(56, 14, 66, 22), Box(70, 10, 80, 22)}, 1.0);
  return picture;
}

// The web-link button: a globe and an arrow pointing out of the movie.
imaging::Picture WebLinkPicture(int width, int height, imaging::Colour background) {
  imaging::Picture picture(width, height);
  picture.Fill(background);
  // All measures but the arrow's length follow the height: at 16 the globe has radius 6.08 around
  // (9.6, 8).
  const double r = height * 0.38;
  PaintRing(picture, Rgb(255, 255, 255), {height * 0.6, height / 2.0}, r, r - 1.5);
  Paint(picture, Rgb(255, 255, 255), [&](Point p) { return std::abs(p.y - height / 2.0) < 0.6 && std::abs(p.x - height * 0.6) < r; });
  // The shaft takes up the width that is left. At 151 x 16 it runs from 22.4 to 131.8, and the
  // head's tip is at 143.
  const double left = height * 1.4;
  PaintPolygons(picture, Rgb(255, 255, 255),
                {Box(left, height * 0.44, width - height * 1.2, height * 0.56),
                 {{width - height * 1.2, height * 0.2}, {width - height * 0.5, height * 0.5}, {width - height * 1.2, height * 0.8}}},
                1.0);
  return picture;
}

bool WriteJpeg(const fs::path& file, const imaging::Picture& picture) {
  const std::vector<std::uint8_t> jpeg = imaging::EncodeJpeg(picture, 92);
  return platform::WriteFileAtomically(file, std::as_bytes(std::span(jpeg)));
}

bool WriteBmp(const fs::path& file, const imaging::Picture& picture) {
  return platform::WriteFileAtomically(file, std::as_bytes(picture.FileImage()));
}

}  // namespace

bool WritePlayerPictures(const fs::path& folder) {
  constexpr int kFaceSide = 40;
  // Each name both selects the glyph and becomes the file name, so changing one here changes both.
  for (const char* name : {"play", "pause", "stop", "prior", "next", "guide", "close", "AudioPlay", "AudioStop"}) {
    if (!WriteJpeg(folder / (std::string(name) + ".jpg"), ButtonFace(name, kFaceSide))) return false;
  }
  return WriteBmp(folder / "replay_n.bmp", ReplayPicture(Rgb(40, 90, 170), Rgb(255, 255, 255), false)) &&
         WriteBmp(folder / "replay_o.bmp", ReplayPicture(Rgb(70, 130, 220), Rgb(255, 255, 210), false)) &&
         WriteBmp(folder / "replay_h.bmp", ReplayPicture(Rgb(40, 90, 170), Rgb(40, 90, 170), true)) &&
         WriteBmp(folder / "WaterMark_s.bmp", WebLinkPicture(151, 16, Rgb(30, 110, 60))) &&
         WriteBmp(folder / "WaterMark_b.bmp", WebLinkPicture(180, 17, Rgb(40, 150, 80)));
}

}  // namespace res_maker
