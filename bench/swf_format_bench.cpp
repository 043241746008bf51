// The SWF format layer: reading a movie with renumbering at two sizes (the time must grow
// linearly), and writing a compressed movie against zlib's compress() of the same bytes at the
// same level.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/action_tags.h"
#include "swf/control_tags.h"
#include "swf/place_object.h"
#include "swf/swf_stream.h"

namespace {

using namespace swf;

// A movie for the benchmarks: its tags are written in order into the body.
class BenchMovie final : public TBasedSWFStream {
 public:
  BenchMovie() : TBasedSWFStream(0, 0, 550, 400, 12.0f, true) { SetVersion(7); }
  std::vector<std::unique_ptr<TSWFObject>> Tags;
  std::vector<std::vector<std::uint8_t>> RawTags;  // code in the first two bytes, then the body
  void BuildBody() override {
    Body.Clear();
    TBitsEngine engine(Body);
    for (const auto& tag : Tags) tag->WriteToStream(engine);
    WriteTagHeader(Body, kTagEnd, 0, false);
  }
};

// A movie of `tags` tags in groups of five: a character imported under a new id, its placement
// with a matrix and colour transform, a frame script, a frame label and a ShowFrame.
std::vector<std::uint8_t> MovieOfTags(int tags) {
  BenchMovie movie;
  for (int i = 0; i < tags / 5; ++i) {
    const auto id = static_cast<std::uint16_t>(i + 1);
    auto import = std::make_unique<TSWFImportAssets>();
    import->URL = "library.swf";
    import->SetAsset("item" + std::to_string(i), id);
    movie.Tags.push_back(std::move(import));
    auto place = std::make_unique<TSWFPlaceObject2>();
    place->SetCharacterId(id);
    place->Depth = static_cast<std::uint16_t>(i % 100 + 1);
    place->GetMatrix().SetScale(1.5f, 0.75f);
    place->GetMatrix().SetTranslate(i % 11000, i % 8000);
    place->GetColorTransform().SetMultA(200);
    movie.Tags.push_back(std::move(place));
    auto action = std::make_unique<TSWFDoAction>();
    auto push = std::make_shared<TSWFActionPush>();
    push->AddValue(std::string("frame"));
    push->AddValue(std::int64_t{i});
    action->Actions().Add(push);
    action->Actions().Add(std::make_shared<TSWFActionTrace>());
    movie.Tags.push_back(std::move(action));
    movie.Tags.push_back(std::make_unique<TSWFFrameLabel>("f" + std::to_string(i)));
    movie.Tags.push_back(std::make_unique<TSWFShowFrame>());
  }
  movie.BuildBody();
  return movie.SaveToBytes();
}

void BM_ReadAndRenumber(benchmark::State& state) {
  const auto bytes = MovieOfTags(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TSWFStreamReader reader;
    reader.LoadFromStream(bytes);
    reader.ReadTags(true, false);
    benchmark::DoNotOptimize(reader.RenumberCharacterIds(1));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadAndRenumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A 32 MB body of picture-like data (smooth gradients with noise) in tags of 60 KB.
std::unique_ptr<BenchMovie> LargeMovie() {
  auto movie = std::make_unique<BenchMovie>();
  std::vector<std::uint8_t> data(60000);
  std::uint32_t seed = 7;
  movie->Body.Clear();
  TBitsEngine engine(movie->Body);
  for (int tag = 0; tag < 32 * 1024 * 1024 / 60000; ++tag) {
    for (std::size_t i = 0; i < data.size(); ++i) {
      seed = seed * 1103515245 + 12345;
      data[i] = static_cast<std::uint8_t>((i / 3 + tag) % 256 + ((seed >> 16) & 7));
    }
    WriteTagFromStream(engine, 777, data);
  }
  WriteTagHeader(movie->Body, kTagEnd, 0, false);
  movie->SetCompressed(true);
  return movie;
}

class CountingSink final : public OutputSink {
 public:
  void Write(std::span<const std::uint8_t> bytes) override { size += bytes.size(); }
  std::size_t size = 0;
};

void BM_SaveCompressed(benchmark::State& state) {
  const auto movie = LargeMovie();
  for (auto _ : state) {
    CountingSink sink;
    movie->SaveToStream(sink);
    benchmark::DoNotOptimize(sink.size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * movie->Body.Size()));
}
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress(benchmark::State& state) {
  const auto movie = LargeMovie();
  // The same bytes the movie compresses: the rest of the header, then the body.
  ByteBuffer input;
  movie->WriteHeader(input, TSWFHeaderPart::Rest);
  input.Write(movie->Body.Bytes());
  std::vector<std::uint8_t> output(compressBound(static_cast<uLong>(input.Size())));
  for (auto _ : state) {
    uLongf length = output.size();
    compress2(output.data(), &length, input.Data(), static_cast<uLong>(input.Size()), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * movie->Body.Size()));
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
