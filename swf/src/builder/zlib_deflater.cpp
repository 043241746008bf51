/*
 * Feeds input to zlib in slices and collects the compressed bytes in one growing vector. Add and
 * Finish set up the input and leave the output side to Run, which calls deflate until zlib has
 * taken the input or ended the stream. The Add calls come first; one Finish closes the stream and
 * gives the vector away.
 */
#include "zlib_deflater.h"

#include <algorithm>
#include <string>

#include "swf/swf_error.h"

namespace swf::builder {

namespace {
// zlib counts in 32-bit units: larger inputs are handed over in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;
constexpr std::size_t kMinimumRoom = 64 * 1024;
}  // namespace

ZlibDeflater::ZlibDeflater(std::size_t expectedInput) {
  if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) throw SwfError("zlib cannot start compressing");
  // Half the expected input, but at least 64 KiB and at most 512 MiB: 1 MiB expected reserves 512
  // KiB.
  out_.reserve(std::max(kMinimumRoom, std::min(expectedInput, kSlice) / 2));
}

ZlibDeflater::~ZlibDeflater() { deflateEnd(&stream_); }

void ZlibDeflater::Run(int flush) {
  for (;;) {
    if (out_.capacity() - out_.size() < kMinimumRoom / 4) out_.reserve(out_.capacity() * 2);
    const std::size_t before = out_.size();
    const std::size_t room = std::min(out_.capacity() - before, kSlice);
    out_.resize(before + room);
    stream_.next_out = out_.data() + before;
    stream_.avail_out = static_cast<uInt>(room);
    const int result = deflate(&stream_, flush);
    out_.resize(before + room - stream_.avail_out);
    if (result == Z_STREAM_ERROR) throw SwfError("zlib compression failed");
    // Output room left over means zlib has used up the input; when finishing, Z_STREAM_END is what
    // tells that the trailer is out.
    if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_out != 0) return;
  }
}

void ZlibDeflater::Add(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t slice = std::min(bytes.size(), kSlice);
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(slice);
    Run(Z_NO_FLUSH);
    bytes = bytes.subspan(slice);
  }
}

std::vector<std::uint8_t> ZlibDeflater::Finish() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  Run(Z_FINISH);
  return std::move(out_);
}

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> bytes) {
  ZlibDeflater deflater(bytes.size());
  deflater.Add(bytes);
  return deflater.Finish();
}

}  // namespace swf::builder
