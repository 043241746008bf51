/*
 * Builds a button as a DefineButton or DefineButton2 tag and gives access to its actions through
 * one script. advanced_ must match the kind of tag in buttonTag_, because the casts rely on it.
 * script_ owns no actions here: the getters point it at a list inside the tag.
 */
#include "swf/flash_button.h"

#include <stdexcept>

namespace swf {

namespace {

// The nine state-transition events (bits 0 to 8).
constexpr TSWFButtonEvents kStateTransitionEvents = 0x01FF;

}  // namespace

TFlashButton::TFlashButton(TFlashMovie* owner, bool trackAsMenu, bool advanced)
    : TFlashVisualObject(owner), advanced_(advanced), script_(std::make_unique<TFlashActionScript>(owner)) {
  if (advanced) {
    auto tag = std::make_unique<TSWFDefineButton2>();
    tag->TrackAsMenu = trackAsMenu;
    buttonTag_ = std::move(tag);
    // Adds the release condition at once, so an advanced button has one even if no action follows.
    GetOnReleaseActions();
  } else {
    auto tag = std::make_unique<TSWFDefineButton>();
    script_->SetActions(&tag->Actions);
    buttonTag_ = std::move(tag);
  }
}

TFlashButton::~TFlashButton() = default;

// The check guards the cast, so asking a simple button for conditions throws.
TSWFDefineButton2& TFlashButton::Advanced2() {
  if (!advanced_) throw std::logic_error("a simple button (DefineButton) has no event conditions");
  return static_cast<TSWFDefineButton2&>(*buttonTag_);
}

TSWFButtonRecord& TFlashButton::AddRecord(const TFlashIDObject& shape, TSWFButtonStates states,
                                          std::uint16_t depth) {
  return AddRecordById(shape.GetCharacterId(), states, depth);
}

TSWFButtonRecord& TFlashButton::AddRecordById(std::uint16_t characterId, TSWFButtonStates states,
                                              std::uint16_t depth) {
  TSWFButtonRecord& record = buttonTag_->AddRecord(characterId);
  record.ButtonState = states;
  record.Depth = depth;
  // Called for its effect on the record; only DefineButton2 records carry a colour transform.
  if (advanced_) record.GetColorTransform();
  return record;
}

TSWFButtonCondAction& TFlashButton::AddCondition(TSWFButtonEvents events) {
  // Bits above 8 are dropped: 0x0208 becomes 0x0008.
  return Advanced2().AddCondAction(static_cast<TSWFButtonEvents>(events & kStateTransitionEvents));
}

// The first condition containing the event wins. It may cover other events too, and actions added
// to it then run for those as well.
TSWFButtonCondAction& TFlashButton::FindCondition(TSWFButtonEvent event) {
  for (const auto& condition : Advanced2().Actions) {
    if (condition->Conditions & ButtonEventBit(event)) return *condition;
  }
  return AddCondition(ButtonEventBit(event));
}

TFlashActionScript& TFlashButton::GetActions() {
  if (advanced_) return GetOnReleaseActions();
  script_->SetActions(&static_cast<TSWFDefineButton&>(*buttonTag_).Actions);
  return *script_;
}

// Returns the same script object as the other getters, so a reference obtained earlier now adds to
// the press actions.
TFlashActionScript& TFlashButton::GetOnPressActions() {
  script_->SetActions(&FindCondition(beOverUpToOverDown));
  return *script_;
}

TFlashActionScript& TFlashButton::GetOnReleaseActions() {
  script_->SetActions(&FindCondition(beOverDownToOverUp));
  return *script_;
}

void TFlashButton::SetCharacterId(std::uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  // The tag has its own copy of the id, which must stay equal to the base's.
  buttonTag_->ButtonId = id;
}

void TFlashButton::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  if (&s == this) return;
  // The tag first, so the id the visual Assign hands on lands in the right kind of tag.
  advanced_ = s.advanced_;
  if (advanced_) {
    buttonTag_ = std::make_unique<TSWFDefineButton2>();
  } else {
    buttonTag_ = std::make_unique<TSWFDefineButton>();
  }
  buttonTag_->Assign(*s.buttonTag_);
  TFlashVisualObject::Assign(source);
  // The old script still points into the replaced tag, so a new one is made and bound to the
  // copied actions below.
  script_ = std::make_unique<TFlashActionScript>(Owner());
  if (advanced_) {
    GetOnReleaseActions();
  } else {
    GetActions();
  }
}

}  // namespace swf
