#pragma once
// The value records the bit engine writes and reads (RECT, RGB, RGBA, CXFORM, MATRIX in their
// plain forms) and the small value classes the tags embed, which keep the records' invariants
// through their setters.

#include <cstdint>

namespace swf {

// A Windows-style rectangle: left, top, right, bottom.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// A colour as the system's colour values hold it: 0x00BBGGRR, or negative for a system colour.
using TColor = std::int32_t;

// RECT in SWF field order, twips.
struct TSWFRectRec {
  std::int32_t Xmin = 0;
  std::int32_t Xmax = 0;
  std::int32_t Ymin = 0;
  std::int32_t Ymax = 0;
  bool operator==(const TSWFRectRec&) const = default;
};

struct TSWFRGBRec {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  bool operator==(const TSWFRGBRec&) const = default;
};

// RGBA; handed around as one 32-bit value with red in the lowest byte and alpha in the highest.
struct TSWFRGBARec {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  std::uint8_t A = 0;
  bool operator==(const TSWFRGBARec&) const = default;

  std::uint32_t ToUInt32() const noexcept {
    return R | (G << 8) | (B << 16) | (static_cast<std::uint32_t>(A) << 24);
  }
  static TSWFRGBARec FromUInt32(std::uint32_t v) noexcept {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
  }
};

// CXFORM / CXFORMWITHALPHA. Multiply terms are 8.8 factors (256 = 1.0); add terms are added to the
// 0-255 channel values.
struct TSWFColorTransformRec {
  std::int16_t addR = 0, addG = 0, addB = 0, addA = 0;
  std::int16_t multR = 0, multG = 0, multB = 0, multA = 0;
  bool hasAdd = false;
  bool hasMult = false;
  bool hasAlpha = false;
  bool operator==(const TSWFColorTransformRec&) const = default;
};

// MATRIX. Scales and skews are 16.16 fixed point; SkewY is RotateSkew0 (x into y'), SkewX is
// RotateSkew1 (y into x'); translations are twips.
struct TSWFMatrixRec {
  bool HasScale = false;
  bool HasSkew = false;
  std::int32_t ScaleX = 0, ScaleY = 0;
  std::int32_t SkewX = 0, SkewY = 0;
  std::int32_t TranslateX = 0, TranslateY = 0;
  bool operator==(const TSWFMatrixRec&) const = default;
};

// A rectangle in twips whose setters keep Xmin <= Xmax and Ymin <= Ymax (an edge set past the
// other swaps the two).
class TSWFRect {
 public:
  std::int32_t Xmin() const noexcept { return xmin_; }
  std::int32_t Xmax() const noexcept { return xmax_; }
  std::int32_t Ymin() const noexcept { return ymin_; }
  std::int32_t Ymax() const noexcept { return ymax_; }
  void SetXmin(std::int32_t v);
  void SetXmax(std::int32_t v);
  void SetYmin(std::int32_t v);
  void SetYmax(std::int32_t v);
  void SetRec(const TSWFRectRec& rec);
  // From a Windows rectangle: left = Xmin, top = Ymin, right = Xmax, bottom = Ymax.
  void SetTRect(const TRect& rect);
  TSWFRectRec GetRec() const noexcept { return {xmin_, xmax_, ymin_, ymax_}; }
  TRect GetTRect() const noexcept { return {xmin_, ymin_, xmax_, ymax_}; }
  void Assign(const TSWFRect& source) noexcept { *this = source; }

 private:
  void NormaliseX() noexcept;
  void NormaliseY() noexcept;
  std::int32_t xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
};

class TSWFRGB {
 public:
  TSWFRGB() = default;
  TSWFRGB(const TSWFRGB&) = default;
  TSWFRGB& operator=(const TSWFRGB&) = default;
  virtual ~TSWFRGB() = default;

  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;

  virtual void SetRGB(const TSWFRGBRec& rec);
  // Copies the source's colour through this object's SetRGB.
  virtual void Assign(const TSWFRGB& source);
  TSWFRGBRec GetRGB() const noexcept { return {R, G, B}; }
};

// RGB with alpha. SetA sets HasAlpha for any alpha but 255 and never clears it; SetHasAlpha(false)
// makes the colour opaque.
class TSWFRGBA : public TSWFRGB {
 public:
  TSWFRGBA() = default;
  explicit TSWFRGBA(bool hasAlpha) { SetHasAlpha(hasAlpha); }

  std::uint8_t A() const noexcept { return a_; }
  bool HasAlpha() const noexcept { return hasAlpha_; }
  void SetA(std::uint8_t a) noexcept;
  void SetHasAlpha(bool hasAlpha) noexcept;
  // The colour bytes, then SetA(255).
  void SetRGB(const TSWFRGBRec& rec) override;
  // The colour bytes, then SetA with the alpha byte.
  void SetRGBA(const TSWFRGBARec& rec) noexcept;
  TSWFRGBARec GetRGBA() const noexcept { return {R, G, B, a_}; }
  // From a TSWFRGBA: colour and alpha; from a plain TSWFRGB: colour with alpha 255.
  void Assign(const TSWFRGB& source) override;

 private:
  std::uint8_t a_ = 0;
  bool hasAlpha_ = false;
};

// A colour transform held as 32-bit terms. Each add setter sets hasAdd, each multiply setter
// hasMult; the alpha setters also set hasAlpha.
class TSWFColorTransform {
 public:
  std::int32_t addR() const noexcept { return addR_; }
  std::int32_t addG() const noexcept { return addG_; }
  std::int32_t addB() const noexcept { return addB_; }
  std::int32_t addA() const noexcept { return addA_; }
  std::int32_t multR() const noexcept { return multR_; }
  std::int32_t multG() const noexcept { return multG_; }
  std::int32_t multB() const noexcept { return multB_; }
  std::int32_t multA() const noexcept { return multA_; }
  bool hasAdd() const noexcept { return hasAdd_; }
  bool hasMult() const noexcept { return hasMult_; }
  bool hasAlpha() const noexcept { return hasAlpha_; }
  void SetHasAlpha(bool v) noexcept { hasAlpha_ = v; }

  void SetAddR(std::int32_t v) noexcept;
  void SetAddG(std::int32_t v) noexcept;
  void SetAddB(std::int32_t v) noexcept;
  void SetAddA(std::int32_t v) noexcept;
  void SetMultR(std::int32_t v) noexcept;
  void SetMultG(std::int32_t v) noexcept;
  void SetMultB(std::int32_t v) noexcept;
  void SetMultA(std::int32_t v) noexcept;

  // Copies hasAlpha; stores the terms of each group the record has (alpha only with hasAlpha) and
  // clears the flag of each group it lacks, leaving those terms as they were.
  void SetRec(const TSWFColorTransformRec& rec) noexcept;
  // The record form; throws SwfError when a present term does not fit 16 bits.
  TSWFColorTransformRec GetRec() const;
  void Assign(const TSWFColorTransform& source) noexcept { *this = source; }

 private:
  std::int32_t addR_ = 0, addG_ = 0, addB_ = 0, addA_ = 0;
  std::int32_t multR_ = 0, multG_ = 0, multB_ = 0, multA_ = 0;
  bool hasAdd_ = false, hasMult_ = false, hasAlpha_ = false;
};

// A matrix; new objects are the identity written without a scale part (all zero, flags clear).
class TSWFMatrix {
 public:
  bool HasScale = false;
  bool HasSkew = false;
  std::int32_t ScaleX = 0, ScaleY = 0;
  std::int32_t SkewX = 0, SkewY = 0;
  std::int32_t TranslateX = 0, TranslateY = 0;

  // Both scales as 16.16 values (throws SwfError beyond the 16.16 range); sets HasScale.
  void SetScale(float scaleX, float scaleY);
  void SetScaleX(float v);
  void SetScaleY(float v);
  // Translation in twips; translation is always written, so no flag.
  void SetTranslate(std::int32_t x, std::int32_t y) noexcept {
    TranslateX = x;
    TranslateY = y;
  }
  void SetRec(const TSWFMatrixRec& rec) noexcept;
  TSWFMatrixRec GetRec() const noexcept {
    return {HasScale, HasSkew, ScaleX, ScaleY, SkewX, SkewY, TranslateX, TranslateY};
  }
  void Assign(const TSWFMatrix& source) noexcept { *this = source; }
};

}  // namespace swf
