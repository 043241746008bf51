// Fuzz entry point for TavConvertBitmap: the first bytes choose the filter and its parameters,
// the rest is the BMP file image.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chromira/chromira.h"

namespace {

constexpr const char16_t* kNames[] = {u"bright", u"contrast", u"blur", u"sharpen", u"rotate", u"cutrect",
                                      u"oldfilm", u"negative", u"gray", u"blackwhite", u"unknown"};
constexpr std::size_t kParameterBytes = 6;
constexpr int kLargestOutput = 4 << 20;  // keeps each run fast

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kParameterBytes) return 0;
  FilterParam filter{};
  const char16_t* name = kNames[data[0] % std::size(kNames)];
  for (std::size_t i = 0; name[i] != u'\0'; ++i) filter.name[i] = name[i];
  filter.p1 = static_cast<std::int8_t>(data[1]) * 3;  // -384 .. 381: angles and strengths beyond range
  filter.p2 = data[2] * 50;
  filter.p3 = data[3] * 50;
  filter.p4 = data[4] * 50;
  filter.p5 = data[5];
  const std::uint8_t* bmp = data + kParameterBytes;
  const int bmpSize = static_cast<int>(size - kParameterBytes);
  const int needed = TavConvertBitmap(bmp, bmpSize, nullptr, 0, &filter, 1);
  if (needed <= 0 || needed > kLargestOutput) return 0;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(needed));
  const int result = TavConvertBitmap(bmp, bmpSize, out.data(), needed, &filter, 0);
  // The query and the conversion must agree on whether the picture can be read.
  if (result != kChromiraOk && result != kChromiraBadBitmap) __builtin_trap();
  return 0;
}
