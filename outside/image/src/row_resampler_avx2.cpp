#include "row_resampler_avx2.h"

#include <algorithm>
#include <cstring>

#include "row_resampler.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVRINO_RESAMPLE_AVX2 1
#include <immintrin.h>
#endif

namespace imaging::detail::avx2 {

namespace {

constexpr int kMostGroups = 2;  // weight pairs per pixel: (0, 1) and, for 3 or 4 taps, (2, 3)
constexpr int kPairLanes = 16;  // int16 weights for two pixels and one weight pair

int Groups(int taps) noexcept { return taps > 2 ? 2 : 1; }

}  // namespace

std::vector<std::int16_t> AcrossWeights(int taps, const std::int32_t* fixed, int width) {
  // For each two neighbouring pixels and each weight pair (k, k + 1): the pair three times (B, G,
  // R) and a zero pair, for the first pixel and then for the second, as Across multiplies them.
  const int groups = Groups(taps);
  const auto pairs = static_cast<std::size_t>(width + 1) / 2;
  std::vector<std::int16_t> weights(pairs * static_cast<std::size_t>(groups * kPairLanes), 0);
  for (int x = 0; x < width; ++x) {
    for (int group = 0; group < groups; ++group) {
      std::int16_t* lanes = weights.data() + (static_cast<std::size_t>(x / 2) * static_cast<std::size_t>(groups) +
                                              static_cast<std::size_t>(group)) * kPairLanes + static_cast<std::size_t>(x % 2) * 8;
      for (int k = 2 * group; k < std::min(2 * group + 2, taps); ++k) {
        const auto weight = static_cast<std::int16_t>(fixed[static_cast<std::size_t>(x * taps + k)]);
        for (int channel = 0; channel < 3; ++channel) lanes[2 * channel + (k % 2)] = weight;
      }
    }
  }
  return weights;
}

std::uint64_t AcrossWeightBytes(int width) noexcept {
  return (static_cast<std::uint64_t>(std::max(width, 0)) + 1) / 2 * kMostGroups * kPairLanes * sizeof(std::int16_t);
}

#ifdef TAVRINO_RESAMPLE_AVX2

#define AVX2_FUNCTION __attribute__((target("avx2")))

bool Usable() noexcept { return __builtin_cpu_supports("avx2"); }

namespace {

constexpr std::int32_t kDownHalf = 1 << (kDownShift - 1);
// Across multiplies column values moved into signed 16 bits (value - 32768); the weights of a
// pixel sum to one, so adding 32768 * one afterwards gives back the unsigned sum.
constexpr std::int32_t kAcrossBias = (1 << (kAcrossShift - 1)) + (32768 << kWeightBits);

// Eight bytes of a row times the weight, as 32-bit lanes: a byte widened to 32 bits is the 16-bit
// pair (byte, 0), the weight the pair (weight, 0), and madd adds their products.
AVX2_FUNCTION inline __m256i Weighted(const std::uint8_t* row, __m256i weight) {
  const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)));
  return _mm256_madd_epi16(bytes, weight);
}

// Sixteen sums shifted into 16 bits, in order (the pack works within 128-bit lanes).
AVX2_FUNCTION inline void StoreShifted(__m256i low, __m256i high, std::uint16_t* column) {
  const __m256i packed = _mm256_packus_epi32(_mm256_srai_epi32(low, kDownShift), _mm256_srai_epi32(high, kDownShift));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(column), _mm256_permute4x64_epi64(packed, 0xD8));
}

template <DownStep Step>
AVX2_FUNCTION void DownLoop(const std::uint8_t* row, std::int32_t weight, std::int32_t* sums, std::uint16_t* column,
                            std::size_t values) noexcept {
  constexpr bool kStart = Step == DownStep::Start || Step == DownStep::Only;
  constexpr bool kFinish = Step == DownStep::Finish || Step == DownStep::Only;
  const __m256i weights = _mm256_set1_epi32(weight);
  const __m256i half = _mm256_set1_epi32(kDownHalf);
  std::size_t i = 0;
  for (; i + 16 <= values; i += 16) {
    __m256i low = Weighted(row + i, weights);
    __m256i high = Weighted(row + i + 8, weights);
    if constexpr (kStart) {
      low = _mm256_add_epi32(low, half);
      high = _mm256_add_epi32(high, half);
    } else {
      low = _mm256_add_epi32(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i)));
      high = _mm256_add_epi32(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i + 8)));
    }
    if constexpr (kFinish) {
      StoreShifted(low, high, column + i);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 8), high);
    }
  }
  for (; i < values; ++i) {
    const std::int32_t sum = (kStart ? kDownHalf : sums[i]) + weight * row[i];
    if constexpr (kFinish) {
      column[i] = static_cast<std::uint16_t>(sum >> kDownShift);
    } else {
      sums[i] = sum;
    }
  }
}

// Two pixels' column values, pixel a in the low lane and b in the high one, moved into signed 16
// bits and shuffled into pairs for madd: B of a and of a + 1, G, R likewise, then a zero pair.
AVX2_FUNCTION inline __m256i PixelPairs(const std::uint16_t* a, const std::uint16_t* b) {
  const __m256i pairs = _mm256_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -128, -128, -128, -128,  //
                                         0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -128, -128, -128, -128);
  const __m256i values = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  return _mm256_shuffle_epi8(_mm256_xor_si256(values, _mm256_set1_epi16(static_cast<std::int16_t>(0x8000))), pairs);
}

// The B, G, R sums of pixels x and x + 1 (one per lane, then an unused sum), shifted to 8 bits.
template <int Groups>
AVX2_FUNCTION inline __m256i TwoPixels(const std::uint16_t* column, const int* first, const std::int16_t* weights, int x) {
  const std::uint16_t* a = column + 3 * static_cast<std::ptrdiff_t>(first[x]);
  const std::uint16_t* b = column + 3 * static_cast<std::ptrdiff_t>(first[x + 1]);
  const std::int16_t* w = weights + static_cast<std::ptrdiff_t>(x / 2) * Groups * kPairLanes;
  __m256i sums = _mm256_madd_epi16(PixelPairs(a, b), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)));
  if constexpr (Groups == 2) {
    sums = _mm256_add_epi32(sums, _mm256_madd_epi16(PixelPairs(a + 6, b + 6),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + kPairLanes))));
  }
  return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(kAcrossBias)), kAcrossShift);
}

template <int Groups>
AVX2_FUNCTION int AcrossLoop(const std::uint16_t* column, const int* first, const std::int16_t* weights, int width,
                             std::uint8_t* out) noexcept {
  // Drops the unused fourth byte of each pixel.
  const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  int x = 0;
  for (; x + 8 <= width; x += 8, out += 24) {
    const __m256i pixels01 = TwoPixels<Groups>(column, first, weights, x);
    const __m256i pixels23 = TwoPixels<Groups>(column, first, weights, x + 2);
    const __m256i pixels45 = TwoPixels<Groups>(column, first, weights, x + 4);
    const __m256i pixels67 = TwoPixels<Groups>(column, first, weights, x + 6);
    // The saturating packs clamp to 255 as the plain loop does. They work within 128-bit lanes:
    // the low lane gets pixels 0, 2, 4, 6 and the high one 1, 3, 5, 7, four bytes each.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(pixels01, pixels23), _mm256_packs_epi32(pixels45, pixels67));
    const __m128i even = _mm256_castsi256_si128(bytes);
    const __m128i odd = _mm256_extracti128_si256(bytes, 1);
    const __m128i low = _mm_shuffle_epi8(_mm_unpacklo_epi32(even, odd), squeeze);   // pixels 0 to 3, 12 bytes
    const __m128i high = _mm_shuffle_epi8(_mm_unpackhi_epi32(even, odd), squeeze);  // pixels 4 to 7
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(low, _mm_slli_si128(high, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_srli_si128(high, 4));
  }
  return x;
}

}  // namespace

void Down(DownStep step, const std::uint8_t* row, std::int32_t weight, std::int32_t* sums, std::uint16_t* column,
          std::size_t values) noexcept {
  switch (step) {
    case DownStep::Start:
      return DownLoop<DownStep::Start>(row, weight, sums, column, values);
    case DownStep::Add:
      return DownLoop<DownStep::Add>(row, weight, sums, column, values);
    case DownStep::Finish:
      return DownLoop<DownStep::Finish>(row, weight, sums, column, values);
    case DownStep::Only:
      return DownLoop<DownStep::Only>(row, weight, sums, column, values);
  }
}

int Across(int taps, const std::uint16_t* column, const int* first, const std::int16_t* weights, int width,
           std::uint8_t* out) noexcept {
  return Groups(taps) == 1 ? AcrossLoop<1>(column, first, weights, width, out) : AcrossLoop<2>(column, first, weights, width, out);
}

#else

bool Usable() noexcept { return false; }
void Down(DownStep, const std::uint8_t*, std::int32_t, std::int32_t*, std::uint16_t*, std::size_t) noexcept {}
int Across(int, const std::uint16_t*, const int*, const std::int16_t*, int, std::uint8_t*) noexcept { return 0; }

#endif

}  // namespace imaging::detail::avx2
