// JPEG through libjpeg-turbo: header reading, decoding at a reduced DCT scale row by row, and
// baseline encoding row by row. libjpeg reports errors by calling back; the callback jumps back
// to the setjmp of one of the small Guarded functions below, whose own locals are all trivial,
// so no C++ destructor is skipped; the objects that need cleaning up live in the callers.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decoders.h"
#include "jpeg_codec.h"
#include "platform/jpeg_errors.h"

namespace imaging {
namespace detail {
namespace {

using platform::JpegAbortWith;
using platform::JpegErrorManager;

constexpr std::size_t kFileBlockBytes = 64 * 1024;
// libjpeg's own state beyond its picture buffers (tables, pools, one MCU row of coefficients).
constexpr std::uint64_t kDecoderStateBytes = 512 * 1024;

// Adobe writes CMYK inverted; other writers store plain ink values.
void CmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned c = inverted ? cmyk[0] : 255 - cmyk[0];
    const unsigned m = inverted ? cmyk[1] : 255 - cmyk[1];
    const unsigned y = inverted ? cmyk[2] : 255 - cmyk[2];
    const unsigned k = inverted ? cmyk[3] : 255 - cmyk[3];
    bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
  }
}

// Runs one libjpeg call; false when libjpeg reported an error (the message is in error). C++
// exceptions (the picture size checks, memory) pass through: no libjpeg frame is active then.
template <class Call>
bool Guarded(JpegErrorManager& error, Call call) {
  if (setjmp(error.jump)) return false;
  call();
  return true;
}

}  // namespace

// A file read in blocks through the scratch's input buffer.
struct JpegDecoder::FileSource {
  jpeg_source_mgr base;  // first, so that libjpeg's pointer is also ours
  int fd = -1;
  std::uint8_t* buffer = nullptr;
  std::size_t capacity = 0;
  int readError = 0;

  static void Init(j_decompress_ptr) {}
  static void Term(j_decompress_ptr) {}

  static boolean Fill(j_decompress_ptr info) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    ssize_t n;
    do {
      n = ::read(source->fd, source->buffer, source->capacity);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      source->readError = errno;
      JpegAbortWith(reinterpret_cast<j_common_ptr>(info), std::strerror(errno));
    }
    if (n == 0) {
      // The file ended inside the picture: an end marker lets libjpeg say so (as an error here).
      WARNMS(info, JWRN_JPEG_EOF);
      source->buffer[0] = 0xFF;
      source->buffer[1] = JPEG_EOI;
      n = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = static_cast<std::size_t>(n);
    return TRUE;
  }

  static void Skip(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    if (count <= 0) return;
    auto left = static_cast<std::size_t>(count);
    if (left <= source->base.bytes_in_buffer) {
      source->base.next_input_byte += left;
      source->base.bytes_in_buffer -= left;
      return;
    }
    left -= source->base.bytes_in_buffer;
    source->base.bytes_in_buffer = 0;
    // Past the end of the file the next read finds nothing, which ends the picture as above.
    if (::lseek(source->fd, static_cast<off_t>(left), SEEK_CUR) < 0) {
      source->readError = errno;
      JpegAbortWith(reinterpret_cast<j_common_ptr>(info), std::strerror(errno));
    }
  }
};

// A constructor that throws runs no destructor: libjpeg's memory is given back here instead.
template <class Work>
void JpegDecoder::ReleasingOnFailure(Work&& work) {
  try {
    work();
  } catch (...) {
    jpeg_destroy_decompress(&info_);
    throw;
  }
}

JpegDecoder::JpegDecoder(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) : limits_(limits) {
  ReleasingOnFailure([&] {
    Begin();
    if (!Guarded(error_, [&] {
          jpeg_mem_src(&info_, bytes.data(), static_cast<unsigned long>(bytes.size()));
          jpeg_read_header(&info_, TRUE);
        })) {
      Fail();
    }
    CheckHeader();
  });
}

JpegDecoder::JpegDecoder(int fd, std::vector<std::uint8_t>& buffer, const DecodeLimits& limits)
    : limits_(limits), file_(std::make_unique<FileSource>()) {
  ReleasingOnFailure([&] {
    Begin();
    buffer.resize(std::max(buffer.size(), kFileBlockBytes));
    file_->fd = fd;
    file_->buffer = buffer.data();
    file_->capacity = buffer.size();
    file_->base.init_source = FileSource::Init;
    file_->base.fill_input_buffer = FileSource::Fill;
    file_->base.skip_input_data = FileSource::Skip;
    file_->base.resync_to_restart = jpeg_resync_to_restart;
    file_->base.term_source = FileSource::Term;
    info_.src = &file_->base;
    if (!Guarded(error_, [&] { jpeg_read_header(&info_, TRUE); })) Fail();
    CheckHeader();
  });
}

JpegDecoder::~JpegDecoder() { jpeg_destroy_decompress(&info_); }

void JpegDecoder::Begin() {
  platform::InstallJpegErrorManager(error_, info_);
  if (!Guarded(error_, [&] { jpeg_create_decompress(&info_); })) Fail();
  info_.mem->max_memory_to_use = static_cast<long>(std::min<std::int64_t>(limits_.maxPixels * 8, 1l << 31));
  progress_.progress_monitor = platform::JpegLimitScans;
  info_.progress = &progress_;
}

void JpegDecoder::CheckHeader() {
  size_ = {static_cast<int>(info_.image_width), static_cast<int>(info_.image_height)};
  CheckPictureSize(info_.image_width, info_.image_height, limits_, "JPEG");
}

void JpegDecoder::Fail() const { throw ImageError(std::string("JPEG: ") + error_.message); }

Size JpegDecoder::ChooseScale(Size minimum) {
  info_.scale_denom = 8;
  info_.scale_num = 8;
  const bool whole = minimum.width <= 0 && minimum.height <= 0;
  // The smallest of the fast scales whose output still covers the size asked for.
  for (const unsigned eighths : {1u, 2u, 4u, 8u}) {
    if (whole && eighths < 8) continue;
    info_.scale_num = eighths;
    if (!Guarded(error_, [&] { jpeg_calc_output_dimensions(&info_); })) Fail();
    if (info_.output_width >= static_cast<unsigned>(minimum.width) &&
        info_.output_height >= static_cast<unsigned>(minimum.height)) {
      break;
    }
  }
  return {static_cast<int>(info_.output_width), static_cast<int>(info_.output_height)};
}

std::uint64_t JpegDecoder::MemoryNeeded(Size minimum) {
  const Size scaled = ChooseScale(minimum);
  std::uint64_t bytes = kDecoderStateBytes + static_cast<std::uint64_t>(scaled.width) * 4 * 32;
  // A picture of several scans keeps every coefficient of the whole picture until the last one.
  if (jpeg_has_multiple_scans(&info_)) {
    for (int c = 0; c < info_.num_components; ++c) {
      const jpeg_component_info& component = info_.comp_info[c];
      const std::uint64_t blocks = static_cast<std::uint64_t>(component.width_in_blocks + component.h_samp_factor) *
                                   (component.height_in_blocks + component.v_samp_factor);
      bytes += blocks * DCTSIZE2 * sizeof(JCOEF);
    }
  }
  return bytes;
}

Size JpegDecoder::Decode(Size minimum, std::uint64_t memoryLimit, RowSink& sink, std::vector<std::uint8_t>& rows) {
  const Size scaled = ChooseScale(minimum);
  const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
  info_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info_.dct_method = JDCT_ISLOW;
  if (memoryLimit > 0) info_.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(memoryLimit, 1ul << 31));
  // A picture decoded at a reduced scale is shrunk further anyway: plain chroma upsampling
  // (merged with the colour conversion) then costs nothing visible and saves a fifth of the time.
  if (info_.scale_num < info_.scale_denom) info_.do_fancy_upsampling = FALSE;
  if (!Guarded(error_, [&] { jpeg_start_decompress(&info_); })) Fail();
  if (info_.output_components != (cmyk ? 4 : 3)) throw ImageError("JPEG: unexpected colour components");

  const std::size_t rowBytes = static_cast<std::size_t>(scaled.width) * static_cast<std::size_t>(info_.output_components);
  const int batch = std::max(1, info_.rec_outbuf_height);
  const std::size_t bgrBytes = static_cast<std::size_t>(scaled.width) * 3;
  rows.resize(rowBytes * static_cast<std::size_t>(batch) + (cmyk ? bgrBytes : 0));
  JSAMPROW pointers[8];
  for (int i = 0; i < batch && i < 8; ++i) pointers[i] = rows.data() + rowBytes * static_cast<std::size_t>(i);
  std::uint8_t* converted = rows.data() + rowBytes * static_cast<std::size_t>(batch);
  while (info_.output_scanline < info_.output_height) {
    JDIMENSION got = 0;
    if (!Guarded(error_, [&] { got = jpeg_read_scanlines(&info_, pointers, static_cast<JDIMENSION>(std::min(batch, 8))); })) {
      Fail();
    }
    for (JDIMENSION i = 0; i < got; ++i) {
      if (cmyk) {
        CmykToBgr(pointers[i], converted, scaled.width, info_.saw_Adobe_marker);
        sink.Row(converted);
      } else {
        sink.Row(pointers[i]);
      }
    }
  }
  if (!Guarded(error_, [&] { jpeg_finish_decompress(&info_); })) Fail();
  return scaled;
}

DecodedPicture DecodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Size minimum) {
  JpegDecoder decoder(bytes, limits);
  PictureSink picture(decoder.ChooseScale(minimum), limits);
  std::vector<std::uint8_t> rows;
  decoder.Decode(minimum, 0, picture, rows);
  return {picture.Take(), {}, false};
}

}  // namespace detail

Size ReadJpegSize(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  return detail::JpegDecoder(bytes, limits).Dimensions();
}

// ------------------------------------------------------------------------ the encoder

struct JpegStreamWriter::State {
  struct Destination {
    jpeg_destination_mgr base;  // first, so that libjpeg's pointer is also ours
    ByteOutput* output = nullptr;
    std::vector<std::uint8_t>* buffer = nullptr;
    std::string writeError;
  };

  jpeg_compress_struct info{};
  platform::JpegErrorManager error{};
  Destination destination;
  int rowsLeft = 0;

  ~State() { jpeg_destroy_compress(&info); }

  static void Init(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    d->base.next_output_byte = d->buffer->data();
    d->base.free_in_buffer = d->buffer->size();
  }

  // Passes a block on; an output that fails ends the encoding with its message.
  static void Pass(j_compress_ptr info, std::size_t count) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    if (!Write(*d, count)) platform::JpegAbortWith(reinterpret_cast<j_common_ptr>(info), d->writeError.c_str());
  }
  // The jump happens outside of the handler, so the exception object is gone by then.
  static bool Write(Destination& d, std::size_t count) noexcept {
    try {
      d.output->Write({d.buffer->data(), count});
      return true;
    } catch (const std::exception& e) {
      try {
        d.writeError = e.what();
      } catch (...) {
        d.writeError.clear();
      }
      return false;
    }
  }

  static boolean Empty(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    Pass(info, d->buffer->size());
    d->base.next_output_byte = d->buffer->data();
    d->base.free_in_buffer = d->buffer->size();
    return TRUE;
  }

  static void Term(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    Pass(info, d->buffer->size() - d->base.free_in_buffer);
  }

  [[noreturn]] void Fail() const {
    throw ImageError(destination.writeError.empty() ? std::string("JPEG: ") + error.message : destination.writeError);
  }
};

JpegStreamWriter::JpegStreamWriter(ByteOutput& output, Size size, int quality, StreamScratch& scratch)
    : state_(std::make_unique<State>()) {
  if (size.width < 1 || size.height < 1) throw ImageError("JPEG: no picture to write");
  State& s = *state_;
  scratch.output.resize(std::max<std::size_t>(scratch.output.size(), detail::kFileBlockBytes));
  s.destination.output = &output;
  s.destination.buffer = &scratch.output;
  s.destination.base.init_destination = State::Init;
  s.destination.base.empty_output_buffer = State::Empty;
  s.destination.base.term_destination = State::Term;
  s.rowsLeft = size.height;
  platform::InstallJpegErrorManager(s.error, s.info);
  const bool started = detail::Guarded(s.error, [&] {
    jpeg_create_compress(&s.info);
    s.info.dest = &s.destination.base;
    s.info.image_width = static_cast<JDIMENSION>(size.width);
    s.info.image_height = static_cast<JDIMENSION>(size.height);
    s.info.input_components = 3;
    s.info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&s.info);  // JFIF, 4:2:0, Huffman tables of the standard, sequential
    jpeg_set_quality(&s.info, std::clamp(quality, 1, 100), TRUE);
    s.info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&s.info, TRUE);
  });
  if (!started) s.Fail();
}

JpegStreamWriter::~JpegStreamWriter() = default;

void JpegStreamWriter::Row(const std::uint8_t* bgr) {
  State& s = *state_;
  if (s.rowsLeft <= 0) throw ImageError("JPEG: more rows than the picture has");
  JSAMPROW row = const_cast<JSAMPROW>(bgr);
  if (!detail::Guarded(s.error, [&] { jpeg_write_scanlines(&s.info, &row, 1); })) s.Fail();
  --s.rowsLeft;
}

void JpegStreamWriter::Finish() {
  State& s = *state_;
  if (s.rowsLeft != 0) throw ImageError("JPEG: " + std::to_string(s.rowsLeft) + " rows are missing");
  if (!detail::Guarded(s.error, [&] { jpeg_finish_compress(&s.info); })) s.Fail();
}

namespace {

// Collects an encoder's bytes in memory.
class VectorOutput final : public ByteOutput {
 public:
  void Write(std::span<const std::uint8_t> bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  std::vector<std::uint8_t> Take() noexcept { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality) {
  if (picture.Empty()) throw ImageError("JPEG: no picture to write");
  VectorOutput output;
  StreamScratch scratch;
  JpegStreamWriter writer(output, picture.Dimensions(), quality, scratch);
  for (int y = 0; y < picture.Height(); ++y) writer.Row(picture.Row(y));
  writer.Finish();
  return output.Take();
}

}  // namespace imaging
