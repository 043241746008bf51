// Resampling of a whole picture, through the row resampler.

#include "image/photo_stream.h"
#include "image/picture.h"
#include "row_resampler.h"

namespace imaging {

Picture Resample(const Picture& source, Size size, const DecodeLimits& limits) {
  if (source.Empty()) throw ImageError("resize: no picture");
  PictureSink target(size, limits);
  StreamScratch scratch;
  detail::RowResampler resampler(source.Dimensions(), size, target, scratch);
  for (int y = 0; y < source.Height(); ++y) resampler.Row(source.Row(y));
  return target.Take();
}

}  // namespace imaging
