/*
 * Turns shape records, saved movies, zlib data and generated pictures into values a test can
 * compare directly. A movie goes through SaveChecked, which builds, saves and checks it, and the
 * bytes then go either to ReadBack and TagCodes for a look at the tags or to a file for the
 * player. PlayerRun works in two steps: Add writes and queues movies, then PlayAndExpect renders
 * the queue in one call and compares pixels. Problems are reported as GoogleTest failures, except
 * that a libjpeg error is thrown.
 */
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
      // The State flags decide what is printed, not the values, so a style explicitly set to 0
      // still shows. A record that sets only FillStyle0 to 0 gives "S f0 0", while one with no
      // flags gives plain "S".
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

void PlayerRun::Add(const std::filesystem::path& dir, const std::string& name, TFlashMovie& movie,
                    std::vector<Probe> probes) {
  const auto file = dir / name;
  testing_support::WriteBytes(file, SaveChecked(movie));
  // Only the path and the probes are kept. The movie is already on disk, so the caller may change
  // or destroy it before PlayAndExpect.
  movies_.push_back({file, std::move(probes)});
}

void PlayerRun::PlayAndExpect() {
  const auto swfRender = swf_test::FindSwfRender();
  // The skip returns from here, but each queued movie has already been saved and checked by Add.
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER): movies not played";
  std::vector<swf_test::PlayerRequest> requests;
  for (const Movie& movie : movies_) {
    swf_test::PlayerRequest request{movie.file, 1, {}};
    for (const Probe& probe : movie.probes) request.probes.emplace_back(probe.x, probe.y);
    requests.push_back(std::move(request));
  }
  const auto results = swf_test::PlayMovies(*swfRender, requests);
  for (std::size_t m = 0; m < movies_.size(); ++m) {
    SCOPED_TRACE(movies_[m].file.filename().string());
    // Results are matched to movies by position, so requests must be built in the order of
    // movies_.
    const auto& result = results[m];
    ASSERT_EQ(result.exitCode, 0) << result.text;
    // A failed ASSERT leaves the function, so later movies go unchecked. This one also keeps the
    // index into result.probes below within range.
    ASSERT_EQ(result.probes.size(), movies_[m].probes.size()) << result.text;
    for (std::size_t i = 0; i < movies_[m].probes.size(); ++i) {
      const Probe& probe = movies_[m].probes[i];
      EXPECT_TRUE(swf_test::CloseColors(result.probes[i], probe.color, kColorTolerance))
          << probe.what << " at (" << probe.x << ", " << probe.y << "): " << result.probes[i] << ", expected "
          << probe.color;
    }
  }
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
    // avail_out is what inflate left unused, so only the bytes produced are appended. For 20000
    // bytes of output the first round adds 16384; the second leaves 12768 free and adds 3616.
    out.insert(out.end(), block.begin(), block.end() - stream.avail_out);
  }
  inflateEnd(&stream);
  // Truncated input ends the loop with Z_BUF_ERROR once inflate can make no progress, so partial
  // output is dropped here.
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
  // The default handler of libjpeg exits the process, which would end the whole test run.
  error.error_exit = [](j_common_ptr) { throw std::runtime_error("libjpeg failed"); };
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself, which is why it is released with
  // std::free below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set first. They also reset quality and scan
  // settings, so those calls must follow.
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
  // buffer and size are final only after jpeg_finish_compress, and the copy must come before the
  // free.
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}


}  // namespace builder_test
