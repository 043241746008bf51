// The flat interface of Tessivo. FIXME: the effects and the theme reader are still to come; every
// call answers as for an unknown name.
#include "tessivo/tessivo.h"

extern "C" {

bool InitPlugin() { return true; }
bool FreePlugin() { return true; }
std::int32_t GetTotalTranEffectCount() { return 0; }
bool GetTranEffectData(std::int32_t, TranEffectDataForUI*) { return false; }
std::int32_t DoSwitchEffect(const char16_t*, tagSwitchEffect) { return TESSIVO_NO_EFFECT; }
bool GetTemplateParam(const char16_t*, TTemplate*) { return false; }
bool GetPreludeParam(const char16_t*, TPrelude*) { return false; }
bool GetEndTitleParam(const char16_t*, TPrelude*) { return false; }
std::int32_t GetTotalTemplateCount() { return 0; }
bool GetTemplateInfo(std::int32_t, TTemplateForUI*) { return false; }
bool SetThemeFolder(const char16_t*) { return false; }

}  // extern "C"
