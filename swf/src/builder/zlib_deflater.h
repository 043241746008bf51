#pragma once
// Compresses bytes handed over piece by piece into one zlib stream at the default level, as the
// lossless bitmaps and the JPEG alpha planes carry their data.

#include <cstdint>
#include <span>
#include <vector>

#include <zlib.h>

namespace swf::builder {

class ZlibDeflater {
 public:
  // expectedInput sizes the output buffer once. Throws SwfError when zlib cannot start.
  explicit ZlibDeflater(std::size_t expectedInput = 0);
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;
  ~ZlibDeflater();

  void Add(std::span<const std::uint8_t> bytes);
  // Ends the stream and hands the compressed bytes over; the deflater is then used up.
  std::vector<std::uint8_t> Finish();

 private:
  void Run(int flush);

  z_stream stream_{};
  std::vector<std::uint8_t> out_;
};

// The bytes compressed in one go.
std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> bytes);

}  // namespace swf::builder
