/*
 * Appends stack-machine actions to a Flash script; they take effect when the movie plays. Operands
 * are pushed before the action that consumes them, and unused call results are popped, so the
 * helpers leave the stack balanced, except the Push ones, which leave one value for the following
 * action.
 */
#include "frame_scripts.h"

#include <array>

namespace bildex {
namespace {

using swf::TPushValueType;

// Pushes entry index of the script's constant pool.
void PushConstant(swf::TFlashActionScript& script, std::int64_t index) {
  const std::array<swf::TPushVariant, 1> values{index};
  const std::array<TPushValueType, 1> types{TPushValueType::pvConstant8};
  script.PushTyped(values, types);
}

}  // namespace

void SetVariable(swf::TFlashActionScript& script, const std::string& name, const swf::TPushVariant& value) {
  script.Push({name, value});
  script.SetVariable();
}

void SetSoundVolume(swf::TFlashActionScript& script, std::int64_t volume) {
  // The values are positions in the pool below, so both lists must keep the same order.
  enum Constant : std::int64_t { kSd, kSound, kSetVolume };
  script.ConstantPool({"sd", "Sound", "setVolume"});
  // The name waits beneath the constructor's operands: sd, 0, Sound becomes sd, object after
  // NewObject, as SetVariable needs.
  PushConstant(script, kSd);
  script.Push({std::int64_t{0}});  // no arguments
  PushConstant(script, kSound);
  script.NewObject();
  script.SetVariable();
  script.Push({volume, std::int64_t{1}});  // one argument
  PushConstant(script, kSd);
  script.GetVariable();
  PushConstant(script, kSetVolume);
  script.CallMethod();
  script.Pop();
}

}  // namespace bildex

namespace bildex {

void PushGlobalMember(swf::TFlashActionScript& script, const std::string& name) {
  script.Push({std::string("_global")});
  script.GetVariable();
  script.Push({name});
  script.GetMember();
}

void CallAndDrop(swf::TFlashActionScript& script, std::initializer_list<swf::TPushVariant> argumentsLastFirst,
                 const std::function<void()>& pushObject, const std::string& method) {
  // For f(a, b) the list is b, a, giving the stack b, a, 2, object, f; pushObject must therefore
  // add exactly one value.
  for (const swf::TPushVariant& argument : argumentsLastFirst) script.PushValue(argument);
  script.Push({static_cast<std::int64_t>(argumentsLastFirst.size())});
  pushObject();
  script.Push({method});
  script.CallMethod();
  script.Pop();
}

void SetClipVariable(swf::TFlashActionScript& script, const std::string& path, const std::string& name,
                     const swf::TPushVariant& value) {
  // The target stays on this clip afterwards, until another SetTarget.
  script.SetTarget(path);
  SetVariable(script, name, value);
}

}  // namespace bildex
