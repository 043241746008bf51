#pragma once
// The filters of Chromira on decoded pictures.

#include "common/filter_param.h"
#include "image/picture.h"

namespace chromira {

enum class FilterKind { None, Bright, Contrast, Blur, Sharpen, Rotate, CutRect, OldFilm, Negative, Gray, BlackWhite };

struct Filter {
  FilterKind kind = FilterKind::None;
  FilterParam param{};
};

// The filter a record names; FilterKind::None for a name not known.
Filter ParseFilter(const FilterParam& param);

// The size the filter gives a picture of the given size.
imaging::Size ResultSize(const Filter& filter, imaging::Size size);

// Applies the filter; the result has ResultSize(filter, picture size).
imaging::Picture ApplyFilter(const Filter& filter, imaging::Picture picture);

}  // namespace chromira
