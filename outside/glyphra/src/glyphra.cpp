// The flat interface of Glyphra. FIXME: the effects are still to come; every call answers as for
// an unknown name.
#include "glyphra/glyphra.h"

extern "C" {

std::int32_t GetFTECount() { return 0; }
bool GetFTEData(std::int32_t, TFTxtEffectForUI*) { return false; }
std::int32_t DoFTxtEffect(const char16_t*, tagFTxtEffect, swf::TFlashSprite**) { return GLYPHRA_BAD_PARAMS; }
std::int32_t DoGlyphra(const char16_t*, tagTxtEffect) { return GLYPHRA_NO_EFFECT; }

}  // extern "C"
