#pragma once
// TFlashActionScript: builds an action list by named operations and is written as a DoAction tag.
// The movie uses it for frame scripts; sprites and buttons use it for their init and event actions
// on lists they own.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "swf/actions.h"
#include "swf/flash_object.h"

namespace swf {

class TFlashActionScript final : public TFlashObject {
 public:
  // Without a list the script makes and owns one; a given list is borrowed and must outlive the
  // script (a button condition's list).
  explicit TFlashActionScript(TFlashMovie* owner = nullptr, TSWFActionList* list = nullptr);
  ~TFlashActionScript() override;

  TSWFActionList& Actions() noexcept { return *actions_; }
  const TSWFActionList& Actions() const noexcept { return *actions_; }
  bool OwnsActions() const noexcept { return actions_ == ownedActions_.get(); }
  // Points the script at another list (borrowed); null goes back to a list of its own.
  void SetActions(TSWFActionList* list);
  TSWFAction* GetAction(std::size_t index) const { return actions_->Item(index); }

  // Each appends its action to the end of the list.
  void Add2();
  void CallMethod();
  TSWFActionConstantPool& ConstantPool(std::span<const std::string> strings);
  TSWFActionConstantPool& ConstantPool(std::initializer_list<std::string> strings);
  // The parameter names are written when the list is not empty; the function body ends where
  // endMarker is placed (SetMarker(endMarker, false)); without one the size stays 0.
  TSWFActionDefineFunction& DefineFunction(const std::string& name, std::span<const std::string> params,
                                           std::shared_ptr<TSWFOffsetMarker> endMarker);
  void DefineLocal();
  void DefineLocal2();
  void Divide();
  void GetMember();
  void GetProperty();
  TSWFActionGetUrl& GetUrl(const std::string& url, const std::string& target);
  void GetVariable();
  // Pushes the frame number (an integer), then GotoFrame2 with or without the play flag.
  void GotoAndPlay(std::uint16_t frame);
  void GotoAndStop(std::uint16_t frame);
  TSWFActionGotoFrame2& GotoFrame2(bool play, std::uint16_t sceneBias);
  TSWFActionGoToLabel& GoToLabel(const std::string& label);
  void Increment();
  // The branch; its target is placed with SetMarker(branch.GetTargetMarker(), ...).
  TSWFActionJump& Jump();
  TSWFActionIf& If();
  void Less2();
  void NewObject();
  void NextFrame();
  void PreviousFrame();
  void Not();
  void Play();
  void Stop();
  void Pop();
  // Values go into the last action when it is a Push, else into a new Push.
  TSWFActionPush& Push(std::initializer_list<TPushVariant> values);
  TSWFActionPush& Push(std::span<const TPushVariant> values);
  // The same, then value i gets types[i] (pvAuto keeps the type chosen from the value). Throws
  // std::invalid_argument when the counts differ.
  TSWFActionPush& PushTyped(std::span<const TPushVariant> values, std::span<const TPushValueType> types);
  TSWFActionPush& PushValue(const TPushVariant& value);
  void PushDuplicate();
  // Places the marker (a new one when null) at the end of the list with BackTarget as given.
  std::shared_ptr<TSWFOffsetMarker> SetMarker(std::shared_ptr<TSWFOffsetMarker> marker, bool backTarget);
  void SetMember();
  TSWFActionSetTarget& SetTarget(const std::string& path);
  void SetVariable();
  void StopSounds();
  void Subtract();

  // The highest version of the actions, at least 1.
  int GetMinVersion() const override;
  // Appends copies of the source's actions (branches bound to the copied markers).
  void Assign(const TBasedSWFObject& source) override;
  // One DoAction tag over the list.
  void WriteToStream(TBitsEngine& engine) override;

 private:
  template <class T>
  T& Append() {
    auto action = std::make_shared<T>();
    T& ref = *action;
    actions_->Add(std::move(action));
    return ref;
  }

  std::unique_ptr<TSWFActionList> ownedActions_;
  TSWFActionList* actions_;
};

}  // namespace swf
