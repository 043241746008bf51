#pragma once
// Chromira: the photo filters, one filter record at a time on a BMP file image in memory. The
// pre-processing of an export and the photo editor both run every filter through
// TavConvertBitmap, so a photo looks the same in the editor and in the movie.
//
// Filters by name (FilterParam.name, exact lower-case) and their parameters; a parameter
// outside its range is clamped, a filter not listed leaves the picture as it is:
//   "bright"     p1 -100..100: every sample + p1 * 255 / 100 (ImageMagick's -brightness-contrast p1x0).
//   "contrast"   p1 -100..100: samples stretched about the middle grey by tan(pi * (p1 / 100 + 1) / 4)
//                (ImageMagick's -brightness-contrast 0xp1); -100 gives flat grey, 100 a threshold.
//   "blur"       p1 0..10: Gaussian blur with sigma 0.6 * p1 pixels of a 720-pixel-wide picture,
//                scaled with the picture's larger side, so that the editor's working copy and the
//                export's picture look alike; 0 changes nothing.
//   "sharpen"    p1 0..100: unsharp mask of sigma 1 (scaled the same way) and amount p1 / 50.
//   "rotate"     p1 90: a quarter turn to the left (counter-clockwise); -90 (or 270): to the
//                right; 180 (or -180): half a turn; other angles change nothing. p2 is not used.
//   "cutrect"    p1, p2, p3, p4: left, top, right, bottom in 1/10000 of the width (p1, p3) and
//                height (p2, p4); edges are rounded to whole pixels (halves to even) and clamped
//                to the picture; an empty rectangle changes nothing.
//   "oldfilm"    sepia tone: R' = .393R + .769G + .189B, G' = .349R + .686G + .168B,
//                B' = .272R + .534G + .131B (clipped).
//   "negative"   every sample s becomes 255 - s.
//   "gray"       luma .299R + .587G + .114B in all three channels.
//   "blackwhite" luma from 128 up white, below black; with p1 0 the other way round.
// p5, p6 and p7 are not used by any filter.

#include "common/filter_param.h"

// Results of TavConvertBitmap with query 0.
enum ChromiraResult : int {
  kChromiraOk = 0,
  kChromiraBadArgument = 1,     // a null pointer or a negative size
  kChromiraBadBitmap = 2,       // the source is not a readable BMP file image
  kChromiraTargetTooSmall = 3,  // the target has fewer bytes than the query gave
  kChromiraFailed = 4,          // out of memory
};

extern "C" {

// Applies one filter to a BMP file image (any BMP form; transparent parts are laid over white).
// With query non-zero the target is not touched and the result is the size in bytes of the
// filtered BMP file image, 0 when the source cannot be read. With query 0 the filtered image, a
// 24-bit BMP, is written into the target and the result is a ChromiraResult. The source is not
// changed; the caller owns both buffers.
int TavConvertBitmap(const void* source, int sourceSize, void* target, int targetSize, const FilterParam* filter,
                     int query);

}  // extern "C"

using TavConvertBitmapProc = int (*)(const void*, int, void*, int, const FilterParam*, int);

// The file the library is loaded from at run time, in the program's folder, and its entry.
inline constexpr char kChromiraLibraryFile[] = "Chromira.so";
inline constexpr char kTavConvertBitmapName[] = "TavConvertBitmap";
