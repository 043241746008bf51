#pragma once
// Error handling for libjpeg(-turbo), shared by everything that decodes or encodes JPEG.
// libjpeg reports errors by calling back; the callbacks here jump back to the setjmp of the
// caller, whose own locals must all be trivial so that no C++ destructor is skipped. Header only:
// the including library links libjpeg itself.
//
// Use: install the manager into the codec struct, then `if (setjmp(manager.jump)) fail with
// manager.message;` before the first libjpeg call.

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace platform {

// A progressive JPEG may carry any number of scans, each one a pass over the whole picture;
// real files have about ten. More than this is an attack on the decoding time.
inline constexpr int kMostProgressiveJpegScans = 500;

struct JpegErrorManager {
  jpeg_error_mgr base;  // first, so that libjpeg's pointer is also ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Ends the current libjpeg call with a message of ours.
[[noreturn]] inline void JpegAbortWith(j_common_ptr info, const char* text) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  std::snprintf(manager->message, sizeof manager->message, "%s", text);
  std::longjmp(manager->jump, 1);
}

[[noreturn]] inline void JpegOnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  info->err->format_message(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings about damaged or missing data end the work: a truncated or corrupt photo must fail,
// not come out grey. Harmless warnings (stray bytes before a marker, odd metadata) pass.
inline void JpegOnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace output
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      JpegOnError(info);
    default:
      ++info->err->num_warnings;
  }
}

// A progress monitor for decompressors that stops pictures with too many scans.
inline void JpegLimitScans(j_common_ptr info) {
  if (!info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostProgressiveJpegScans) {
    JpegAbortWith(info, "too many progressive scans");
  }
}

// Points the codec struct (jpeg_compress_struct or jpeg_decompress_struct) at the manager.
template <class CodecStruct>
void InstallJpegErrorManager(JpegErrorManager& manager, CodecStruct& codec) {
  codec.err = jpeg_std_error(&manager.base);
  manager.base.error_exit = JpegOnError;
  manager.base.emit_message = JpegOnMessage;
  manager.message[0] = '\0';
}

}  // namespace platform
