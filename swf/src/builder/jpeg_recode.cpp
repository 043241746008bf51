#include "jpeg_recode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "swf/swf_error.h"

namespace swf::builder {

namespace {

// A progressive picture carries about ten scans; thousands are an attack on the decoding time.
constexpr int kMostScans = 500;

// libjpeg reports errors through a callback that jumps back to the setjmp in Recode, whose own
// locals are all trivial, so no C++ destructor is skipped; what needs cleaning up lives in the
// caller's RecodeJob.
struct ErrorManager {
  jpeg_error_mgr base;  // first, so that libjpeg's pointer is also ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void AbortWith(j_common_ptr info, const char* text) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(manager->message, sizeof manager->message, "%s", text);
  std::longjmp(manager->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Damaged or missing picture data ends the conversion: a broken photo must fail, not come out
// grey. Harmless warnings pass.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      OnError(info);
    default:
      ++info->err->num_warnings;
  }
}

void OnProgress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) {
    AbortWith(info, "too many progressive scans");
  }
}

struct RecodeJob {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  ErrorManager inError{};
  ErrorManager outError{};
  jpeg_progress_mgr progress{};
  bool inCreated = false;
  bool outCreated = false;
  unsigned char* outBuffer = nullptr;
  unsigned long outSize = 0;
  JSAMPARRAY row = nullptr;
  std::span<const std::uint8_t> bytes;
  JpegRecodeResult* result = nullptr;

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
  job.in.err = jpeg_std_error(&job.inError.base);
  job.inError.base.error_exit = OnError;
  job.inError.base.emit_message = OnMessage;
  if (setjmp(job.inError.jump)) return false;
  jpeg_create_decompress(&job.in);
  job.inCreated = true;
  job.progress.progress_monitor = OnProgress;
  job.in.progress = &job.progress;
  jpeg_mem_src(&job.in, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
  jpeg_read_header(&job.in, TRUE);
  job.result->progressive = job.in.progressive_mode != 0;
  job.result->width = job.in.image_width;
  job.result->height = job.in.image_height;
  if (!job.result->progressive) return true;
  if (std::uint64_t{job.in.image_width} * job.in.image_height > kMaxRecodePixels) {
    AbortWith(reinterpret_cast<j_common_ptr>(&job.in), "picture too large to convert");
  }
  jpeg_start_decompress(&job.in);

  job.out.err = jpeg_std_error(&job.outError.base);
  job.outError.base.error_exit = OnError;
  if (setjmp(job.outError.jump)) {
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
  jpeg_set_defaults(&job.out);
  jpeg_start_compress(&job.out, TRUE);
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
