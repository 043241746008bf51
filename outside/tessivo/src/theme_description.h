#pragma once
// The description of one theme template: "theme.xml" in the template's folder, UTF-8 XML.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <theme version="1" caption="Blue Frame">
//     <scene width="720" height="540"/>
//     <photo-area left="100" top="60" right="620" bottom="420"/>
//     <text-area left="40" top="440" right="680" bottom="500"/>
//     <caption-font name="Arial" size="16" color="#FFFFFF"/>
//     <main-movie file="main.swf"/>
//     <prelude file="prelude.swf"/>
//     <end-title file="endtitle.swf"/>
//   </theme>
//
// - The root is `theme` with `version` "1"; `caption` (the name shown to the user, at most 127
//   characters) is optional and defaults to the template's id.
// - Each of the seven elements stands exactly once under the root, in any order; other elements
//   and attributes are ignored, so later versions can add to the format.
// - Numbers are decimal integers in pixels. The scene is 1 to 4096 pixels each way; both areas
//   lie inside it with left < right and top < bottom.
// - `caption-font`: a face name of 1 to 127 characters without control characters, a size of 1
//   to 500 pixels, a colour "#RRGGBB".
// - The three movies are SWF files in the template's own folder, given as plain file names (no
//   folder separator, not "." or "..", at most 255 bytes): a description cannot point elsewhere.
//
// The file may hold at most kMaxThemeDescriptionBytes; anything else is refused as broken.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace tessivo {

inline constexpr std::size_t kMaxThemeDescriptionBytes = 64 * 1024;

// A description that cannot be used; the message says what is wrong.
class ThemeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ThemeDescription {
  std::u16string Caption;  // empty when the description names none
  std::int32_t SceneWidth = 0, SceneHeight = 0;
  std::array<std::int32_t, 4> PhotoArea{};  // left, top, right, bottom
  std::array<std::int32_t, 4> TextArea{};
  std::u16string FontName;
  std::int32_t FontSize = 0;
  std::int32_t FontColor = 0;  // 0x00BBGGRR
  // Plain file names (UTF-8) in the template's folder.
  std::string MainMovie, Prelude, EndTitle;
};

// Reads a description from its bytes. Throws ThemeError for anything the format above refuses.
ThemeDescription ParseThemeDescription(std::span<const std::byte> bytes);

}  // namespace tessivo
