#include "builder_test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "swf_checkers.h"

namespace builder_test {

using namespace swf;

std::string RecordText(const TSWFShapeRecord& record) {
  switch (record.ShapeRecType()) {
    case TSWFShapeRecType::End:
      return "E";
    case TSWFShapeRecType::StraightEdge: {
      const auto& edge = static_cast<const TSWFStraightEdgeRecord&>(record);
      return "L " + std::to_string(edge.DeltaX) + " " + std::to_string(edge.DeltaY);
    }
    case TSWFShapeRecType::CurvedEdge: {
      const auto& curve = static_cast<const TSWFCurvedEdgeRecord&>(record);
      return "C " + std::to_string(curve.ControlDeltaX) + " " + std::to_string(curve.ControlDeltaY) + " " +
             std::to_string(curve.AnchorDeltaX) + " " + std::to_string(curve.AnchorDeltaY);
    }
    case TSWFShapeRecType::StyleChange: {
      const auto& change = static_cast<const TSWFStyleChangeRecord&>(record);
      std::string text = "S";
      if (change.StateMoveTo) text += " move " + std::to_string(change.DeltaX) + " " + std::to_string(change.DeltaY);
      if (change.StateFillStyle0) text += " f0 " + std::to_string(change.FillStyle0);
      if (change.StateFillStyle1) text += " f1 " + std::to_string(change.FillStyle1);
      if (change.StateLineStyle) text += " line " + std::to_string(change.LineStyle);
      return text;
    }
  }
  return "?";
}

std::vector<std::string> RecordTexts(const TSWFShapeRecords& records) {
  std::vector<std::string> texts;
  for (const auto& record : records) texts.push_back(RecordText(*record));
  return texts;
}

Bytes SaveChecked(TFlashMovie& movie) {
  movie.BuildBody();
  Bytes bytes = movie.SaveToBytes();
  swf_test::ExpectSwfparserAccepts(bytes);
  return bytes;
}

std::unique_ptr<TSWFStreamReader> ReadBack(const Bytes& movie, bool parseActions) {
  auto reader = std::make_unique<TSWFStreamReader>();
  reader->LoadFromStream(movie);
  reader->ReadTags(true, parseActions);
  return reader;
}

std::vector<std::uint16_t> TagCodes(const TSWFStreamReader& reader) {
  std::vector<std::uint16_t> codes;
  for (const auto& entry : reader.TagList) codes.push_back(entry.TagCode);
  return codes;
}

Bytes Inflate(std::span<const std::uint8_t> compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    ADD_FAILURE() << "inflateInit failed";
    return {};
  }
  Bytes out;
  std::array<std::uint8_t, 16384> block{};
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = block.data();
    stream.avail_out = block.size();
    result = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), block.begin(), block.end() - stream.avail_out);
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) {
    ADD_FAILURE() << "not a whole zlib stream (" << result << ")";
    return {};
  }
  return out;
}

Bytes MakeJpeg(int width, int height, const ColorAt& color, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  error.error_exit = [](j_common_ptr) { throw std::runtime_error("libjpeg failed"); };
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto rgb = color(x, y);
      std::copy(rgb.begin(), rgb.end(), row.begin() + 3 * x);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace builder_test
