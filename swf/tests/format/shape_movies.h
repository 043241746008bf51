#pragma once
// Movies of shapes, bitmaps and morph shapes for the tests of those tags: checked by the parser,
// read and written back, renumbered, and played by the real player. Each movie says where its
// characters stand and which colour the player must show there.

#include <cstdint>
#include <string>
#include <vector>

#include "swf_test_support.h"

namespace swf_shape_test {

using swf_test::Bytes;

// A stage pixel and the colour expected there ("RRGGBB").
struct Probe {
  int x = 0;
  int y = 0;
  std::string color;
  // What stands there, for failure messages.
  std::string what;
};

struct ShapeMovie {
  Bytes bytes;
  std::vector<Probe> probes;
};

// How a test JPEG is cut for the tags.
enum class JpegForm {
  // One whole stream, tables included (DefineBitsJPEG2, DefineBitsJPEG3).
  Whole,
  // The tables only, for JPEGTables.
  TablesOnly,
  // The image without tables, for DefineBits after JPEGTables (encoded with the same tables).
  Abbreviated,
};

// A JPEG of one colour, width x height, at quality 95.
Bytes SolidJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, JpegForm form);
// Bytes compressed with zlib (lossless bitmap data, JPEG3 alpha planes).
Bytes Deflate(const Bytes& bytes);

// Solid fills of DefineShape, DefineShape2 (its fill given as new styles in a style change) and
// DefineShape3 (with alpha), a shape of curves, a line, a linear and a radial gradient, and a
// morph shape placed at its start and at its end.
ShapeMovie ShapesMovie();
// Bitmap fills of DefineBitsLossless (32-bit and colour-mapped), DefineBitsLossless2 with alpha,
// DefineBitsJPEG2 (one fill given as new styles in a style change), a JPEG2 whose whole JPEG
// stream a data event writes, DefineBits with JPEGTables, and DefineBitsJPEG3 with alpha.
ShapeMovie BitmapsMovie();

}  // namespace swf_shape_test
