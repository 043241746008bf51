#pragma once
// Frame-script pieces the job's movies share.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "swf/flash_action_script.h"

namespace bildex {

// Pushes the name and the value and sets the variable.
void SetVariable(swf::TFlashActionScript& script, const std::string& name, const swf::TPushVariant& value);

// With the constant pool "sd", "Sound", "setVolume": sd = new Sound(); sd.setVolume(volume), the
// volume of every sound of the movie.
void SetSoundVolume(swf::TFlashActionScript& script, std::int64_t volume);

}  // namespace bildex

namespace bildex {

// Pushes _global[name]: "_global", GetVariable, name, GetMember.
void PushGlobalMember(swf::TFlashActionScript& script, const std::string& name);

// Calls object.method(arguments...) on the object left on the stack by pushObject and drops the
// result; the arguments are pushed first, the last one first.
void CallAndDrop(swf::TFlashActionScript& script, std::initializer_list<swf::TPushVariant> argumentsLastFirst,
                 const std::function<void()>& pushObject, const std::string& method);

// Sets property `name` of the clip at path to value (SetTarget path; name = value).
void SetClipVariable(swf::TFlashActionScript& script, const std::string& path, const std::string& name,
                     const swf::TPushVariant& value);

}  // namespace bildex
