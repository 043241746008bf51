/*
 * Turns a progressive JPEG into a baseline one in memory, and reports size and kind for other
 * readable JPEGs too. RecodeProgressiveJpeg owns a RecodeJob holding both libjpeg objects, and
 * Recode drives it: header, size check, decoder, encoder, then one row at a time. An error from
 * either object ends as a false return with its text in inError, which the caller throws as an
 * SwfError.
 */
#include "jpeg_recode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/jpeg_errors.h"
#include "swf/swf_error.h"

namespace swf::builder {

namespace {

// Everything one conversion must clean up. libjpeg's errors jump back to the setjmp in Recode,
// whose own locals are all trivial, so the cleaning up happens here, in the caller's frame.
struct RecodeJob {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  platform::JpegErrorManager inError{};
  platform::JpegErrorManager outError{};
  jpeg_progress_mgr progress{};
  bool inCreated = false;
  bool outCreated = false;
  // libjpeg's memory destination allocates this with malloc, so free releases it; pointer and size
  // are final once jpeg_finish_compress has run.
  unsigned char* outBuffer = nullptr;
  unsigned long outSize = 0;
  JSAMPARRAY row = nullptr;
  std::span<const std::uint8_t> bytes;
  JpegRecodeResult* result = nullptr;

  // The libjpeg structs point at their neighbours in this object (error managers, progress,
  // outBuffer), so a copied job would still refer to the old one.
  RecodeJob() = default;
  RecodeJob(const RecodeJob&) = delete;
  RecodeJob& operator=(const RecodeJob&) = delete;
  ~RecodeJob() {
    if (outCreated) jpeg_destroy_compress(&out);
    if (inCreated) jpeg_destroy_decompress(&in);
    std::free(outBuffer);
  }
};

// True on success; on failure the message is in the job's error managers.
bool Recode(RecodeJob& job) {
  platform::InstallJpegErrorManager(job.inError, job.in);
  if (setjmp(job.inError.jump)) return false;
  jpeg_create_decompress(&job.in);
  job.inCreated = true;
  job.progress.progress_monitor = platform::JpegLimitScans;
  // Set after jpeg_create_decompress, which zeroes the struct apart from its error manager and
  // client data.
  job.in.progress = &job.progress;
  jpeg_mem_src(&job.in, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
  jpeg_read_header(&job.in, TRUE);
  job.result->progressive = job.in.progressive_mode != 0;
  job.result->width = job.in.image_width;
  job.result->height = job.in.image_height;
  if (!job.result->progressive) return true;
  // Checked before jpeg_start_decompress buffers the picture: 12000 x 8000 is 96 million and
  // passes, 12000 x 9000 is 108 million and stops.
  if (std::uint64_t{job.in.image_width} * job.in.image_height > kMaxRecodePixels) {
    platform::JpegAbortWith(reinterpret_cast<j_common_ptr>(&job.in), "picture too large to convert");
  }
  jpeg_start_decompress(&job.in);

  platform::InstallJpegErrorManager(job.outError, job.out);
  if (setjmp(job.outError.jump)) {
    // RecodeProgressiveJpeg reads inError alone, so the encoder's message moves there.
    std::snprintf(job.inError.message, sizeof job.inError.message, "%s", job.outError.message);
    return false;
  }
  jpeg_create_compress(&job.out);
  job.outCreated = true;
  jpeg_mem_dest(&job.out, &job.outBuffer, &job.outSize);
  job.out.image_width = job.in.output_width;
  job.out.image_height = job.in.output_height;
  job.out.input_components = job.in.output_components;
  job.out.in_color_space = job.in.out_color_space;
  // The defaults depend on in_color_space, so that is set first.
  jpeg_set_defaults(&job.out);
  jpeg_start_compress(&job.out, TRUE);
  // The row lives in the decoder's image pool and is released with it.
  job.row = (*job.in.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job.in), JPOOL_IMAGE,
                                         job.in.output_width * static_cast<JDIMENSION>(job.in.output_components), 1);
  while (job.in.output_scanline < job.in.output_height) {
    jpeg_read_scanlines(&job.in, job.row, 1);
    jpeg_write_scanlines(&job.out, job.row, 1);
  }
  jpeg_finish_compress(&job.out);
  jpeg_finish_decompress(&job.in);
  return true;
}

}  // namespace

JpegRecodeResult RecodeProgressiveJpeg(std::span<const std::uint8_t> jpeg) {
  JpegRecodeResult result;
  RecodeJob job;
  job.bytes = jpeg;
  job.result = &result;
  if (!Recode(job)) throw SwfError(std::string("JPEG cannot be converted: ") + job.inError.message);
  if (result.progressive) result.baseline.assign(job.outBuffer, job.outBuffer + job.outSize);
  return result;
}

}  // namespace swf::builder
