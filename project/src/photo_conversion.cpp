#include "photo_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "image/image.h"
#include "image/picture.h"
#include "platform/files.h"
#include "platform/text.h"

namespace projara {
namespace {

// What the encoder holds beside its rows: tables, one row group of 16 rows.
constexpr std::uint64_t kEncoderBytes = 256 * 1024;

struct Stopped {};

// Passes rows on, and ends the conversion between two rows when a stop is requested.
class StoppableSink final : public imaging::RowSink {
 public:
  StoppableSink(imaging::RowSink& sink, const StopRequest& stop) noexcept : sink_(sink), stop_(stop) {}
  void Row(const std::uint8_t* bgr) override {
    if (stop_.IsSet()) throw Stopped{};
    sink_.Row(bgr);
  }

 private:
  imaging::RowSink& sink_;
  const StopRequest& stop_;
};

// Runs one filter on working; on success the result replaces it (held in storage).
void ApplyFilter(TavConvertBitmapProc convert, const FilterParam& filter, std::span<const std::uint8_t>& working,
                 std::vector<std::uint8_t>& storage) {
  const int sourceSize = static_cast<int>(working.size());
  const int needed = convert(working.data(), sourceSize, nullptr, 0, &filter, 1);
  if (needed <= 0) return;
  std::vector<std::uint8_t> output(static_cast<std::size_t>(needed));
  if (convert(working.data(), sourceSize, output.data(), needed, &filter, 0) != kChromiraOk) return;
  storage = std::move(output);
  working = storage;
}

// The size a picture is written at: shrunk to fit the box with its proportions, never enlarged.
imaging::Size FittedSize(imaging::Size picture, const PhotoSettings& settings) {
  if (picture.width <= settings.width && picture.height <= settings.height) return picture;
  return imaging::FitInside(picture, {settings.width, settings.height});
}

PhotoResult Failed(std::string reason) { return {PhotoResult::Kind::Failed, std::move(reason)}; }

// The photo written into the open output file.
void Convert(imaging::PhotoStream& photo, const PhotoJob& job, const PhotoSettings& settings, int output,
             imaging::StreamScratch& scratch, const StopRequest& stop) {
  const imaging::Size size = FittedSize(photo.Dimensions(), settings);
  imaging::FileOutput file(output);
  const bool filtered = settings.filter != nullptr && !job.filters.empty();
  if (!filtered) {
    // Straight from the decoder through the resampler into the encoder: no picture is held.
    imaging::JpegStreamWriter writer(file, size, imaging::kJpegWriteQuality, scratch);
    StoppableSink rows(writer, stop);
    photo.Read(size, settings.backColour, rows);
    writer.Finish();
    return;
  }
  // The filters take the shrunk picture as a BMP file image.
  imaging::PictureSink collected(size);
  StoppableSink rows(collected, stop);
  photo.Read(size, settings.backColour, rows);
  const imaging::Picture picture = collected.Take();
  std::span<const std::uint8_t> working = picture.FileImage();
  std::vector<std::uint8_t> filteredImage;
  for (const FilterParam& filter : job.filters) ApplyFilter(settings.filter, filter, working, filteredImage);
  // A filter may change the picture's size; it is fitted into the box again.
  const imaging::Size filteredSize = FittedSize(imaging::ReadBmpSize(working), settings);
  imaging::JpegStreamWriter writer(file, filteredSize, imaging::kJpegWriteQuality, scratch);
  imaging::StreamBmpImage(working, filteredSize, settings.backColour, writer, scratch);
  writer.Finish();
}

}  // namespace

PhotoResult ConvertPhoto(const PhotoJob& job, const PhotoSettings& settings, const std::filesystem::path& output,
                         imaging::StreamScratch& scratch, MemoryBudget& budget, const StopRequest& stop) noexcept {
  try {
    const std::unique_ptr<imaging::PhotoStream> photo =
        imaging::PhotoStream::Open(platform::ToUtf8(job.source), scratch);
    const imaging::Size size = FittedSize(photo->Dimensions(), settings);
    const std::uint64_t pictureBytes = imaging::BmpFileSize(size);
    const bool filtered = settings.filter != nullptr && !job.filters.empty();
    // The filters hold the picture and one or two filtered copies of it.
    const std::uint64_t needed = photo->MemoryNeeded(size) + kEncoderBytes + (filtered ? 3 * pictureBytes : 0);
    const std::optional<MemoryBudget::Reservation> reserved = budget.Reserve(needed);
    if (!reserved) return {PhotoResult::Kind::Stopped, {}};

    platform::UniqueFd file(::open(output.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!file.Valid()) return Failed("cannot write " + output.string() + ": " + std::strerror(errno));
    Convert(*photo, job, settings, file.Get(), scratch, stop);
    if (::close(file.Release()) != 0) return Failed("cannot write " + output.string() + ": " + std::strerror(errno));
    return {};
  } catch (const Stopped&) {
    return {PhotoResult::Kind::Stopped, {}};
  } catch (const std::bad_alloc&) {
    return Failed("out of memory");
  } catch (const std::exception& error) {
    return Failed(error.what());
  } catch (...) {
    return Failed("unknown failure");
  }
}

}  // namespace projara
