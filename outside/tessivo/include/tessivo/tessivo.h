#pragma once
// Tessivo: the transition effects the export job builds between two photos ("Fade", "Slide",
// "Wipe", "Zoom"), with the thumbnails the main program lists them by, and the installed theme
// templates with their opening and closing pages.
//
// Templates are folders of the theme folder ("themes" in the resource folder beside the program,
// or the folder given to SetThemeFolder): the folder's name is the template id, and its
// "theme.xml" describes the template (the format is described in src/theme_description.h). An id
// is matched against the names of the installed folders, never used as a path.
//
// Everything works without InitPlugin. No function throws: failures come back as results, and a
// broken theme description also as a line in the global log. The records are in
// common/transition_records.h.

#include <cstdint>

#include "common/transition_records.h"

// Results of DoSwitchEffect.
inline constexpr std::int32_t TESSIVO_DONE = 1;         // the transition's frames were added
inline constexpr std::int32_t TESSIVO_NO_EFFECT = 0;    // no effect of that name; nothing changed
inline constexpr std::int32_t TESSIVO_FAILED = -1;      // the movie raised; it may hold part of the
                                                        // transition
inline constexpr std::int32_t TESSIVO_BAD_PARAMS = -2;  // a null movie or incoming visual, frames
                                                        // outside 1 to 65535, a depth outside 1 to
                                                        // 65535 - 20, a size below 1, a still
                                                        // photo's scale not above 0; nothing
                                                        // changed

extern "C" {

// Draws the thumbnails and looks at the installed templates once (a line in the global log);
// true. Optional: every call below does what it needs by itself.
bool InitPlugin();
// Nothing to free (the thumbnails live until the process ends); true.
bool FreePlugin();

// The number of transition effects.
std::int32_t GetTotalTranEffectCount();
// Copies effect index into data and answers true; false (data untouched) for an index out of
// range or a null record.
bool GetTranEffectData(std::int32_t index, TranEffectDataForUI* data);

// Builds the effect named transitionId (exact comparison) into effect.Movie: exactly
// effect.FrameCount frames after what the movie holds, using depths Depth to Depth + 20 only;
// the frame script pending before the call stays and runs in the first of them. In the last
// frame only Depth is used, holding the incoming visual as the export job places a photo without
// transition: scaled by Scale at (0, 0) when IncomingStill, else unscaled and centred in the
// area. Answers a TESSIVO_ code.
std::int32_t DoSwitchEffect(const char16_t* transitionId, tagSwitchEffect effect);

// Fills templ from the installed template whose id equals templateName and answers true; false
// (templ untouched) for a null argument, an unknown id, or a description that is missing or
// broken (then also a line in the global log).
bool GetTemplateParam(const char16_t* templateName, TTemplate* templ);
// The opening and closing page of the template, as GetTemplateParam answers.
bool GetPreludeParam(const char16_t* templateName, TPrelude* page);
bool GetEndTitleParam(const char16_t* templateName, TPrelude* page);

// Looks at the installed templates afresh and answers how many have a sound description (broken
// ones are left out, each with a line in the global log). GetTemplateInfo answers from this look,
// in the order of the ids.
std::int32_t GetTotalTemplateCount();
// Copies template index of the last look into info and answers true; false (info untouched) for
// an index out of range or a null record.
bool GetTemplateInfo(std::int32_t index, TTemplateForUI* info);

// Makes folder the theme folder (an absolute path; tests and hosts with their own themes); null
// or empty goes back to "themes" in the resource folder. False for a relative path (nothing
// changes).
bool SetThemeFolder(const char16_t* folder);

}  // extern "C"
