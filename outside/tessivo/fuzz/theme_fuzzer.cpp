// Fuzz entry point for the theme description reader: any bytes must give a description or
// ThemeError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <span>

#include "theme_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    tessivo::ParseThemeDescription(std::as_bytes(std::span(data, size)));
  } catch (const tessivo::ThemeError&) {
  }
  return 0;
}
