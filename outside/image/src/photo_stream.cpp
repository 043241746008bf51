// The photo streams of the formats, the JPEG file output and the sinks of whole pictures.

#include "image/photo_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "decoders.h"
#include "jpeg_codec.h"
#include "platform/files.h"
#include "platform/regular_file.h"
#include "row_resampler.h"

namespace imaging {
namespace {

using detail::RowResampler;

// A stream over an open file; the formats below decode from it.
class FileStream : public PhotoStream {
 protected:
  // Takes over the descriptor but keeps just a reference to scratch, which must outlive the
  // stream. The parameters are moved from here, so the derived classes have to use fd_ and not fd.
  FileStream(platform::UniqueFd fd, std::filesystem::path path, StreamScratch& scratch, const DecodeLimits& limits)
      : fd_(std::move(fd)), path_(std::move(path)), scratch_(scratch), limits_(limits) {}

  // Hands every row of a decoded picture (all of it in memory) to the resampler.
  static void ResampleRows(const Picture& picture, RowResampler& resampler) {
    for (int y = 0; y < picture.Height(); ++y) resampler.Row(picture.Row(y));
  }
  // Catches a decoder that returns without an error before it has delivered every row, which would
  // leave the target picture incomplete.
  static void CheckRowsIn(const RowResampler& resampler, Size decoded) {
    if (resampler.RowsIn() != decoded.height) throw ImageError("picture: rows are missing");
  }

  // Held in the base, so it is opened before the derived class's decoder is made and closed after
  // that is destroyed; the decoders use the descriptor without owning it.
  platform::UniqueFd fd_;
  std::filesystem::path path_;
  // The JPEG decoder keeps a pointer into scratch.input from its construction on, so no other
  // stream may use the same scratch while this one is still to be read.
  StreamScratch& scratch_;
  DecodeLimits limits_;
};

class JpegStream final : public FileStream {
 public:
  JpegStream(platform::UniqueFd fd, std::filesystem::path path, StreamScratch& scratch, const DecodeLimits& limits)
      : FileStream(std::move(fd), std::move(path), scratch, limits), decoder_(fd_.Get(), scratch.input, limits) {}

  Size Dimensions() const noexcept override { return decoder_.Dimensions(); }

  // The resampler is counted from the reduced size, not the full one. For a 4000 x 3000 photo and
  // a target of 800 x 600, scale 1/8 gives 500 x 375, which is too small, so 1/4 is chosen and the
  // resampler takes in 1000 x 750.
  std::uint64_t MemoryNeeded(Size target) const override {
    const Size scaled = decoder_.ChooseScale(target);
    return decoder_.MemoryNeeded(target) + RowResampler::MemoryNeeded(scaled, target);
  }

  // The background is ignored because a JPEG has no alpha. This works once per stream, and
  // MemoryNeeded has to be asked before it: afterwards the file has been read through and libjpeg
  // no longer holds a header to choose a scale from.
  void Read(Size target, Colour, RowSink& sink) override {
    const Size scaled = decoder_.ChooseScale(target);
    RowResampler resampler(scaled, target, sink, scratch_);
    // The estimate is passed as the limit, so libjpeg fails rather than allocate more than
    // MemoryNeeded promised. Decode chooses the scale again from the same target, so its rows have
    // the width the resampler was made for.
    decoder_.Decode(target, decoder_.MemoryNeeded(target), resampler, scratch_.rows);
    CheckRowsIn(resampler, scaled);
  }

 private:
  // Choosing the scale changes the decoder's output size only; Read and the estimate agree.
  mutable detail::JpegDecoder decoder_;
};

// A format whose decoder hands out rows as it decodes them (PNG rows, TIFF strips): each row is
// flattened over the background and resampled at once. Premultiplied: whether the decoder gives
// colours already multiplied by their alpha (libtiff's RGBA reader does).
template <class Decoder, bool Premultiplied>
class RowStream final : public FileStream {
 public:
  // The decoder is made from the file, decoderArgs and the limits.
  template <class... DecoderArgs>
  RowStream(platform::UniqueFd fd, std::filesystem::path path, StreamScratch& scratch, const DecodeLimits& limits,
            DecoderArgs&&... decoderArgs)
      : FileStream(std::move(fd), std::move(path), scratch, limits),
        decoder_(fd_.Get(), std::forward<DecoderArgs>(decoderArgs)..., limits) {}

  Size Dimensions() const noexcept override { return decoder_.Dimensions(); }
  // These decoders have no reduced scale, so the resampler is counted from the full picture size.
  std::uint64_t MemoryNeeded(Size target) const override {
    return decoder_.MemoryNeeded() + RowResampler::MemoryNeeded(Dimensions(), target);
  }

  // Decode pushes each row through the flattener into the resampler and on to sink. The flattener
  // reads from scratch_.rows while it writes to scratch_.flattened, so the two must stay separate
  // buffers.
  void Read(Size target, Colour background, RowSink& sink) override {
    RowResampler resampler(Dimensions(), target, sink, scratch_);
    detail::RowFlattener flattener(resampler, background, Premultiplied, scratch_.flattened, Dimensions().width);
    decoder_.Decode(flattener, scratch_.rows);
    CheckRowsIn(resampler, Dimensions());
  }

 private:
  Decoder decoder_;
};

using PngStream = RowStream<detail::PngDecoder, false>;
using TiffStream = RowStream<detail::TiffDecoder, true>;

// BMP and DIB files are decoded whole: they are read into memory and then decoded.
class BmpStream final : public FileStream {
 public:
  // Reads only the start of the file, enough to know the dimensions; the pixels wait for Read.
  BmpStream(platform::UniqueFd fd, std::filesystem::path path, PictureFormat format, std::uint64_t fileSize,
            StreamScratch& scratch, const DecodeLimits& limits)
      : FileStream(std::move(fd), std::move(path), scratch, limits), format_(format), fileSize_(fileSize) {
    if (fileSize > limits.maxFileBytes) throw ImageError("the file is larger than allowed");
    // Room for the largest info header and the colour masks behind it.
    std::array<std::uint8_t, 14 + 4096 + 16> head{};
    const ssize_t n = ::pread(fd_.Get(), head.data(), head.size(), 0);
    if (n < 0) throw ImageError(std::strerror(errno));
    // A file shorter than the array gives fewer bytes, and the span is cut to them so that the
    // zero filling is not parsed as header.
    const auto bytes = std::span(head).first(static_cast<std::size_t>(n));
    size_ = format == PictureFormat::Bmp ? ReadBmpSize(bytes, limits) : ReadDibSize(bytes, limits);
  }

  Size Dimensions() const noexcept override { return size_; }
  // Counts the file's bytes, the decoded picture and the resampler. Four bytes a pixel cover three
  // of colour and one of alpha: 1000 x 800 adds 3,200,000 bytes.
  std::uint64_t MemoryNeeded(Size target) const override {
    const std::uint64_t pixels = static_cast<std::uint64_t>(size_.width) * static_cast<std::uint64_t>(size_.height);
    return fileSize_ + pixels * 4 + RowResampler::MemoryNeeded(size_, target);
  }

  void Read(Size target, Colour background, RowSink& sink) override {
    std::vector<std::byte> file = platform::ReadFileBytes(fd_.Get(), path_, limits_.maxFileBytes);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    const Picture picture = Flatten(DecodeAs(format_, bytes, limits_), background);
    file = {};
    // Made from the decoded picture's own size rather than size_, because the file has been read
    // afresh since the header was parsed.
    RowResampler resampler(picture.Dimensions(), target, sink, scratch_);
    ResampleRows(picture, resampler);
  }

 private:
  // A packed DIB's size from its info header (there is no file header to read it through).
  static Size ReadDibSize(std::span<const std::uint8_t> head, const DecodeLimits& limits) {
    std::vector<std::uint8_t> asFile(14 + head.size());
    asFile[0] = 'B';
    asFile[1] = 'M';
    std::memcpy(asFile.data() + 14, head.data(), head.size());
    return ReadBmpSize(asFile, limits);
  }

  PictureFormat format_;
  // The size when the file was opened; used for the memory estimate, while Read applies the byte
  // limit again.
  std::uint64_t fileSize_;
  Size size_;
};

}  // namespace

// Picks the stream by the file's first bytes, not by its extension. The stream's constructor reads
// the header, so a damaged one fails here and not in Read.
std::unique_ptr<PhotoStream> PhotoStream::Open(const std::filesystem::path& path, StreamScratch& scratch,
                                               const DecodeLimits& limits) {
  try {
    platform::UniqueFd fd = platform::OpenRegularFile(path);
    struct stat info{};
    if (::fstat(fd.Get(), &info) != 0) throw std::system_error(errno, std::generic_category(), path.string());
    std::array<std::uint8_t, 16> head{};
    // pread leaves the file position at the start, which the JPEG decoder needs because it reads
    // on from the current position.
    const ssize_t n = ::pread(fd.Get(), head.data(), head.size(), 0);
    if (n < 0) throw std::system_error(errno, std::generic_category(), path.string());
    const auto format = SniffFormat(std::span(head).first(static_cast<std::size_t>(n)));
    if (!format) throw ImageError("not a BMP, DIB, JPEG, PNG or TIFF file");
    switch (*format) {
      case PictureFormat::Jpeg: return std::make_unique<JpegStream>(std::move(fd), path, scratch, limits);
      // The last argument is handed to the decoder between the descriptor and the limits: the
      // input buffer for PNG, the file size for TIFF.
      case PictureFormat::Png: return std::make_unique<PngStream>(std::move(fd), path, scratch, limits, scratch.input);
      case PictureFormat::Tiff:
        return std::make_unique<TiffStream>(std::move(fd), path, scratch, limits, static_cast<std::uint64_t>(info.st_size));
      case PictureFormat::Bmp:
      case PictureFormat::Dib:
        return std::make_unique<BmpStream>(std::move(fd), path, *format, static_cast<std::uint64_t>(info.st_size), scratch,
                                           limits);
    }
    throw ImageError("picture: unknown format");
  } catch (const std::system_error& e) {
    // Keeps the system's reason alone; the path that was put into the exceptions above is dropped.
    throw ImageError(e.code().message());
  }
}

void FileOutput::Write(std::span<const std::uint8_t> bytes) {
  // errno must still be that of the failed write. Under JpegStreamWriter this exception is caught
  // before it reaches libjpeg's frames, and its message is thrown again unchanged.
  if (!platform::WriteAll(fd_, std::as_bytes(bytes))) throw ImageError(std::string("cannot write the JPEG: ") + std::strerror(errno));
}

void PictureSink::Row(const std::uint8_t* bgr) {
  // Checked before the copy, so a surplus row never writes past the picture.
  if (next_ >= picture_.Height()) throw ImageError("picture: more rows than the picture has");
  std::memcpy(picture_.Row(next_++), bgr, static_cast<std::size_t>(picture_.Width()) * 3);
}

void StreamBmpImage(std::span<const std::uint8_t> image, Size target, Colour background, RowSink& sink,
                    StreamScratch& scratch, const DecodeLimits& limits) {
  // Plain 24-bit rows go to the resampler straight from image, without a decoded copy; they have
  // no alpha, so background matters only for the other kinds below.
  if (const auto plain = detail::FindPlainBmpRows(image, limits)) {
    RowResampler resampler(plain->size, target, sink, scratch);
    for (int y = 0; y < plain->size.height; ++y) {
      // The offset is signed because step is negative for a bottom-up picture. With 100 rows of
      // 300 bytes from offset 54, top is 29754 and step -300, so row 99 lies at 54.
      resampler.Row(image.data() + static_cast<std::ptrdiff_t>(plain->top) + plain->step * y);
    }
    return;
  }
  const Picture picture = Flatten(DecodeAs(PictureFormat::Bmp, image, limits), background);
  RowResampler resampler(picture.Dimensions(), target, sink, scratch);
  for (int y = 0; y < picture.Height(); ++y) resampler.Row(picture.Row(y));
}

namespace detail {

PictureCollector::PictureCollector(Size size, bool alpha, bool premultiplied, const DecodeLimits& limits)
    : decoded_{Picture(size.width, size.height, limits), {}, premultiplied} {
  // Without alpha the vector stays empty, which is how Row knows to drop the fourth channel.
  if (alpha) decoded_.alpha.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
}

void PictureCollector::Row(const std::uint8_t* pixels, int channels) {
  Picture& picture = decoded_.picture;
  if (next_ >= picture.Height()) throw ImageError("picture: more rows than the picture has");
  const int width = picture.Width();
  std::uint8_t* out = picture.Row(next_);
  if (channels == 3) {
    std::memcpy(out, pixels, static_cast<std::size_t>(width) * 3);
  } else {
    std::uint8_t* alpha = decoded_.alpha.empty()
                              ? nullptr
                              : decoded_.alpha.data() + static_cast<std::size_t>(next_) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      std::memcpy(out + 3 * x, pixels + 4 * x, 3);
      if (alpha) alpha[x] = pixels[4 * x + 3];
    }
  }
  ++next_;
}

RowFlattener::RowFlattener(RowSink& sink, Colour background, bool premultiplied, std::vector<std::uint8_t>& buffer,
                           int width)
    : sink_(sink),
      back_{static_cast<std::uint8_t>(background >> 16), static_cast<std::uint8_t>(background >> 8),
            static_cast<std::uint8_t>(background)},
      premultiplied_(premultiplied),
      buffer_(buffer),
      width_(width) {
  buffer_.resize(static_cast<std::size_t>(width) * 3);
}

void RowFlattener::Row(const std::uint8_t* pixels, int channels) {
  // Rows without alpha pass on uncopied.
  if (channels == 3) {
    sink_.Row(pixels);
    return;
  }
  std::uint8_t* out = buffer_.data();
  for (int x = 0; x < width_; ++x, pixels += 4, out += 3) {
    const unsigned a = pixels[3];
    // Opaque pixels are taken as they are. Otherwise a value of 200 with alpha 128 over 255 gives
    // 100 + 127 = 227; a premultiplied decoder delivers the 100 itself, and multiplying it again
    // would darken the edges.
    for (int c = 0; c < 3; ++c) out[c] = a == 255 ? pixels[c] : BlendOver(pixels[c], a, back_[c], premultiplied_);
  }
  // The next row overwrites this buffer, so the sink must be done with the pixels, or have copied
  // them, when it returns.
  sink_.Row(buffer_.data());
}

}  // namespace detail
}  // namespace imaging
