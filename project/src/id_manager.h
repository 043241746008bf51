#pragma once
// The element ids issued in one project.

#include <cstdint>
#include <set>

namespace projara {

class IdManager {
 public:
  // A new id, entered in the set: 1 for an empty set, else the largest id plus 1; once the
  // largest possible id is taken, the smallest free one. 0 only when every id is taken.
  std::uint32_t MakeNewId();
  // Enters an id an element brings with it (from a file); false when it is 0 or already taken.
  bool Reserve(std::uint32_t id);
  void Erase(std::uint32_t id);
  void Clear() { ids_.clear(); }
  bool Contains(std::uint32_t id) const { return ids_.contains(id); }
  std::size_t Size() const { return ids_.size(); }
  // Lists the ids on the debugger output.
  void Dump() const;

 private:
  std::set<std::uint32_t> ids_;
};

}  // namespace projara
