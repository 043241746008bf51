// The flat interface of Glyphra: checks the records and catches every exception at the border.
#include "glyphra/glyphra.h"

#include "caption_effects.h"
#include "description_effects.h"
#include "platform/text.h"

extern "C" {

// Counts the same table GetFTEData indexes, so valid indexes run from 0 to this number minus 1: 0
// to 3 for its four entries.
std::int32_t GetFTECount() { return static_cast<std::int32_t>(glyphra::CaptionEffectTable().size()); }

bool GetFTEData(std::int32_t index, TFTxtEffectForUI* data) {
  const auto table = glyphra::CaptionEffectTable();
  if (!data || index < 0 || static_cast<std::size_t>(index) >= table.size()) return false;
  const glyphra::TCaptionEffectEntry& entry = table[static_cast<std::size_t>(index)];
  // Filled aside and assigned whole at the end, so data keeps its old contents if a name does not
  // fit.
  TFTxtEffectForUI copy{};
  // The names are short constants: both copies fit.
  if (!platform::CopyToBuffer(entry.Name, copy.Name, kTextEffectNameSize) ||
      !platform::CopyToBuffer(entry.Caption, copy.Caption, kTextEffectNameSize)) {
    return false;
  }
  *data = copy;
  return true;
}

std::int32_t DoFTxtEffect(const char16_t* name, tagFTxtEffect effect, swf::TFlashSprite** sprite) {
  // The record is checked before the name is looked up, so a bad record is refused even for an
  // unknown name.
  if (!sprite || !glyphra::CheckCaptionEffect(effect)) return GLYPHRA_BAD_PARAMS;
  const glyphra::TCaptionEffectEntry* entry = glyphra::FindCaptionEffect(platform::View16(name));
  try {
    *sprite = entry ? &entry->Effect(effect) : &glyphra::StillCaption(effect);
    return GLYPHRA_DONE;
  } catch (...) {
    return GLYPHRA_FAILED;
  }
}

std::int32_t DoGlyphra(const char16_t* name, tagTxtEffect effect) {
  // Here the name comes first: an unknown name answers GLYPHRA_NO_EFFECT even when the record is
  // bad too.
  const glyphra::TDescriptionEffectEntry* entry = glyphra::FindDescriptionEffect(platform::View16(name));
  if (!entry) return GLYPHRA_NO_EFFECT;
  if (!glyphra::CheckDescriptionEffect(effect)) return GLYPHRA_BAD_PARAMS;
  try {
    entry->Effect(effect);
    return GLYPHRA_DONE;
  } catch (...) {
    return GLYPHRA_FAILED;
  }
}

}  // extern "C"
