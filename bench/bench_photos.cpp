/*
 * Supplies photo benchmarks with test pictures, a way to spread work over threads, and two ways of
 * shrinking a JPEG to compare with: ImageMagick as a child process and libjpeg-turbo inside this
 * one. Make collects JPEGs from a folder and either uses them as they are or has a converter
 * process write a resized, noisy copy for each picture asked for. The copies live in a folder of
 * the object's own, which its destructor removes.
 */
#include "bench_photos.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/jpeg_errors.h"
#include "platform/numbers.h"

extern char** environ;

namespace bench {
namespace fs = std::filesystem;

// The arguments come by value because the spawn call wants writable strings, ended by a null
// pointer. A program name without a slash is looked up in PATH. A child killed by a signal counts
// as failed, like one with a nonzero exit code.
bool Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait, which is then started again.
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A variable set to nothing counts as unset.
const char* ConvertProgram() {
  const char* program = std::getenv("TAVRINO_BENCH_CONVERT");
  return program && *program ? program : "convert";
}

// Takes the option out of argv, so that a later parser sees only the rest: "prog --photos=50 --x"
// returns 50 and leaves "prog --x" with argc 2. A value that is no positive number is dropped as
// well and changes nothing; of several good ones the last wins.
std::size_t TakePhotoCount(int& argc, char** argv, std::size_t defaultCount) {
  std::size_t count = defaultCount;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view kOption = "--photos=";
    if (std::string_view(argv[i]).starts_with(kOption)) {
      const auto value = platform::ParseInt(argv[i] + kOption.size());
      if (value && *value > 0) count = static_cast<std::size_t>(*value);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return count;
}

// hardware_concurrency may return 0 when the number is unknown.
unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Workers draw the next index from a shared counter, so each index is handled once and a slow one
// holds up only its own thread. The caller works too: 4 workers mean 3 new threads, and 0 or 1
// means none. A failure does not stop the remaining indexes. The work function must bear being
// called from several threads at once.
bool ForEachIndex(std::size_t count, unsigned workers, const std::function<bool(std::size_t index)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      if (!work(i)) failed = true;
    }
  };
  std::vector<std::jthread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(run);
  run();
  // Destroying a jthread joins it, so the failure flag is read only after all the work has ended.
  threads.clear();
  return !failed;
}

bool ImageMagickShrink(const fs::path& source, const fs::path& output, int width, int height) {
  const std::string box = std::to_string(width) + "x" + std::to_string(height);
  // The size hint lets the JPEG decoder start from a reduced picture; the resize then fits it into
  // the box with its proportions kept.
  return Run({ConvertProgram(), "-define", "jpeg:size=" + box, source.string(), "-resize", box, output.string()});
}

namespace {

// One shrinking through libjpeg-turbo; its state lives here so the error jump skips no destructor.
struct TurboShrink {
  jpeg_decompress_struct decoder{};
  jpeg_compress_struct encoder{};
  platform::JpegErrorManager decodeError{};
  platform::JpegErrorManager encodeError{};
  std::vector<std::uint8_t> pixels;
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;

  // The zeroed structs make the destroy calls harmless when an error came before their create
  // call. The output buffer is allocated by libjpeg with malloc and left to the caller, hence
  // free.
  ~TurboShrink() {
    jpeg_destroy_decompress(&decoder);
    jpeg_destroy_compress(&encoder);
    std::free(output);
  }
};

// Each returns false when libjpeg reported an error.
bool RunTurboDecode(TurboShrink& job, const std::vector<std::byte>& input, int width, int height) {
  if (setjmp(job.decodeError.jump)) return false;
  jpeg_decompress_struct& in = job.decoder;
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(input.data()), static_cast<unsigned long>(input.size()));
  jpeg_read_header(&in, TRUE);
  in.out_color_space = JCS_RGB;
  in.scale_denom = 8;
  // Picks the smallest of the scales that still covers the box. For 4000x3000 and a box of
  // 800x600, 1/8 gives 500x375, too small, and 2/8 gives 1000x750, which is taken. If none covers
  // it, the loop ends at full size. No further resize follows, so the result may be larger than
  // the box.
  for (const unsigned eighths : {1u, 2u, 4u, 8u}) {
    in.scale_num = eighths;
    jpeg_calc_output_dimensions(&in);
    if (in.output_width >= static_cast<unsigned>(width) && in.output_height >= static_cast<unsigned>(height)) break;
  }
  if (in.scale_num < in.scale_denom) in.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&in);
  const std::size_t stride = static_cast<std::size_t>(in.output_width) * 3;
  job.pixels.resize(stride * in.output_height);
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = job.pixels.data() + stride * in.output_scanline;
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
  return true;
}

// Needs a finished decode in the same job, as it takes both the pixels and the picture's size from
// there.
bool RunTurboEncode(TurboShrink& job) {
  if (setjmp(job.encodeError.jump)) return false;
  jpeg_compress_struct& out = job.encoder;
  jpeg_create_compress(&out);
  jpeg_mem_dest(&out, &job.output, &job.outputSize);
  out.image_width = job.decoder.output_width;
  out.image_height = job.decoder.output_height;
  out.input_components = 3;
  out.in_color_space = JCS_RGB;
  jpeg_set_defaults(&out);
  jpeg_set_quality(&out, 90, TRUE);
  jpeg_start_compress(&out, TRUE);
  const std::size_t stride = static_cast<std::size_t>(out.image_width) * 3;
  while (out.next_scanline < out.image_height) {
    JSAMPROW row = job.pixels.data() + stride * out.next_scanline;
    jpeg_write_scanlines(&out, &row, 1);
  }
  jpeg_finish_compress(&out);
  return true;
}

}  // namespace

bool JpegTurboShrink(const fs::path& source, const fs::path& output, int width, int height) {
  try {
    const std::vector<std::byte> input = platform::ReadFileBytes(source, std::uint64_t{1} << 30);
    TurboShrink job;
    // Both error managers must be in place before the create calls, which already report through
    // them.
    platform::InstallJpegErrorManager(job.decodeError, job.decoder);
    platform::InstallJpegErrorManager(job.encodeError, job.encoder);
    if (!RunTurboDecode(job, input, width, height) || !RunTurboEncode(job)) return false;
    platform::UniqueFd file(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    return file.Valid() && platform::WriteAll(file.Get(), std::as_bytes(std::span(job.output, job.outputSize)));
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Stops after the header, so the size is known without decoding any pixels.
bool ReadTurboHeader(TurboShrink& job, const std::vector<std::byte>& input) {
  if (setjmp(job.decodeError.jump)) return false;
  jpeg_create_decompress(&job.decoder);
  jpeg_mem_src(&job.decoder, reinterpret_cast<const unsigned char*>(input.data()), static_cast<unsigned long>(input.size()));
  jpeg_read_header(&job.decoder, TRUE);
  return true;
}

}  // namespace

std::pair<int, int> JpegSize(const fs::path& file) {
  try {
    const std::vector<std::byte> input = platform::ReadFileBytes(file, std::uint64_t{1} << 30);
    TurboShrink job;
    platform::InstallJpegErrorManager(job.decodeError, job.decoder);
    if (!ReadTurboHeader(job, input)) return {0, 0};
    return {static_cast<int>(job.decoder.image_width), static_cast<int>(job.decoder.image_height)};
  } catch (const std::exception&) {
    return {0, 0};
  }
}

BenchPhotos::~BenchPhotos() {
  std::error_code error;
  // The error_code form keeps a failed removal from throwing out of the destructor. The folder
  // name is empty until Make has found photos.
  if (!folder_.empty()) fs::remove_all(folder_, error);
}

bool BenchPhotos::Make(std::size_t count, const std::string& folderName, Shape shape) {
  const char* given = std::getenv("TAVRINO_BENCH_PHOTOS");
  const fs::path source = given && *given ? fs::path(given) : fs::path("/usr/share/backgrounds/mate/nature");
  std::vector<fs::path> originals;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty loop and so ends in the
  // message below.
  for (const auto& entry : fs::directory_iterator(source, error)) {
    if (entry.path().extension() == ".jpg") originals.push_back(entry.path());
  }
  // Directory order is unspecified; sorting gives the same photos the same numbers on every run.
  std::sort(originals.begin(), originals.end());
  if (originals.empty()) {
    std::fprintf(stderr, "No photos in %s: install mate-backgrounds or set TAVRINO_BENCH_PHOTOS.\n", source.c_str());
    return false;
  }
  // The process id keeps benchmarks running at the same time out of each other's folders.
  folder_ = platform::PrivateTempDir() / (folderName + "-" + std::to_string(::getpid()));
  fs::create_directory(folder_);
  files_.clear();
  // A folder that already holds enough photos of the asked size (bench/make_bench_photos.sh) is
  // used as it stands: making twelve-megapixel photos takes longer than most benchmarks.
  if (given && *given && originals.size() >= count && JpegSize(originals.front()) == std::pair{shape.width, shape.height}) {
    // Only the first photo's size was measured; the check on the number keeps this range inside
    // the list.
    files_.assign(originals.begin(), originals.begin() + static_cast<std::ptrdiff_t>(count));
    std::fprintf(stderr, "Using the photos of %s as they are.\n", source.c_str());
    return true;
  }
  // All the names are set before the threads start, so the workers only read the list.
  for (std::size_t i = 0; i < count; ++i) files_.push_back(folder_ / ("photo" + std::to_string(i) + ".jpg"));

  // One convert per photo, on every core: a few hundred photos take minutes one by one.
  return ForEachIndex(count, Cores(), [&](std::size_t i) {
    // Originals are used in turn when there are too few: with 3 of them, photo 4 comes from
    // original 1.
    const fs::path& original = originals[i % originals.size()];
    // The exclamation mark makes ImageMagick give exactly this size, even if the proportions
    // change.
    const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height) + "!";
    if (Run({ConvertProgram(), original.string(), "-resize", size, "-attenuate", "0.4", "+noise", "Gaussian", "-interlace",
             "None", "-quality", std::to_string(shape.quality), files_[i].string()})) {
      return true;
    }
    std::fprintf(stderr, "convert failed on %s\n", original.c_str());
    return false;
  });
}

}  // namespace bench
