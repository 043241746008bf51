/*
 * Keeps the values and presence flags of rectangles, colours, colour transforms and matrices in
 * step as they are set. Rectangle setters restore min <= max, and setting a term of a colour
 * transform switches on the group it belongs to. Transform terms are held in 32 bits and are
 * checked against 16 bits when GetRec builds a record, not when they are set.
 */
#include "swf/swf_records.h"

#include <limits>
#include <string>
#include <utility>

#include "swf/swf_error.h"
#include "swf/swf_tools.h"

namespace swf {

void TSWFRect::NormaliseX() noexcept {
  if (xmax_ < xmin_) std::swap(xmin_, xmax_);
}
void TSWFRect::NormaliseY() noexcept {
  if (ymax_ < ymin_) std::swap(ymin_, ymax_);
}
// A value beyond the other edge trades places with it: on 0 to 100, SetXmin(150) gives 100 to 150.
void TSWFRect::SetXmin(std::int32_t v) {
  xmin_ = v;
  NormaliseX();
}
void TSWFRect::SetXmax(std::int32_t v) {
  xmax_ = v;
  NormaliseX();
}
void TSWFRect::SetYmin(std::int32_t v) {
  ymin_ = v;
  NormaliseY();
}
void TSWFRect::SetYmax(std::int32_t v) {
  ymax_ = v;
  NormaliseY();
}
// Stores all four edges before ordering them. Going from 0..100 to 200..300 through the setters
// would give 100..200 and then 100..300, because the first call swaps.
void TSWFRect::SetRec(const TSWFRectRec& rec) {
  xmin_ = rec.Xmin;
  xmax_ = rec.Xmax;
  ymin_ = rec.Ymin;
  ymax_ = rec.Ymax;
  NormaliseX();
  NormaliseY();
}
void TSWFRect::SetTRect(const TRect& rect) { SetRec({rect.Left, rect.Right, rect.Top, rect.Bottom}); }

void TSWFRGB::SetRGB(const TSWFRGBRec& rec) {
  R = rec.R;
  G = rec.G;
  B = rec.B;
}
void TSWFRGB::Assign(const TSWFRGB& source) { SetRGB(source.GetRGB()); }

// An opaque value leaves the flag as it was, so alpha once switched on stays on when 255 is set
// later.
void TSWFRGBA::SetA(std::uint8_t a) noexcept {
  a_ = a;
  if (a != 255) hasAlpha_ = true;
}
void TSWFRGBA::SetHasAlpha(bool hasAlpha) noexcept {
  hasAlpha_ = hasAlpha;
  if (!hasAlpha) a_ = 255;
}
void TSWFRGBA::SetRGB(const TSWFRGBRec& rec) {
  TSWFRGB::SetRGB(rec);
  SetA(255);
}
void TSWFRGBA::SetRGBA(const TSWFRGBARec& rec) noexcept {
  R = rec.R;
  G = rec.G;
  B = rec.B;
  SetA(rec.A);
}
void TSWFRGBA::Assign(const TSWFRGB& source) {
  if (const auto* rgba = dynamic_cast<const TSWFRGBA*>(&source)) {
    // The source's alpha flag is not copied; it follows from the value through SetA.
    SetRGBA(rgba->GetRGBA());
  } else {
    SetRGB(source.GetRGB());
  }
}

void TSWFColorTransform::SetAddR(std::int32_t v) noexcept {
  addR_ = v;
  hasAdd_ = true;
}
void TSWFColorTransform::SetAddG(std::int32_t v) noexcept {
  addG_ = v;
  hasAdd_ = true;
}
void TSWFColorTransform::SetAddB(std::int32_t v) noexcept {
  addB_ = v;
  hasAdd_ = true;
}
void TSWFColorTransform::SetAddA(std::int32_t v) noexcept {
  addA_ = v;
  hasAdd_ = true;
  // One alpha flag serves both the add and the multiply terms.
  hasAlpha_ = true;
}
void TSWFColorTransform::SetMultR(std::int32_t v) noexcept {
  multR_ = v;
  hasMult_ = true;
}
void TSWFColorTransform::SetMultG(std::int32_t v) noexcept {
  multG_ = v;
  hasMult_ = true;
}
void TSWFColorTransform::SetMultB(std::int32_t v) noexcept {
  multB_ = v;
  hasMult_ = true;
}
void TSWFColorTransform::SetMultA(std::int32_t v) noexcept {
  multA_ = v;
  hasMult_ = true;
  hasAlpha_ = true;
}

void TSWFColorTransform::SetRec(const TSWFColorTransformRec& rec) noexcept {
  hasAlpha_ = rec.hasAlpha;
  if (rec.hasAdd) {
    SetAddR(rec.addR);
    SetAddG(rec.addG);
    SetAddB(rec.addB);
    if (rec.hasAlpha) SetAddA(rec.addA);
  } else {
    // The terms keep their old values, but GetRec leaves them out while the flag is off.
    hasAdd_ = false;
  }
  if (rec.hasMult) {
    SetMultR(rec.multR);
    SetMultG(rec.multG);
    SetMultB(rec.multB);
    if (rec.hasAlpha) SetMultA(rec.multA);
  } else {
    hasMult_ = false;
  }
}

namespace {
std::int16_t Term16(std::int32_t v, const char* name) {
  if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max()) {
    throw SwfError(std::string("colour transform term ") + name + " " + std::to_string(v) + " does not fit 16 bits");
  }
  return static_cast<std::int16_t>(v);
}
}  // namespace

TSWFColorTransformRec TSWFColorTransform::GetRec() const {
  TSWFColorTransformRec rec;
  rec.hasAlpha = hasAlpha_;
  rec.hasAdd = hasAdd_;
  rec.hasMult = hasMult_;
  // Terms of a group that is off are not checked, so a stale 40000 there raises no error.
  if (hasAdd_) {
    rec.addR = Term16(addR_, "addR");
    rec.addG = Term16(addG_, "addG");
    rec.addB = Term16(addB_, "addB");
    rec.addA = Term16(addA_, "addA");
  }
  if (hasMult_) {
    rec.multR = Term16(multR_, "multR");
    rec.multG = Term16(multG_, "multG");
    rec.multB = Term16(multB_, "multB");
    rec.multA = Term16(multA_, "multA");
  }
  return rec;
}

void TSWFMatrix::SetScale(float scaleX, float scaleY) {
  SetScaleX(scaleX);
  SetScaleY(scaleY);
}
void TSWFMatrix::SetScaleX(float v) {
  ScaleX = SingleToFixed1616(v);
  // One flag covers both axes, so the other scale counts as present with whatever value it holds.
  HasScale = true;
}
void TSWFMatrix::SetScaleY(float v) {
  ScaleY = SingleToFixed1616(v);
  HasScale = true;
}
void TSWFMatrix::SetRec(const TSWFMatrixRec& rec) noexcept {
  HasScale = rec.HasScale;
  HasSkew = rec.HasSkew;
  ScaleX = rec.ScaleX;
  ScaleY = rec.ScaleY;
  SkewX = rec.SkewX;
  SkewY = rec.SkewY;
  TranslateX = rec.TranslateX;
  TranslateY = rec.TranslateY;
}

}  // namespace swf
