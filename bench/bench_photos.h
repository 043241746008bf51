#pragma once
// Camera-sized test photos for the picture benchmarks, and ImageMagick's convert as the
// yardstick.
//
// Photos: the JPEGs in $TAVRINO_BENCH_PHOTOS, else the real photographs of Debian's
// mate-backgrounds package (apt-get install mate-backgrounds), each scaled up to 4000 x 3000
// (12 megapixels) with a little grain so that its file is as large as a camera's. A folder in
// $TAVRINO_BENCH_PHOTOS that holds enough photos of the asked size is used as it stands. The convert
// program is $TAVRINO_BENCH_CONVERT, else "convert" from PATH.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The picture size the photos are shrunk to: an 800 x 600 movie's picture area.
inline constexpr int kBoxWidth = 800;
inline constexpr int kBoxHeight = 600;

// Runs a program without a shell and waits for it; true when it exited with 0.
bool Run(std::vector<std::string> arguments);

const char* ConvertProgram();

// Takes the option --photos=N out of the arguments (before Google Benchmark reads them) and
// answers N, or defaultCount without a valid option.
std::size_t TakePhotoCount(int& argc, char** argv, std::size_t defaultCount);

// The machine's cores (at least 1).
unsigned Cores();

// Runs work(i) for every i below count on workers threads (the calling one among them), each
// taking the next index; false when any call returned false.
bool ForEachIndex(std::size_t count, unsigned workers, const std::function<bool(std::size_t index)>& work);

// ImageMagick shrinking source to fit width x height, with its JPEG size hint.
bool ImageMagickShrink(const std::filesystem::path& source, const std::filesystem::path& output, int width, int height);

// The least a JPEG photo's shrinking can cost: libjpeg-turbo decodes source at the smallest of its
// fast DCT scales whose output still covers width x height and encodes that picture again at
// quality 90 (no resampling, no filter).
bool JpegTurboShrink(const std::filesystem::path& source, const std::filesystem::path& output, int width, int height);

// The pixel size of a JPEG file, {0, 0} when it cannot be read.
std::pair<int, int> JpegSize(const std::filesystem::path& file);

// A folder of count photos (12 megapixels unless told) made on all cores, removed with the object.
class BenchPhotos {
 public:
  BenchPhotos() = default;
  BenchPhotos(const BenchPhotos&) = delete;
  BenchPhotos& operator=(const BenchPhotos&) = delete;
  ~BenchPhotos();

  // The photos' pixel size and JPEG quality; they are always baseline JPEGs, as cameras write.
  struct Shape {
    int width = 4000;
    int height = 3000;
    int quality = 92;
  };

  // False (with a message on stderr) when there are no source photos or convert failed.
  bool Make(std::size_t count, const std::string& folderName, Shape shape);
  bool Make(std::size_t count, const std::string& folderName) { return Make(count, folderName, Shape{}); }

  const std::filesystem::path& Folder() const { return folder_; }
  const std::vector<std::filesystem::path>& Files() const { return files_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> files_;
};

}  // namespace bench
