#pragma once
// Glyphra: the animated text effects of captions ("Fade", "Fly In", "Zoom In", "Typewriter") and
// the fading of a photo's description, built into movies of the one SWF library.
//
// Everything Glyphra adds belongs to the caller's movie; it keeps no reference after a call. No
// function throws: failures come back as results. The records are in
// common/text_effect_records.h.

#include <cstdint>

#include "common/text_effect_records.h"

namespace swf {
class TFlashSprite;
}

// Results of DoFTxtEffect and DoGlyphra.
inline constexpr std::int32_t GLYPHRA_DONE = 1;         // the effect was built
inline constexpr std::int32_t GLYPHRA_NO_EFFECT = 0;    // DoGlyphra: no effect of that name;
                                                        // nothing changed
inline constexpr std::int32_t GLYPHRA_FAILED = -1;      // the movie raised; it may hold part of
                                                        // the effect
inline constexpr std::int32_t GLYPHRA_BAD_PARAMS = -2;  // a null movie or result, frames outside
                                                        // 1 to 65535, a font size outside 1 to
                                                        // 3000, lines or depths out of range;
                                                        // nothing changed

// One text effect as the caption dialog lists it.
struct TFTxtEffectForUI {
  char16_t Name[kTextEffectNameSize];     // the key callers pass to DoFTxtEffect
  char16_t Caption[kTextEffectNameSize];  // the text shown; equal to Name
};

extern "C" {

// The number of caption effects.
std::int32_t GetFTECount();
// Copies effect index into data and answers true; false (data untouched) for an index out of
// range or a null record.
bool GetFTEData(std::int32_t index, TFTxtEffectForUI* data);

// Makes a sprite in effect.Movie holding the caption with its top-left corner at (0, 0),
// animated by the effect named name over exactly effect.FrameCount frames, the last of which
// stops the sprite with the caption standing still. An empty, null or unknown name gives the
// still caption. The sprite belongs to the movie and is not placed; *sprite receives it with
// GLYPHRA_DONE and is untouched otherwise.
std::int32_t DoFTxtEffect(const char16_t* name, tagFTxtEffect effect, swf::TFlashSprite** sprite);

// Builds the description effect named name ("Fade") into effect.Movie: places Lines[0] to
// Lines[LastLine] at depths Depth, Depth + 1, ..., fades them in and out over exactly
// effect.FrameCount frames and removes them in the last of those frames. Answers a GLYPHRA_
// code: an unknown name adds nothing (GLYPHRA_NO_EFFECT); LastLine outside 0 to 9 or a null line
// up to it is GLYPHRA_BAD_PARAMS.
std::int32_t DoGlyphra(const char16_t* name, tagTxtEffect effect);

}  // extern "C"
