#pragma once
// TFont: the platform font a caller describes a text's face with (the VCL font object the movie
// builder takes a font from): face name, height in pixels, style and character set. A plain
// value; it opens nothing.

#include <cstdint>
#include <string>

namespace swf {

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
  // Screen pixels per inch: point sizes and pixel heights convert through it.
  static constexpr int kPixelsPerInch = 96;

  // The face (family) name, UTF-8.
  std::string Name = "Arial";
  // Negative: the character (em) height in pixels; positive: the cell height in pixels.
  std::int32_t Height = -12;
  // A set of TFontStyle bits.
  std::uint8_t Style = 0;
  // A Windows charset number (1: the default charset).
  std::uint8_t Charset = 1;

  bool Bold() const noexcept { return (Style & fsBold) != 0; }
  bool Italic() const noexcept { return (Style & fsItalic) != 0; }
  // Height = -(points x 96 / 72), rounded to the nearest pixel (halves away from zero).
  void SetSize(std::int32_t points) noexcept;
  // The size in points: -Height x 72 / 96, rounded the same way.
  std::int32_t GetSize() const noexcept;
};

}  // namespace swf
