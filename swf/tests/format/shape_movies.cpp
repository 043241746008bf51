#include "shape_movies.h"

#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "swf/bitmap_tags.h"
#include "swf/control_tags.h"
#include "swf/morph_tags.h"
#include "swf/place_object.h"
#include "swf/shape_tags.h"

namespace swf_shape_test {

using namespace swf;

namespace {

constexpr int kTwips = 20;

// --- JPEG encoding (libjpeg into memory).

struct JpegCompressor {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  JpegCompressor(int width, int height) {
    info.err = jpeg_std_error(&error);
    error.error_exit = [](j_common_ptr) { throw std::runtime_error("libjpeg failed"); };
    jpeg_create_compress(&info);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
  }
  JpegCompressor(const JpegCompressor&) = delete;
  JpegCompressor& operator=(const JpegCompressor&) = delete;
  ~JpegCompressor() {
    jpeg_destroy_compress(&info);
    std::free(buffer);
  }
  // Starts a new output in memory (the previous one is dropped).
  void NewOutput() {
    std::free(buffer);
    buffer = nullptr;
    size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
  }
  Bytes Output() const { return Bytes(buffer, buffer + size); }
};

// --- Shapes.

std::unique_ptr<TSWFStyleChangeRecord> MoveTo(std::int32_t x, std::int32_t y) {
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  change->SetMoveTo(x, y);
  return change;
}

// Four edges around a w x h rectangle from the pen.
void AddRectangleEdges(TSWFShapeRecords& edges, std::int32_t w, std::int32_t h) {
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(w, 0));
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, h));
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-w, 0));
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, -h));
}

std::unique_ptr<TSWFColorFill> Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetRGB({r, g, b});
  return fill;
}

// A shape of one filled rectangle of w x h twips at the origin, filled with fill style 1.
template <class Shape>
std::unique_ptr<Shape> FilledRectangle(std::uint16_t id, std::int32_t w, std::int32_t h,
                                       std::unique_ptr<TSWFFillStyle> fill) {
  auto shape = std::make_unique<Shape>();
  shape->ShapeId = id;
  shape->ShapeBounds.SetRec({0, w, 0, h});
  shape->FillStyles.push_back(std::move(fill));
  auto start = MoveTo(0, 0);
  start->SetFillStyle0(1);
  shape->Edges.push_back(std::move(start));
  AddRectangleEdges(shape->Edges, w, h);
  return shape;
}

// A gradient of two colours (0xRRGGBB) whose square is scaled and moved to (x, y) twips.
std::unique_ptr<TSWFGradientFill> TwoColourGradient(std::uint8_t type, std::uint32_t from, std::uint32_t to, float scale,
                                                    std::int32_t x, std::int32_t y) {
  auto gradient = std::make_unique<TSWFGradientFill>();
  gradient->FillStyleType = type;
  gradient->Count = 2;
  const auto rgb = [](std::uint32_t c) {
    return TSWFRGBRec{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
  };
  gradient->GetColor(1).SetRGB(rgb(from));
  gradient->SetRatio(2, 0xFF);
  gradient->GetColor(2).SetRGB(rgb(to));
  gradient->Matrix.SetScale(scale, scale);
  gradient->Matrix.SetTranslate(x, y);
  return gradient;
}

// A bitmap fill that shows one bitmap pixel as `pixels` stage pixels, without smoothing.
std::unique_ptr<TSWFImageFill> BitmapFill(std::uint16_t bitmapId, int pixels) {
  auto fill = std::make_unique<TSWFImageFill>();
  fill->FillStyleType = kFillClippedBitmapHard;
  fill->BitmapId = bitmapId;
  fill->Matrix.SetScale(static_cast<float>(pixels * kTwips), static_cast<float>(pixels * kTwips));
  return fill;
}

TSWFPlaceObject2& Place(swf_test::TestMovie& movie, std::uint16_t id, std::uint16_t depth, int x, int y) {
  auto& place = movie.Add<TSWFPlaceObject2>();
  place.SetCharacterId(id);
  place.Depth = depth;
  place.GetMatrix().SetTranslate(x * kTwips, y * kTwips);
  return place;
}

}  // namespace

Bytes SolidJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, JpegForm form) {
  JpegCompressor jpeg(width, height);
  if (form != JpegForm::Whole) {
    jpeg.NewOutput();
    jpeg_write_tables(&jpeg.info);
    if (form == JpegForm::TablesOnly) return jpeg.Output();
  }
  jpeg.NewOutput();
  jpeg_start_compress(&jpeg.info, form == JpegForm::Whole ? TRUE : FALSE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[static_cast<std::size_t>(x) * 3] = r;
    row[static_cast<std::size_t>(x) * 3 + 1] = g;
    row[static_cast<std::size_t>(x) * 3 + 2] = b;
  }
  while (jpeg.info.next_scanline < jpeg.info.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&jpeg.info, rows, 1);
  }
  jpeg_finish_compress(&jpeg.info);
  return jpeg.Output();
}

Bytes Deflate(const Bytes& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

ShapeMovie ShapesMovie() {
  ShapeMovie result;
  auto& probes = result.probes;
  swf_test::TestMovie movie(6, 400, 300);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0xFF, 0xFF, 0xFF});

  // Red, through DefineShape.
  movie.Add(FilledRectangle<TSWFDefineShape>(1, 50 * kTwips, 50 * kTwips, Solid(0xFF, 0, 0)));
  Place(movie, 1, 1, 10, 10);
  probes.push_back({35, 35, "FF0000", "DefineShape solid fill"});

  // Green, through DefineShape2 whose fill comes as new styles in a style change; the record
  // with only new styles writes no move-to, the next one picks the fill with the new width.
  {
    auto shape = std::make_unique<TSWFDefineShape2>();
    shape->ShapeId = 2;
    shape->ShapeBounds.SetRec({0, 50 * kTwips, 0, 50 * kTwips});
    auto styles = std::make_unique<TSWFStyleChangeRecord>();
    styles->GetNewFillStyles().push_back(Solid(0, 0xFF, 0));
    shape->Edges.push_back(std::move(styles));
    auto start = MoveTo(0, 0);
    start->SetFillStyle0(1);
    shape->Edges.push_back(std::move(start));
    AddRectangleEdges(shape->Edges, 50 * kTwips, 50 * kTwips);
    movie.Add(std::move(shape));
  }
  Place(movie, 2, 2, 70, 10);
  probes.push_back({95, 35, "00FF00", "DefineShape2 fill from new styles"});

  // Half-transparent blue, through DefineShape3.
  {
    auto fill = Solid(0, 0, 0xFF);
    fill->Color.SetA(0x80);
    movie.Add(FilledRectangle<TSWFDefineShape3>(3, 50 * kTwips, 50 * kTwips, std::move(fill)));
  }
  Place(movie, 3, 3, 130, 10);
  probes.push_back({155, 35, "7F7FFF", "DefineShape3 fill with alpha"});

  // Orange, bounded by four curves through the corners of a 50 x 50 box.
  {
    auto shape = std::make_unique<TSWFDefineShape2>();
    shape->ShapeId = 4;
    shape->ShapeBounds.SetRec({0, 1000, 0, 1000});
    shape->FillStyles.push_back(Solid(0xFF, 0x80, 0));
    auto start = MoveTo(1000, 500);
    start->SetFillStyle0(1);
    shape->Edges.push_back(std::move(start));
    shape->Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(0, 500, -500, 0));
    shape->Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(-500, 0, 0, -500));
    shape->Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(0, -500, 500, 0));
    shape->Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(500, 0, 0, 500));
    movie.Add(std::move(shape));
  }
  Place(movie, 4, 4, 190, 10);
  probes.push_back({215, 35, "FF8000", "curved shape"});
  probes.push_back({192, 12, "FFFFFF", "outside the curves"});

  // A black line 10 pixels wide along y = 75.
  {
    auto shape = std::make_unique<TSWFDefineShape>();
    shape->ShapeId = 5;
    shape->ShapeBounds.SetRec({-100, 2300, 0, 200});
    auto line = std::make_unique<TSWFLineStyle>();
    line->Width = 10 * kTwips;
    line->Color.SetRGB({0, 0, 0});
    shape->LineStyles.push_back(std::move(line));
    auto start = MoveTo(0, 100);
    start->SetLineStyle(1);
    shape->Edges.push_back(std::move(start));
    shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(110 * kTwips, 0));
    movie.Add(std::move(shape));
  }
  Place(movie, 5, 5, 10, 70);
  probes.push_back({65, 75, "000000", "line"});
  probes.push_back({65, 64, "FFFFFF", "beside the line"});

  // A linear gradient from red to blue over 100 pixels: the gradient square (32768 units wide)
  // scaled to 2000 twips and centred.
  movie.Add(FilledRectangle<TSWFDefineShape2>(
      6, 2000, 1000, TwoColourGradient(kFillLinearGradient, 0xFF0000, 0x0000FF, 2000.0f / 32768.0f, 1000, 500)));
  Place(movie, 6, 6, 140, 70);
  probes.push_back({141, 95, "FF0000", "linear gradient start"});
  probes.push_back({190, 95, "800080", "linear gradient middle"});
  probes.push_back({239, 95, "0000FF", "linear gradient end"});

  // A radial gradient, white in the centre to black at a radius of 40 pixels.
  movie.Add(FilledRectangle<TSWFDefineShape3>(
      7, 1600, 1600, TwoColourGradient(kFillRadialGradient, 0xFFFFFF, 0x000000, 800.0f / 16384.0f, 800, 800)));
  Place(movie, 7, 7, 260, 70);
  probes.push_back({300, 110, "FFFFFF", "radial gradient centre"});
  probes.push_back({320, 110, "808080", "radial gradient half way"});
  probes.push_back({262, 72, "000000", "radial gradient corner"});

  // A morph shape from a red square to a blue one 100 pixels to the right, placed at its start
  // and at its end.
  {
    auto morph = std::make_unique<TSWFDefineMorphShape>();
    morph->CharacterId = 8;
    morph->StartBounds.SetRec({0, 1000, 0, 1000});
    morph->EndBounds.SetRec({2000, 3000, 0, 1000});
    auto fill = std::make_unique<TSWFMorphColorFill>();
    fill->StartColor.SetRGBA({0xFF, 0, 0, 0xFF});
    fill->EndColor.SetRGBA({0, 0, 0xFF, 0xFF});
    morph->MorphFillStyles.push_back(std::move(fill));
    auto start = MoveTo(0, 0);
    start->SetFillStyle0(1);
    morph->StartEdges.push_back(std::move(start));
    AddRectangleEdges(morph->StartEdges, 1000, 1000);
    morph->EndEdges.push_back(MoveTo(2000, 0));
    AddRectangleEdges(morph->EndEdges, 1000, 1000);
    movie.Add(std::move(morph));
  }
  Place(movie, 8, 8, 10, 140).SetRatio(0);
  Place(movie, 8, 9, 10, 200).SetRatio(65535);
  probes.push_back({35, 165, "FF0000", "morph shape at its start"});
  probes.push_back({135, 225, "0000FF", "morph shape at its end"});
  probes.push_back({35, 225, "FFFFFF", "where the morph shape started"});

  movie.ShowFrame();
  result.bytes = movie.Save();
  return result;
}

ShapeMovie BitmapsMovie() {
  ShapeMovie result;
  auto& probes = result.probes;
  swf_test::TestMovie movie(6, 250, 120);
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB({0xFF, 0xFF, 0xFF});

  // 2 x 2 pixels, 32-bit (reserved byte, red, green, blue): red, green / blue, yellow.
  {
    auto bitmap = std::make_unique<TSWFDefineBitsLossless>();
    bitmap->CharacterId = 1;
    bitmap->BitmapFormat = kBitmap32Bit;
    bitmap->BitmapWidth = 2;
    bitmap->BitmapHeight = 2;
    bitmap->SetData(Deflate(swf_test::Hex("FF FF 00 00  FF 00 FF 00 | FF 00 00 FF  FF FF FF 00")));
    movie.Add(std::move(bitmap));
  }
  movie.Add(FilledRectangle<TSWFDefineShape2>(2, 40 * kTwips, 40 * kTwips, BitmapFill(1, 20)));
  Place(movie, 2, 1, 10, 10);
  probes.push_back({20, 20, "FF0000", "32-bit lossless, top left"});
  probes.push_back({40, 20, "00FF00", "32-bit lossless, top right"});
  probes.push_back({20, 40, "0000FF", "32-bit lossless, bottom left"});
  probes.push_back({40, 40, "FFFF00", "32-bit lossless, bottom right"});

  // 2 x 1 colour-mapped: a table of cyan and magenta, one row of indexes padded to four bytes.
  {
    auto bitmap = std::make_unique<TSWFDefineBitsLossless>();
    bitmap->CharacterId = 3;
    bitmap->BitmapFormat = kBitmapColorMapped;
    bitmap->BitmapWidth = 2;
    bitmap->BitmapHeight = 1;
    bitmap->BitmapColorTableSize = 1;
    bitmap->SetData(Deflate(swf_test::Hex("00 FF FF  FF 00 FF | 00 01 00 00")));
    movie.Add(std::move(bitmap));
  }
  movie.Add(FilledRectangle<TSWFDefineShape2>(4, 40 * kTwips, 20 * kTwips, BitmapFill(3, 20)));
  Place(movie, 4, 2, 60, 10);
  probes.push_back({70, 20, "00FFFF", "colour-mapped lossless, first pixel"});
  probes.push_back({90, 20, "FF00FF", "colour-mapped lossless, second pixel"});

  // One red pixel at half alpha (premultiplied) over white.
  {
    auto bitmap = std::make_unique<TSWFDefineBitsLossless2>();
    bitmap->CharacterId = 5;
    bitmap->BitmapWidth = 1;
    bitmap->BitmapHeight = 1;
    bitmap->SetData(Deflate(swf_test::Hex("80 80 00 00")));
    movie.Add(std::move(bitmap));
  }
  movie.Add(FilledRectangle<TSWFDefineShape3>(6, 40 * kTwips, 40 * kTwips, BitmapFill(5, 40)));
  Place(movie, 6, 3, 110, 10);
  probes.push_back({130, 30, "FF7F7F", "lossless with alpha"});

  // An orange JPEG; its shape takes the bitmap fill as new styles in a style change.
  {
    auto bitmap = std::make_unique<TSWFDefineBitsJPEG2>();
    bitmap->CharacterId = 7;
    const Bytes jpeg = SolidJpeg(16, 16, 0xFF, 0x80, 0, JpegForm::Whole);
    bitmap->SetData(Bytes(jpeg.begin() + 2, jpeg.end() - 2));  // the tag adds the markers
    movie.Add(std::move(bitmap));
    auto shape = std::make_unique<TSWFDefineShape2>();
    shape->ShapeId = 8;
    shape->ShapeBounds.SetRec({0, 40 * kTwips, 0, 40 * kTwips});
    auto styles = std::make_unique<TSWFStyleChangeRecord>();
    styles->GetNewFillStyles().push_back(BitmapFill(7, 40 / 16));
    shape->Edges.push_back(std::move(styles));
    auto start = MoveTo(0, 0);
    start->SetFillStyle0(1);
    shape->Edges.push_back(std::move(start));
    AddRectangleEdges(shape->Edges, 40 * kTwips, 40 * kTwips);
    movie.Add(std::move(shape));
  }
  Place(movie, 8, 4, 10, 60);
  probes.push_back({25, 75, "FF8000", "JPEG2, bitmap fill from new styles"});

  // A purple JPEG handed over whole by a data event, as the image builder does: written as it
  // stands, without a second pair of markers.
  {
    auto bitmap = std::make_unique<TSWFDefineBitsJPEG2>();
    bitmap->CharacterId = 9;
    auto jpeg = std::make_shared<Bytes>(SolidJpeg(16, 16, 0x80, 0, 0xFF, JpegForm::Whole));
    bitmap->OnDataWrite = [jpeg](TSWFDataObject&, TBitsEngine& engine) { engine.WriteBytes(*jpeg); };
    movie.Add(std::move(bitmap));
  }
  movie.Add(FilledRectangle<TSWFDefineShape2>(10, 40 * kTwips, 40 * kTwips, BitmapFill(9, 2)));
  Place(movie, 10, 5, 60, 60);
  probes.push_back({75, 75, "8000FF", "JPEG2 with a whole JPEG stream"});

  // A teal JPEG split into JPEGTables and DefineBits.
  {
    auto tables = std::make_unique<TSWFJPEGTables>();
    const Bytes tableStream = SolidJpeg(16, 16, 0, 0x80, 0x80, JpegForm::TablesOnly);
    // The tag adds the start and end markers around the tables.
    tables->SetData(Bytes(tableStream.begin() + 2, tableStream.end() - 2));
    movie.Add(std::move(tables));
    auto bitmap = std::make_unique<TSWFDefineBits>();
    bitmap->CharacterId = 11;
    const Bytes image = SolidJpeg(16, 16, 0, 0x80, 0x80, JpegForm::Abbreviated);
    bitmap->SetData(Bytes(image.begin() + 2, image.end() - 2));
    movie.Add(std::move(bitmap));
  }
  movie.Add(FilledRectangle<TSWFDefineShape>(12, 40 * kTwips, 40 * kTwips, BitmapFill(11, 2)));
  Place(movie, 12, 6, 110, 60);
  probes.push_back({125, 75, "008080", "DefineBits with JPEGTables"});

  // A blue JPEG with an alpha plane of half alpha, over white.
  {
    auto bitmap = std::make_unique<TSWFDefineBitsJPEG3>();
    bitmap->CharacterId = 13;
    const Bytes jpeg = SolidJpeg(16, 16, 0, 0, 0xFF, JpegForm::Whole);
    bitmap->SetData(Bytes(jpeg.begin() + 2, jpeg.end() - 2));
    bitmap->SetAlphaData(Deflate(Bytes(16 * 16, 0x80)));
    movie.Add(std::move(bitmap));
  }
  movie.Add(FilledRectangle<TSWFDefineShape3>(14, 40 * kTwips, 40 * kTwips, BitmapFill(13, 2)));
  Place(movie, 14, 7, 160, 60);
  probes.push_back({175, 75, "7F7FFF", "JPEG3 with alpha"});

  movie.ShowFrame();
  result.bytes = movie.Save();
  return result;
}

}  // namespace swf_shape_test
