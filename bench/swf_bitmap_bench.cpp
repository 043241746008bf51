// Writing an uncompressed movie of about 50 MB made of bitmap tags, as the export writes a slide
// show (per slide a JPEG written by a data event, a shape that fills a rectangle with it, its
// placement and a frame; every tenth picture a lossless bitmap held by the tag), against writing
// the same bytes with one fwrite. Both write a new file in the private temporary folder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/folders.h"
#include "swf/bitmap_tags.h"
#include "swf/control_tags.h"
#include "swf/place_object.h"
#include "swf/shape_tags.h"
#include "swf/swf_stream.h"

namespace {

using namespace swf;

constexpr std::size_t kPictureBytes = 250 * 1024;
constexpr int kPictures = 200;
constexpr std::uint16_t kDepth = 1;

// Bytes that look like compressed picture data.
std::vector<std::uint8_t> PictureBytes() {
  std::vector<std::uint8_t> bytes(kPictureBytes);
  std::uint32_t seed = 12345;
  for (auto& b : bytes) {
    seed = seed * 1103515245 + 12345;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  bytes[0] = 0xFF;  // a whole JPEG stream, as the image builder hands it over
  bytes[1] = 0xD8;
  bytes[bytes.size() - 2] = 0xFF;
  bytes[bytes.size() - 1] = 0xD9;
  return bytes;
}

// The slide show: its body is written from the tags, one after the other, as the movie builder
// writes them (each tag made, written and dropped).
class SlideShow final : public TBasedSWFStream {
 public:
  explicit SlideShow(std::span<const std::uint8_t> picture) : TBasedSWFStream(0, 0, 800, 600, 12.0f, true),
                                                             picture_(picture) {
    SetVersion(6);
  }

  void BuildBody() override {
    Body.Clear();
    TBitsEngine engine(Body);
    TSWFSetBackgroundColor background;
    background.WriteToStream(engine);
    for (int i = 0; i < kPictures; ++i) {
      const auto bitmapId = static_cast<std::uint16_t>(2 * i + 1);
      const auto shapeId = static_cast<std::uint16_t>(2 * i + 2);
      if (i % 10 == 9) {
        TSWFDefineBitsLossless bitmap;
        bitmap.CharacterId = bitmapId;
        bitmap.BitmapWidth = 800;
        bitmap.BitmapHeight = 600;
        bitmap.SetDataView(picture_);
        bitmap.WriteToStream(engine);
      } else {
        TSWFDefineBitsJPEG2 bitmap;
        bitmap.CharacterId = bitmapId;
        bitmap.OnDataWrite = [this](TSWFDataObject&, TBitsEngine& e) { e.WriteBytes(picture_); };
        bitmap.WriteToStream(engine);
      }
      TSWFDefineShape2 shape;
      shape.ShapeId = shapeId;
      shape.ShapeBounds.SetRec({0, 16000, 0, 12000});
      auto fill = std::make_unique<TSWFImageFill>();
      fill->BitmapId = bitmapId;
      fill->Matrix.SetScale(20.0f, 20.0f);
      shape.FillStyles.push_back(std::move(fill));
      auto start = std::make_unique<TSWFStyleChangeRecord>();
      start->SetFillStyle0(1);
      start->SetMoveTo(0, 0);
      shape.Edges.push_back(std::move(start));
      shape.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(16000, 0));
      shape.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 12000));
      shape.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-16000, 0));
      shape.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, -12000));
      shape.WriteToStream(engine);
      TSWFPlaceObject2 place;
      place.PlaceFlagMove = i > 0;
      place.Depth = kDepth;
      place.SetCharacterId(shapeId);
      place.WriteToStream(engine);
      TSWFShowFrame frame;
      frame.WriteToStream(engine);
    }
    TSWFEnd end;
    end.WriteToStream(engine);
    FrameCount = kPictures;
  }

 private:
  std::span<const std::uint8_t> picture_;
};

std::filesystem::path BenchFile(const char* name) { return platform::PrivateTempDir() / name; }

void BM_WriteBitmapMovie(benchmark::State& state) {
  const auto picture = PictureBytes();
  const auto path = BenchFile("swf_bitmap_bench.swf");
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    SlideShow movie(picture);
    movie.BuildBody();
    movie.SaveToFile(path);
    bytes = movie.FileLength;
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteBitmapMovie)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FwriteSameBytes(benchmark::State& state) {
  const auto picture = PictureBytes();
  SlideShow movie(picture);
  movie.BuildBody();
  const std::vector<std::uint8_t> file = movie.SaveToBytes();
  const auto path = BenchFile("swf_bitmap_bench_fwrite.swf");
  for (auto _ : state) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) state.SkipWithError("fwrite failed");
    if (out) std::fclose(out);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
