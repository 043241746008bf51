/*
 * Draws a large digit on a plain ground and saves two such pictures as JPEG files. The digit is a
 * set of polylines in a unit box, scaled to the picture; each pixel's distance to the nearest
 * segment decides how much ink it gets. The writer draws, encodes and writes one picture after the
 * other and stops at the first write that fails.
 */
#include "transition_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/files.h"

namespace res_maker {
namespace {

struct Point {
  double x;
  double y;
};

using Stroke = std::vector<Point>;  // a polyline

// The strokes of a digit in a unit box, y downwards.
std::vector<Stroke> DigitStrokes(char digit) {
  // Only '1' is tested for; any other character gets the strokes of the 2.
  if (digit == '1') {
    return {{{0.36, 0.26}, {0.56, 0.10}, {0.56, 0.90}}, {{0.36, 0.90}, {0.76, 0.90}}};
  }
  // '2': an arc over the top, a diagonal down to the left and the base line.
  Stroke top;
  constexpr double kCentreX = 0.5;
  constexpr double kCentreY = 0.32;
  constexpr double kRadius = 0.22;
  for (int i = 0; i <= 32; ++i) {
    // Runs from 1.15 pi, left and a little below the centre, over the top to -0.30 pi at the lower
    // right. The sine is subtracted below because y grows downwards.
    const double angle = std::numbers::pi * (1.15 - 1.45 * i / 32.0);
    top.push_back({kCentreX + kRadius * std::cos(angle), kCentreY - kRadius * std::sin(angle)});
  }
  top.push_back({0.26, 0.90});
  top.push_back({0.76, 0.90});
  return {top};
}

double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // t is the nearest place along the segment, held between its ends, which gives strokes round
  // ends and joints. A segment of no length counts as its point a, avoiding a division by zero.
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// coverage must lie between 0 and 1, which keeps the result between the old byte and the ink's.
// Pixel bytes run blue, green, red.
void Blend(std::uint8_t* pixel, imaging::Colour colour, double coverage) {
  const std::uint8_t bgr[3] = {static_cast<std::uint8_t>((colour >> 16) & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                               static_cast<std::uint8_t>(colour & 0xFF)};
  for (int c = 0; c < 3; ++c) {
    pixel[c] = static_cast<std::uint8_t>(std::lround(pixel[c] + (bgr[c] - pixel[c]) * coverage));
  }
}

}  // namespace

imaging::Picture DrawDigitPicture(char digit, imaging::Size size, imaging::Colour background, imaging::Colour ink) {
  imaging::Picture picture(size.width, size.height);
  picture.Fill(background);
  // The digit fills 80 % of the height, centred; strokes are a tenth of the digit's height wide.
  const double side = 0.8 * size.height;
  // At 640 x 480 side is 384, so left is 128, top is 48 and halfWidth is 19.2.
  const double left = (size.width - side) / 2;
  const double top = (size.height - side) / 2;
  const double halfWidth = 0.05 * side;
  std::vector<Stroke> strokes = DigitStrokes(digit);
  for (Stroke& stroke : strokes) {
    for (Point& point : stroke) point = {left + point.x * side, top + point.y * side};
  }
  for (int y = 0; y < size.height; ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < size.width; ++x) {
      const Point centre{x + 0.5, y + 0.5};
      // Starts just out of reach: if no segment is nearer, coverage comes out as 0 and the pixel
      // keeps the background.
      double nearest = halfWidth + 1.0;
      for (const Stroke& stroke : strokes) {
        for (std::size_t i = 1; i < stroke.size(); ++i) nearest = std::min(nearest, DistanceToSegment(centre, stroke[i - 1], stroke[i]));
      }
      // One pixel of smooth edge.
      const double coverage = std::clamp(halfWidth - nearest + 0.5, 0.0, 1.0);
      if (coverage > 0) Blend(row + 3 * x, ink, coverage);
    }
  }
  return picture;
}

bool WriteTransitionPictures(const std::filesystem::path& folder) {
  constexpr imaging::Size kSize{640, 480};
  const struct {
    const char* name;
    char digit;
    // The colours have blue in the high byte and red in the low one: 0x002060E0 is red 224, green
    // 96, blue 32.
    imaging::Colour background;
    imaging::Colour ink;
  } pictures[] = {{"TransPrev.jpg", '1', 0x00885A2E, 0x0080F0FF}, {"TransNext.jpg", '2', 0x002060E0, 0x00FFFFFF}};
  for (const auto& made : pictures) {
    const std::vector<std::uint8_t> jpeg = imaging::EncodeJpeg(DrawDigitPicture(made.digit, kSize, made.background, made.ink), 90);
    if (!platform::WriteFileAtomically(folder / made.name, std::as_bytes(std::span(jpeg)))) return false;
  }
  return true;
}

}  // namespace res_maker
