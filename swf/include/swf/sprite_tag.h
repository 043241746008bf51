#pragma once
// DefineSprite: a movie clip with its own timeline of nested control tags.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/swf_object.h"

namespace swf {

class TSWFDefineSprite final : public TSWFObject {
 public:
  TSWFDefineSprite() noexcept : TSWFObject(kTagDefineSprite) {}
  std::uint16_t SpriteId = 0;
  // Written as stored: the sprite does not count its ShowFrame tags.
  std::uint16_t FrameCount = 0;
  // The nested tags in order (the End tag included when read); builder objects may stand among
  // them when a sprite is built. Owned.
  std::vector<std::unique_ptr<TBasedSWFObject>> ControlTags;
  bool ParseActions = false;
  // The movie's version, handed to the nested tags when they are read.
  std::uint8_t SWFVersion = 0;

  TBasedSWFObject& GetControlTag(std::size_t index) const { return *ControlTags.at(index); }
  // Appends a nested object; returns it.
  template <class T>
  T& Add(std::unique_ptr<T> object) {
    T& ref = *object;
    ControlTags.push_back(std::move(object));
    return ref;
  }
  template <class T>
  T& Add() {
    return Add(std::make_unique<T>());
  }

  // 3: the nested tags are not looked at.
  int GetMinVersion() const override { return 3; }
  // Copies the fields and each nested tag; std::invalid_argument when a nested item is not a tag.
  void Assign(const TBasedSWFObject& source) override;
  void SetReadOptions(const TSWFReadOptions& options) override;
  // Reads nested tags up to and including the End tag. A nested DefineSprite, a nested tag
  // without a class, a nested tag that fails and data that end before the End tag throw SwfError.
  void ReadFromStream(TBitsEngine& engine) override;
  // The nested objects, then an End tag unless the last is one already.
  void WriteTagBody(TBitsEngine& engine) override;
  // Defines SpriteId; the ids the nested tags refer to are references of the sprite.
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;
  std::vector<TSWFObject*> NestedTags() const override;
};

}  // namespace swf
