/*
 * Carries captions, narrations, transitions and filters between the fixed records and the
 * project's own values. Copying in bounds each text by its array and copies sound bytes; copying
 * out hands back a pointer to those bytes and leaves alone a text array that is too small.
 * Transitions and filters keep their record form and only get a closing NUL.
 */
#include "values.h"

#include <algorithm>

namespace projara {

std::u16string NormalizeLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dropping this CR lets the LF branch write the pair once: "a\r\nb\n" becomes "a\r\nb\r\n". A
    // CR without an LF after it is kept as it is.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // its LF follows
    if (text[i] == u'\n') out += u'\r';
    out += text[i];
  }
  return out;
}

TextValue TextValue::FromRecord(const TextItem& item) {
  TextValue value;
  value.text = ArrayText(item.text);
  value.align = item.align;
  value.valign = item.valign;
  value.fontName = ArrayText(item.font_name);
  value.fontColor = item.font_color;
  value.fontSize = item.font_size;
  value.effect = ArrayText(item.effect);
  value.style = item.style;
  std::copy(std::begin(item.area), std::end(item.area), value.area.begin());
  value.depth = item.depth;
  return value;
}

void TextValue::CopyOut(TextItem& item) const {
  item.align = align;
  item.valign = valign;
  item.font_color = fontColor;
  item.font_size = fontSize;
  item.style = style;
  std::copy(area.begin(), area.end(), std::begin(item.area));
  item.depth = depth;
  CopyCut(effect, item.effect);
  // Strictly less, because the NUL needs the last place.
  if (text.size() < std::size(item.text)) CopyCut(text, item.text);
  if (fontName.size() < std::size(item.font_name)) CopyCut(fontName, item.font_name);
}

AudioValue AudioValue::FromRecord(const AudioItem& item) {
  AudioValue value;
  value.filename = ArrayText(item.filename);
  value.reserved = item.reserved;
  value.beginTime = item.begin_time;
  value.physicalBegin = item.physical_begin;
  value.length = item.length;
  value.offset = item.offset;
  value.volume = item.volume;
  // The size is tested before the pointer arithmetic; a negative one would give a reversed range.
  if (item.data && item.data_size > 0) value.data.assign(item.data, item.data + item.data_size);
  return value;
}

void AudioValue::CopyOut(AudioItem& item) const {
  item.reserved = reserved;
  item.begin_time = beginTime;
  item.physical_begin = physicalBegin;
  item.length = length;
  item.offset = offset;
  item.volume = volume;
  // Borrowed, not copied: the pointer holds only until this value's bytes change or the value is
  // destroyed.
  item.data = data.empty() ? nullptr : data.data();
  item.data_size = static_cast<std::int32_t>(data.size());  // below 2^31: it came in as an int
  if (filename.size() < std::size(item.filename)) CopyCut(filename, item.filename);
}

TransParam SanitizedTransition(const TransParam& transition) {
  TransParam copy = transition;
  // An id that fills the whole array loses its last character; a shorter one is unchanged.
  copy.strTransID[std::size(copy.strTransID) - 1] = u'\0';
  return copy;
}

FilterParam SanitizedFilter(const FilterParam& filter) {
  FilterParam copy = filter;
  copy.name[std::size(copy.name) - 1] = u'\0';
  return copy;
}

}  // namespace projara
