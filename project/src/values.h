#pragma once
// The project's own forms of the shared records, with variable-length texts, and the rules for
// copying them in from and out to the fixed records.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/project_records.h"
#include "platform/text.h"

namespace projara {

// Texts of the fixed arrays of the records.
using platform::ArrayText;
using platform::CopyCut;

// Every CR LF becomes LF, then every LF becomes CR LF, so that all line breaks are CR LF.
std::u16string NormalizeLineBreaks(std::u16string_view text);

// TextItem inside the project.
struct TextValue {
  std::u16string text;
  std::int32_t align = 0;
  std::int32_t valign = 0;
  std::u16string fontName = u"Arial";
  std::int32_t fontColor = 0;
  std::int32_t fontSize = 0;
  std::u16string effect;
  std::int32_t style = 0;
  std::array<std::int32_t, 4> area{};
  std::int32_t depth = 0;

  // Copies every field, each text up to its NUL (bounded by its array).
  static TextValue FromRecord(const TextItem& item);
  // The numbers; the effect whole or cut to 63 characters; the text and the font name only when
  // they fit their arrays (otherwise the caller's arrays stay as they were).
  void CopyOut(TextItem& item) const;

  bool operator==(const TextValue&) const = default;
};

// AudioItem inside the project: the item owns its bytes, so copies never share them.
struct AudioValue {
  std::u16string filename;
  std::int32_t reserved = 0;
  double beginTime = -1.0;
  double physicalBegin = 0.0;
  double length = -1.0;
  double offset = 0.0;
  std::int32_t volume = 100;
  std::vector<std::uint8_t> data;

  // Copies every field and data_size bytes of data; a null data or a size of 0 or less gives
  // no bytes.
  static AudioValue FromRecord(const AudioItem& item);
  // Every field, data pointing into this value (null without bytes); the file name only when it
  // fits its array.
  void CopyOut(AudioItem& item) const;
  // A narration exists while it has a file name or bytes.
  bool HasSound() const { return !filename.empty() || !data.empty(); }

  bool operator==(const AudioValue&) const = default;
};

// A TransParam as stored: its id always ends within the array.
TransParam SanitizedTransition(const TransParam& transition);
// A FilterParam as stored, likewise.
FilterParam SanitizedFilter(const FilterParam& filter);

}  // namespace projara
