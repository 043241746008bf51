/*
 * Ties objects to their movie and copies them: an object without an owner takes its source's
 * before the character id is copied, and one without a movie scales by 1.
 */
#include "swf/flash_object.h"

#include "swf/flash_movie.h"

namespace swf {

void TFlashObject::SetOwner(TFlashMovie* owner) {
  owner_ = owner;
  ChangeOwner();
}

void TFlashObject::Assign(const TBasedSWFObject& source) { SourceAs(*this, source); }

int TFlashObject::GetUnitsFactor() const noexcept { return owner_ ? owner_->UnitsFactor() : 1; }

void TFlashIDObject::Assign(const TBasedSWFObject& source) {
  TFlashObject::Assign(source);
  const auto& s = static_cast<const TFlashIDObject&>(source);
  if (!Owner()) SetOwner(s.Owner());
  SetCharacterId(s.GetCharacterId());
}

}  // namespace swf
