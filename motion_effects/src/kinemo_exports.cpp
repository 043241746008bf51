// The flat interface of the motion effects: checks the handles and catches every exception at
// the border.
#include <cstdint>
#include <limits>
#include <string_view>

#include "kinemo/kinemo.h"
#include "motion_effects.h"
#include "platform/text.h"

extern "C" {

std::int32_t GetKinemoCount() { return static_cast<std::int32_t>(kinemo::KinemoTable().size()); }

bool GetKinemoData(std::int32_t index, TKinemoForUI* data) {
  const auto table = kinemo::KinemoTable();
  if (!data || index < 0 || static_cast<std::size_t>(index) >= table.size()) return false;
  const kinemo::TKinemo& entry = table[static_cast<std::size_t>(index)];
  // The names are short constants: both copies fit.
  TKinemoForUI copy{};
  if (!platform::CopyToBuffer(entry.Name, copy.Name, KINEMO_NAME_SIZE) ||
      !platform::CopyToBuffer(entry.Caption, copy.Caption, KINEMO_NAME_SIZE)) {
    return false;
  }
  *data = copy;
  return true;
}

std::int32_t DoKinemo(const char16_t* name, TMotionEffectParams params, TMotionEffectResult* result) {
  if (!name) return KINEMO_NO_EFFECT;
  const kinemo::TKinemo* entry = kinemo::FindKinemo(std::u16string_view(name));
  if (!entry) return KINEMO_NO_EFFECT;
  if (!params.Movie || !params.Visual || !result || params.Depth < 0 ||
      params.Depth > std::numeric_limits<std::uint16_t>::max()) {
    return KINEMO_BAD_PARAMS;
  }
  try {
    entry->Effect(params, *result);
    return KINEMO_DONE;
  } catch (...) {
    return KINEMO_FAILED;
  }
}

}  // extern "C"
