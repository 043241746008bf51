#pragma once
// One photo filter in a photo's filter list, shared by the project library, the photo filters
// and the photo editor. The filter names and what p1 .. p7 mean belong to the photo filters.

#include <cstdint>

struct FilterParam {
  char16_t name[64];
  std::int32_t p1;
  std::int32_t p2;
  std::int32_t p3;
  std::int32_t p4;
  std::int32_t p5;
  double p6;
  double p7;
};
