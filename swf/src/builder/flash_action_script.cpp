/*
 * Builds a list of ActionScript actions step by step and writes it out as a DoAction tag. The
 * builder methods append to the list behind actions_, so the order of the calls is the order of
 * the actions. That list belongs either to the caller or to the script itself, and SetActions
 * switches between the two. Methods for actions with operands return the new action, so the caller
 * can go on filling it in.
 */
#include "swf/flash_action_script.h"

#include <algorithm>
#include <stdexcept>

#include "swf/action_tags.h"

namespace swf {

TFlashActionScript::TFlashActionScript(TFlashMovie* owner, TSWFActionList* list) : TFlashObject(owner) {
  SetActions(list);
}

TFlashActionScript::~TFlashActionScript() = default;

// A list passed in is borrowed and must outlive its use here. Taking it discards the script's own
// list with the actions gathered there.
void TFlashActionScript::SetActions(TSWFActionList* list) {
  if (list) {
    ownedActions_.reset();
    actions_ = list;
  } else {
    // With null, an own list that already exists is kept along with its actions; it is not
    // emptied.
    if (!ownedActions_) ownedActions_ = std::make_unique<TSWFActionList>();
    actions_ = ownedActions_.get();
  }
}

void TFlashActionScript::Add2() { Append<TSWFActionAdd2>(); }
void TFlashActionScript::CallMethod() { Append<TSWFActionCallMethod>(); }

TSWFActionConstantPool& TFlashActionScript::ConstantPool(std::span<const std::string> strings) {
  auto& pool = Append<TSWFActionConstantPool>();
  pool.Constants.assign(strings.begin(), strings.end());
  return pool;
}

TSWFActionConstantPool& TFlashActionScript::ConstantPool(std::initializer_list<std::string> strings) {
  return ConstantPool(std::span<const std::string>(strings.begin(), strings.size()));
}

TSWFActionDefineFunction& TFlashActionScript::DefineFunction(const std::string& name,
                                                             std::span<const std::string> params,
                                                             std::shared_ptr<TSWFOffsetMarker> endMarker) {
  auto& function = Append<TSWFActionDefineFunction>();
  function.FunctionName = name;
  function.Params.assign(params.begin(), params.end());
  // The function shares ownership of the marker but does not place it: the marker enters the list
  // when SetMarker is called with the same object.
  function.SetEndMarker(std::move(endMarker));
  return function;
}

void TFlashActionScript::DefineLocal() { Append<TSWFActionDefineLocal>(); }
void TFlashActionScript::DefineLocal2() { Append<TSWFActionDefineLocal2>(); }
void TFlashActionScript::Divide() { Append<TSWFActionDivide>(); }
void TFlashActionScript::GetMember() { Append<TSWFActionGetMember>(); }
void TFlashActionScript::GetProperty() { Append<TSWFActionGetProperty>(); }

TSWFActionGetUrl& TFlashActionScript::GetUrl(const std::string& url, const std::string& target) {
  auto& action = Append<TSWFActionGetUrl>();
  action.URL = url;
  action.Target = target;
  return action;
}

void TFlashActionScript::GetVariable() { Append<TSWFActionGetVariable>(); }

// GotoFrame2 takes its frame from the stack, so the number has to be pushed first. GotoAndPlay(5)
// gives a push of 5, then a GotoFrame2 with PlayFlag set.
void TFlashActionScript::GotoAndPlay(std::uint16_t frame) {
  PushValue(std::int64_t{frame});
  GotoFrame2(true, 0);
}

void TFlashActionScript::GotoAndStop(std::uint16_t frame) {
  PushValue(std::int64_t{frame});
  GotoFrame2(false, 0);
}

TSWFActionGotoFrame2& TFlashActionScript::GotoFrame2(bool play, std::uint16_t sceneBias) {
  auto& action = Append<TSWFActionGotoFrame2>();
  action.PlayFlag = play;
  // A bias of 0 counts as no bias and clears the flag.
  action.SceneBiasFlag = sceneBias != 0;
  action.SceneBias = sceneBias;
  return action;
}

TSWFActionGoToLabel& TFlashActionScript::GoToLabel(const std::string& label) {
  auto& action = Append<TSWFActionGoToLabel>();
  action.FrameLabel = label;
  return action;
}

void TFlashActionScript::Increment() { Append<TSWFActionIncrement>(); }
TSWFActionJump& TFlashActionScript::Jump() { return Append<TSWFActionJump>(); }
TSWFActionIf& TFlashActionScript::If() { return Append<TSWFActionIf>(); }
void TFlashActionScript::Less2() { Append<TSWFActionLess2>(); }
void TFlashActionScript::NewObject() { Append<TSWFActionNewObject>(); }
void TFlashActionScript::NextFrame() { Append<TSWFActionNextFrame>(); }
void TFlashActionScript::PreviousFrame() { Append<TSWFActionPreviousFrame>(); }
void TFlashActionScript::Not() { Append<TSWFActionNot>(); }
void TFlashActionScript::Play() { Append<TSWFActionPlay>(); }
void TFlashActionScript::Stop() { Append<TSWFActionStop>(); }
void TFlashActionScript::Pop() { Append<TSWFActionPop>(); }

TSWFActionPush& TFlashActionScript::Push(std::initializer_list<TPushVariant> values) {
  return Push(std::span<const TPushVariant>(values.begin(), values.size()));
}

// Values join the push at the end of the list if there is one, so Push({1}) followed by Push({2,
// 3}) leaves one action with three values. Any other action or a marker in between starts a new
// push, which keeps a marker's position between the values before and after it. An empty span
// still yields a push to add to.
TSWFActionPush& TFlashActionScript::Push(std::span<const TPushVariant> values) {
  TSWFAction* last = actions_->Last();
  auto* push = last && last->ActionCode() == TSWFActionPush::kCode ? dynamic_cast<TSWFActionPush*>(last) : nullptr;
  if (!push) push = &Append<TSWFActionPush>();
  for (const auto& value : values) push->AddValue(value);
  return *push;
}

TSWFActionPush& TFlashActionScript::PushTyped(std::span<const TPushVariant> values,
                                              std::span<const TPushValueType> types) {
  // Checked before the list is touched, so a mismatch adds nothing.
  if (values.size() != types.size()) throw std::invalid_argument("PushTyped: one type per value");
  TSWFActionPush& push = Push(std::span<const TPushVariant>());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The push may already hold values from earlier calls, so the type is set through the index
    // AddValue returns, not through i.
    const std::size_t index = push.AddValue(values[i]);
    push.GetValueInfo(index).SetValueType(types[i]);
  }
  return push;
}

TSWFActionPush& TFlashActionScript::PushValue(const TPushVariant& value) {
  return Push(std::span<const TPushVariant>(&value, 1));
}

void TFlashActionScript::PushDuplicate() { Append<TSWFActionPushDuplicate>(); }

// Marks the current end of the list, where the next action will follow. Pass the marker an action
// already holds, or null to have one made; the returned pointer is the very object in the list,
// ready to be given to a later action.
std::shared_ptr<TSWFOffsetMarker> TFlashActionScript::SetMarker(std::shared_ptr<TSWFOffsetMarker> marker,
                                                                 bool backTarget) {
  if (!marker) marker = std::make_shared<TSWFOffsetMarker>();
  marker->BackTarget = backTarget;
  marker->InList = true;
  actions_->Add(marker);
  return marker;
}

void TFlashActionScript::SetMember() { Append<TSWFActionSetMember>(); }

TSWFActionSetTarget& TFlashActionScript::SetTarget(const std::string& path) {
  auto& action = Append<TSWFActionSetTarget>();
  action.TargetName = path;
  return action;
}

void TFlashActionScript::SetVariable() { Append<TSWFActionSetVariable>(); }
void TFlashActionScript::StopSounds() { Append<TSWFActionStopSounds>(); }
void TFlashActionScript::Subtract() { Append<TSWFActionSubtract>(); }

int TFlashActionScript::GetMinVersion() const { return std::max(1, actions_->MaxMinVersion()); }

void TFlashActionScript::Assign(const TBasedSWFObject& source) {
  TFlashObject::Assign(source);
  const auto& s = static_cast<const TFlashActionScript&>(source);
  // Copying a script onto itself would read and change the same list.
  if (&s == this) return;
  if (!Owner()) SetOwner(s.Owner());
  // The actions land in whichever list is bound now, so a borrowed list is changed for its owner
  // too. The source's binding is not taken over.
  CopyActionList(s.Actions(), *actions_);
}

void TFlashActionScript::WriteToStream(TBitsEngine& engine) {
  // The tag lives only for this call; the script keeps just the actions.
  TSWFDoAction tag(*actions_);
  tag.WriteToStream(engine);
}

}  // namespace swf
