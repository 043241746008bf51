// The reader of theme descriptions: pugixml for the XML, then every value checked against the
// format's limits before anything is kept.
#include "theme_description.h"

#include <pugixml.hpp>

#include <optional>
#include <string_view>

#include "platform/numbers.h"
#include "platform/text.h"

namespace tessivo {
namespace {

// Turns the bytes of a theme.xml into a ThemeDescription, or throws ThemeError at the first rule
// that is broken. ParseThemeDescription parses the document and then fetches each element through
// OnlyChild and each value through a helper that checks its limits. The scene size has to be read
// before the two areas, because it sets their bounds. Attribute texts are views into the parsed
// document, so whatever is kept is copied or converted before the document goes away.
constexpr std::int32_t kMaxSceneSide = 4096;
constexpr std::int32_t kMaxFontSize = 500;
constexpr std::size_t kMaxTextChars = 127;
constexpr std::size_t kMaxFileNameBytes = 255;

// The single child of the root with that name; ThemeError when it is missing or repeated.
pugi::xml_node OnlyChild(const pugi::xml_node& root, const char* name) {
  // child() gives the first match, so one look for a later sibling of the same name is enough to
  // find a repeat.
  const pugi::xml_node node = root.child(name);
  if (!node) throw ThemeError(std::string("no <") + name + "> element");
  if (node.next_sibling(name)) throw ThemeError(std::string("more than one <") + name + "> element");
  return node;
}

std::string_view AttributeText(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  // A missing attribute would otherwise read as an empty text; the test lets the message tell the
  // two apart.
  if (!attribute) throw ThemeError(std::string("<") + node.name() + "> has no " + name);
  return attribute.value();
}

// Both limits are inclusive. The value is compared as 64 bits, so a number too large for 32 bits
// is refused instead of being cut down by the cast.
std::int32_t IntAttribute(const pugi::xml_node& node, const char* name, std::int32_t low, std::int32_t high) {
  const std::optional<std::int64_t> value = platform::ParseInt(AttributeText(node, name));
  if (!value || *value < low || *value > high) {
    throw ThemeError(std::string("<") + node.name() + "> " + name + " is not a number from " + std::to_string(low) +
                     " to " + std::to_string(high));
  }
  return static_cast<std::int32_t>(*value);
}

bool HasControlCharacter(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A text of 1 to 127 characters without control characters.
std::u16string ShortText(const pugi::xml_node& node, const char* name) {
  const std::string_view utf8 = AttributeText(node, name);
  std::u16string text = platform::ToUtf16(utf8);
  // The length counts UTF-16 units, so a character outside the basic plane uses two of the 127.
  // Converting back and comparing refuses input that the conversion altered, such as malformed
  // UTF-8.
  if (text.empty() || text.size() > kMaxTextChars || HasControlCharacter(text) ||
      platform::ToUtf8(text) != utf8) {
    throw ThemeError(std::string("<") + node.name() + "> " + name + " is not a text of 1 to 127 characters");
  }
  return text;
}

std::array<std::int32_t, 4> Area(const pugi::xml_node& root, const char* element, std::int32_t width,
                                 std::int32_t height) {
  const pugi::xml_node node = OnlyChild(root, element);
  // Left stops at width - 1 so that right, which starts at left + 1, still has a possible value.
  // In a scene 720 wide, left may be 0 to 719; with left 100, right may be 101 to 720. An area is
  // therefore never empty and never leaves the scene.
  const std::int32_t left = IntAttribute(node, "left", 0, width - 1);
  const std::int32_t top = IntAttribute(node, "top", 0, height - 1);
  const std::int32_t right = IntAttribute(node, "right", left + 1, width);
  const std::int32_t bottom = IntAttribute(node, "bottom", top + 1, height);
  return {left, top, right, bottom};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is no hex digit; Colour relies on the sign to refuse it.
  return -1;
}

// "#RRGGBB" as 0x00BBGGRR.
std::int32_t Colour(const pugi::xml_node& node) {
  const std::string_view text = AttributeText(node, "color");
  if (text.size() != 7 || text[0] != '#') throw ThemeError("<caption-font> color is not #RRGGBB");
  std::int32_t channels[3] = {};
  for (int k = 0; k < 3; ++k) {
    // Pair k takes the characters at 1 + 2k and 2 + 2k, just after the "#": 1 and 2 for red, 3 and
    // 4 for green, 5 and 6 for blue.
    const int high = HexDigit(text[1 + 2 * k]), low = HexDigit(text[2 + 2 * k]);
    if (high < 0 || low < 0) throw ThemeError("<caption-font> color is not #RRGGBB");
    channels[k] = high * 16 + low;
  }
  // Red goes to the lowest byte: "#FF8000" gives 255, 128 and 0, which combine to 0x000080FF.
  return channels[0] | (channels[1] << 8) | (channels[2] << 16);
}

// A plain file name of the template's folder.
std::string MovieFile(const pugi::xml_node& root, const char* element) {
  const std::string_view name = AttributeText(OnlyChild(root, element), "file");
  // The length 3 is given explicitly so that the zero character belongs to the forbidden set; a
  // plain literal would end before it. The backslash is refused on every platform, and the limit
  // of 255 counts UTF-8 bytes, not characters.
  if (name.empty() || name.size() > kMaxFileNameBytes || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      platform::ToUtf8(platform::ToUtf16(name)) != name) {
    throw ThemeError(std::string("<") + element + "> file is not a plain file name");
  }
  return std::string(name);
}

}  // namespace

ThemeDescription ParseThemeDescription(std::span<const std::byte> bytes) {
  // Checked before parsing, so the parser's work and memory stay bounded whoever supplies the
  // bytes.
  if (bytes.size() > kMaxThemeDescriptionBytes) throw ThemeError("larger than 64 KiB");
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    throw ThemeError(std::string("not well-formed XML: ") + parsed.description() + " at byte " +
                     std::to_string(parsed.offset));
  }
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "theme") throw ThemeError("the root element is not <theme>");
  if (AttributeText(root, "version") != "1") throw ThemeError("<theme> version is not 1");

  ThemeDescription theme;
  // An absent caption stays empty, but one that is present and empty is refused by ShortText.
  if (root.attribute("caption")) theme.Caption = ShortText(root, "caption");
  const pugi::xml_node scene = OnlyChild(root, "scene");
  theme.SceneWidth = IntAttribute(scene, "width", 1, kMaxSceneSide);
  theme.SceneHeight = IntAttribute(scene, "height", 1, kMaxSceneSide);
  theme.PhotoArea = Area(root, "photo-area", theme.SceneWidth, theme.SceneHeight);
  theme.TextArea = Area(root, "text-area", theme.SceneWidth, theme.SceneHeight);
  const pugi::xml_node font = OnlyChild(root, "caption-font");
  theme.FontName = ShortText(font, "name");
  theme.FontSize = IntAttribute(font, "size", 1, kMaxFontSize);
  theme.FontColor = Colour(font);
  theme.MainMovie = MovieFile(root, "main-movie");
  theme.Prelude = MovieFile(root, "prelude");
  theme.EndTitle = MovieFile(root, "end-title");
  return theme;
}

}  // namespace tessivo
