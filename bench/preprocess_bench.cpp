// The export copy's picture stage against its floor: PFEPreProcess on a project of the photos it
// is given, side by side with the same libjpeg-turbo calls made in this process (each photo
// decoded at the same reduced scale and its rows encoded at the size the stage writes, on the
// same number of threads), and with ImageMagick's convert at the same JPEG quality.
//
//   preprocess_bench --photos=DIR [--box=800x600] [Google Benchmark options]
// DIR holds the JPEG photos (see bench/make_bench_photos.sh for cutting them from Debian's
// wallpapers). The thread count is the stage's own: the cores the process may use, at most 8,
// so "taskset -c 0 preprocess_bench ..." measures one core. Each benchmark reports the time per
// photo; the stage also its peak memory above the idle process, per photo in flight.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "bench_photos.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  fs::path photos;
  int boxWidth = bench::kBoxWidth;
  int boxHeight = bench::kBoxHeight;
};

Options& Given() {
  static Options options;
  return options;
}

std::vector<fs::path>& Photos() {
  static std::vector<fs::path> photos;
  return photos;
}

// The stage's worker count: the cores this process may use, at most 8, at most one per photo.
unsigned StageThreads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
  return static_cast<unsigned>(std::clamp<std::size_t>(Photos().size(), 1, std::min(std::max(cores, 1), 8)));
}

// A memory figure of this process in bytes: "VmHWM" the peak resident memory since the last
// reset, "VmRSS" the resident memory now.
std::uint64_t StatusBytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
  }
  return 0;
}
// Resets the peak (Linux: "5" clears the high-water mark).
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// CPU seconds this process and its finished children have used so far, on every thread: on a
// busy machine a steadier measure of the work than the time on the clock.
double CpuSeconds() {
  const auto seconds = [](int who) {
    struct rusage usage{};
    ::getrusage(who, &usage);
    const auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return of(usage.ru_utime) + of(usage.ru_stime);
  };
  return seconds(RUSAGE_SELF) + seconds(RUSAGE_CHILDREN);
}

void SetPerPhoto(benchmark::State& state, double cpuStart) {
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(Photos().size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const double photos = static_cast<double>(Photos().size()) * static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_photo"] = (CpuSeconds() - cpuStart) * 1000.0 / photos;
  state.counters["threads"] = StageThreads();
}

// ---- The stage.

void PreProcess(benchmark::State& state, ProjectFile* project) {
  std::uint64_t peak = 0;
  std::uint64_t idle = 0;
  const double cpuStart = CpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    idle = StatusBytes("VmRSS");
    ResetPeakRss();
    state.ResumeTiming();
    ProjectForExport* copy = PFECreate();
    PFELoadFromObject(copy, PFGetProjectData(project));
    if (PFEPreProcess(copy, Given().boxWidth, Given().boxHeight, -1.0, nullptr, 0) != 1) {
      state.SkipWithError("the pre-processing failed");
    }
    PFEDestroy(copy);
    peak = std::max(peak, StatusBytes("VmHWM"));
  }
  SetPerPhoto(state, cpuStart);
  const double above = peak > idle ? static_cast<double>(peak - idle) : 0.0;
  state.counters["peak_MB"] = above / (1 << 20);
  state.counters["MB_per_photo_in_flight"] = above / (1 << 20) / StageThreads();
}

// ---- The floor: libjpeg-turbo's own calls, nothing else.

struct MemoryDestination {
  jpeg_destination_mgr base;
  std::vector<JOCTET>* bytes;
  static void Init(j_compress_ptr info) {
    auto* d = reinterpret_cast<MemoryDestination*>(info->dest);
    d->bytes->resize(std::max<std::size_t>(d->bytes->size(), 1 << 16));
    d->base.next_output_byte = d->bytes->data();
    d->base.free_in_buffer = d->bytes->size();
  }
  static boolean Empty(j_compress_ptr info) {
    auto* d = reinterpret_cast<MemoryDestination*>(info->dest);
    const std::size_t used = d->bytes->size();
    d->bytes->resize(used * 2);
    d->base.next_output_byte = d->bytes->data() + used;
    d->base.free_in_buffer = d->bytes->size() - used;
    return TRUE;
  }
  static void Term(j_compress_ptr) {}
};

// Per thread: the file, the decoded rows, the encoded bytes.
struct FloorBuffers {
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> rows;
  std::vector<JOCTET> jpeg;
};

bool FloorConvert(const fs::path& source, const fs::path& output, FloorBuffers& buffers) {
  {
    const platform::UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    const off_t size = fd.Valid() ? ::lseek(fd.Get(), 0, SEEK_END) : -1;
    if (size <= 0) return false;
    buffers.file.resize(static_cast<std::size_t>(size));
    if (::pread(fd.Get(), buffers.file.data(), buffers.file.size(), 0) != size) return false;
  }
  jpeg_decompress_struct in{};
  jpeg_error_mgr inErrors{};
  in.err = jpeg_std_error(&inErrors);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, buffers.file.data(), static_cast<unsigned long>(buffers.file.size()));
  jpeg_read_header(&in, TRUE);
  // The size the stage writes, and the smallest scale that covers it.
  int width = static_cast<int>(in.image_width);
  int height = static_cast<int>(in.image_height);
  if (width > Given().boxWidth || height > Given().boxHeight) {
    if (static_cast<std::int64_t>(width) * Given().boxHeight > static_cast<std::int64_t>(Given().boxWidth) * height) {
      height = static_cast<int>(static_cast<std::int64_t>(height) * Given().boxWidth / width);
      width = Given().boxWidth;
    } else {
      width = static_cast<int>(static_cast<std::int64_t>(width) * Given().boxHeight / height);
      height = Given().boxHeight;
    }
  }
  in.scale_denom = 8;
  for (const unsigned eighths : {1u, 2u, 4u, 8u}) {
    in.scale_num = eighths;
    jpeg_calc_output_dimensions(&in);
    if (in.output_width >= static_cast<unsigned>(width) && in.output_height >= static_cast<unsigned>(height)) break;
  }
  in.out_color_space = JCS_EXT_BGR;
  in.dct_method = JDCT_ISLOW;
  if (in.scale_num < in.scale_denom) in.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&in);

  jpeg_compress_struct out{};
  jpeg_error_mgr outErrors{};
  out.err = jpeg_std_error(&outErrors);
  jpeg_create_compress(&out);
  MemoryDestination destination{{}, &buffers.jpeg};
  destination.base.init_destination = MemoryDestination::Init;
  destination.base.empty_output_buffer = MemoryDestination::Empty;
  destination.base.term_destination = MemoryDestination::Term;
  out.dest = &destination.base;
  out.image_width = static_cast<JDIMENSION>(width);
  out.image_height = static_cast<JDIMENSION>(height);
  out.input_components = 3;
  out.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&out);
  jpeg_set_quality(&out, 90, TRUE);
  out.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&out, TRUE);

  // Each decoded row feeds the encoder directly (its first width pixels, while rows are needed).
  const std::size_t rowBytes = static_cast<std::size_t>(in.output_width) * 3;
  const int batch = std::max(1, std::min(in.rec_outbuf_height, 4));
  buffers.rows.resize(rowBytes * static_cast<std::size_t>(batch));
  JSAMPROW rows[4];
  for (int i = 0; i < batch; ++i) rows[i] = buffers.rows.data() + rowBytes * static_cast<std::size_t>(i);
  while (in.output_scanline < in.output_height) {
    const JDIMENSION got = jpeg_read_scanlines(&in, rows, static_cast<JDIMENSION>(batch));
    for (JDIMENSION i = 0; i < got && out.next_scanline < out.image_height; ++i) jpeg_write_scanlines(&out, &rows[i], 1);
  }
  jpeg_finish_decompress(&in);
  jpeg_destroy_decompress(&in);
  jpeg_finish_compress(&out);
  const std::size_t written = buffers.jpeg.size() - destination.base.free_in_buffer;
  jpeg_destroy_compress(&out);

  const platform::UniqueFd fd(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  return fd.Valid() && platform::WriteAll(fd.Get(), std::as_bytes(std::span(buffers.jpeg.data(), written)));
}

void Floor(benchmark::State& state) {
  const fs::path folder = platform::PrivateTempDir() / ("floor-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const double cpuStart = CpuSeconds();
  for (auto _ : state) {
    const bool done = bench::ForEachIndex(Photos().size(), StageThreads(), [&](std::size_t i) {
      // Each thread keeps its buffers from photo to photo, as the stage's workers do.
      thread_local FloorBuffers buffers;
      return FloorConvert(Photos()[i], folder / ("floor" + std::to_string(i) + ".jpg"), buffers);
    });
    if (!done) state.SkipWithError("libjpeg failed");
  }
  SetPerPhoto(state, cpuStart);
  fs::remove_all(folder);
}

// ---- ImageMagick, at the same quality and on as many processes.

void ImageMagick(benchmark::State& state) {
  const fs::path folder = platform::PrivateTempDir() / ("magick-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string box = std::to_string(Given().boxWidth) + "x" + std::to_string(Given().boxHeight);
  const double cpuStart = CpuSeconds();
  for (auto _ : state) {
    const bool done = bench::ForEachIndex(Photos().size(), StageThreads(), [&](std::size_t i) {
      return bench::Run({bench::ConvertProgram(), "-define", "jpeg:size=" + box, Photos()[i].string(), "-resize", box,
                         "-quality", "90", (folder / ("magick" + std::to_string(i) + ".jpg")).string()});
    });
    if (!done) state.SkipWithError("convert failed");
  }
  SetPerPhoto(state, cpuStart);
  fs::remove_all(folder);
}

// Takes --photos=DIR and --box=WxH out of the arguments.
bool ReadOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--photos=")) {
      Given().photos = std::string(argument.substr(9));
    } else if (argument.starts_with("--box=")) {
      const std::string_view box = argument.substr(6);
      const std::size_t x = box.find('x');
      const auto width = platform::ParseInt(box.substr(0, x));
      const auto height = x == std::string_view::npos ? std::nullopt : platform::ParseInt(box.substr(x + 1));
      if (!width || !height || *width < 1 || *height < 1) return false;
      Given().boxWidth = static_cast<int>(*width);
      Given().boxHeight = static_cast<int>(*height);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return !Given().photos.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (!ReadOptions(argc, argv)) {
    std::fprintf(stderr, "usage: preprocess_bench --photos=DIR [--box=WxH] [benchmark options]\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Given().photos, error)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".JPG") Photos().push_back(entry.path());
  }
  std::sort(Photos().begin(), Photos().end());
  if (Photos().empty()) {
    std::fprintf(stderr, "no JPEG photos in %s\n", Given().photos.c_str());
    return 1;
  }
  std::fprintf(stderr, "%zu photos, box %d x %d, %u threads\n", Photos().size(), Given().boxWidth, Given().boxHeight,
               StageThreads());
  ProjectFile* project = PFCreate();
  for (const fs::path& photo : Photos()) {
    BaseElement* element = PDInsertElement(PFGetProjectData(project), 0, 0, nullptr);
    IESetFileName(element, platform::ToUtf16(photo.string()).c_str());
  }
  benchmark::RegisterBenchmark("PFEPreProcess", PreProcess, project)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LibjpegFloor", Floor)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ImageMagick", ImageMagick)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PFDestroy(project);
  return 0;
}
