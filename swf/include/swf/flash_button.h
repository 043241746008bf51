#pragma once
// TFlashButton: a button (DefineButton2 when advanced, else DefineButton) made of button records
// and actions per event. One script object serves all events: each action getter points it at
// the list of its event, so a caller finishes one event's actions before asking for another.

#include <cstdint>
#include <memory>

#include "swf/button_tags.h"
#include "swf/flash_action_script.h"
#include "swf/flash_object.h"

namespace swf {

class TFlashButton final : public TFlashVisualObject {
 public:
  // An advanced button gets a DefineButton2 (with trackAsMenu) and a release condition whose list
  // the script points at; a simple one a DefineButton whose action list the script points at.
  TFlashButton(TFlashMovie* owner, bool trackAsMenu, bool advanced);
  ~TFlashButton() override;

  bool Advanced() const noexcept { return advanced_; }

  // A record of the shape's character id (see AddRecordById).
  TSWFButtonRecord& AddRecord(const TFlashIDObject& shape, TSWFButtonStates states, std::uint16_t depth);
  // A record shown in the given states at depth; in an advanced button it carries an identity
  // colour transform with alpha. Owned by the button tag; returns it.
  TSWFButtonRecord& AddRecordById(std::uint16_t characterId, TSWFButtonStates states, std::uint16_t depth);
  // A new condition for the state-transition events among events (bits 0 to 8), no key code.
  // std::logic_error for a simple button (it has no conditions).
  TSWFButtonCondAction& AddCondition(TSWFButtonEvents events);
  // The first condition whose events include the event, else a new one for it.
  TSWFButtonCondAction& FindCondition(TSWFButtonEvent event);

  // Advanced: the release actions; simple: the DefineButton's actions.
  TFlashActionScript& GetActions();
  // The script pointed at the press condition (OverUpToOverDown), made when missing.
  TFlashActionScript& GetOnPressActions();
  // The script pointed at the release condition (OverDownToOverUp), made when missing.
  TFlashActionScript& GetOnReleaseActions();
  TSWFBasedButton& GetButtonTag() noexcept { return *buttonTag_; }

  // 3 when advanced, else 1.
  int GetMinVersion() const override { return advanced_ ? 3 : 1; }
  void SetCharacterId(std::uint16_t id) override;
  // The visual's owner and id, the button tag and the kind; the script points at the copy's
  // release actions (advanced) or its action list (simple).
  void Assign(const TBasedSWFObject& source) override;
  void WriteToStream(TBitsEngine& engine) override { buttonTag_->WriteToStream(engine); }

 private:
  TSWFDefineButton2& Advanced2();

  bool advanced_;
  std::unique_ptr<TSWFBasedButton> buttonTag_;
  std::unique_ptr<TFlashActionScript> script_;
};

}  // namespace swf
