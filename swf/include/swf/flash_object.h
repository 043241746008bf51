#pragma once
// The base of the movie builder's objects: TFlashObject (an object that belongs to a movie),
// TFlashIDObject (one that defines a character) and TFlashVisualObject (one that can be placed on
// the display list). Builder objects stand in a movie's object list beside tag objects and turn
// themselves into tags only when the movie body is written.

#include <cstdint>

#include "swf/swf_object.h"

namespace swf {

class TFlashMovie;

class TFlashObject : public TBasedSWFObject {
 public:
  // The owner is not owned: the movie owns its objects, not the other way round.
  explicit TFlashObject(TFlashMovie* owner = nullptr) noexcept : owner_(owner) {}

  TFlashMovie* Owner() const noexcept { return owner_; }
  // Stores the owner, then calls ChangeOwner.
  void SetOwner(TFlashMovie* owner);
  // Called after the owner changed; nothing here.
  virtual void ChangeOwner() {}

  // 1: a builder object.
  int LibraryLevel() const override { return 1; }
  // Checks the class; the owner is taken by the subclasses that need it.
  void Assign(const TBasedSWFObject& source) override;

  // The owner's units factor: 20 when the movie works in pixels, 1 in twips or without owner.
  // Coordinates, lengths and sizes handed to builder objects are multiplied by it.
  int GetUnitsFactor() const noexcept;

  // Bytes the object writes into the movie body, roughly (its picture or sound data); lets the
  // movie reserve its body once instead of growing it. 0 when small or unknown.
  virtual std::uint64_t EstimatedSize() const { return 0; }

 protected:
  // Assignment copies an object's properties; its owner and character id are its place in a movie
  // and stay as they are (Assign hands them on by its own rules).
  TFlashObject& operator=(const TFlashObject&) noexcept { return *this; }

 private:
  TFlashMovie* owner_;
};

class TFlashIDObject : public TFlashObject {
 public:
  using TFlashObject::TFlashObject;

  // 0 until the movie gives the object an id when it is added.
  virtual std::uint16_t GetCharacterId() const { return characterId_; }
  // Subclasses that wrap a tag also give the tag the id.
  virtual void SetCharacterId(std::uint16_t id) { characterId_ = id; }

  // Takes the source's owner when it has none yet, then the source's id.
  void Assign(const TBasedSWFObject& source) override;

 protected:
  // Keeps the id (see TFlashObject).
  TFlashIDObject& operator=(const TFlashIDObject&) noexcept { return *this; }

 private:
  std::uint16_t characterId_ = 0;
};

// What can be placed on the display list: shapes, sprites, texts, buttons.
class TFlashVisualObject : public TFlashIDObject {
 public:
  using TFlashIDObject::TFlashIDObject;
};

}  // namespace swf
