#pragma once
// Frame-script pieces the job's movies share.

#include <cstdint>
#include <string>

#include "swf/flash_action_script.h"

namespace bildex {

// Pushes the name and the value and sets the variable.
void SetVariable(swf::TFlashActionScript& script, const std::string& name, const swf::TPushVariant& value);

// With the constant pool "sd", "Sound", "setVolume": sd = new Sound(); sd.setVolume(volume), the
// volume of every sound of the movie.
void SetSoundVolume(swf::TFlashActionScript& script, std::int64_t volume);

}  // namespace bildex
