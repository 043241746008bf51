#include "id_manager.h"

#include <limits>

#include "diagnostics.h"

namespace projara {

std::uint32_t IdManager::MakeNewId() {
  std::uint32_t id = 1;
  if (!ids_.empty() && *ids_.rbegin() < std::numeric_limits<std::uint32_t>::max()) {
    id = *ids_.rbegin() + 1;
  } else if (!ids_.empty()) {
    DebugOutput(u"ID已经到最大值%d\r\n", -1);
    // The ids are sorted: the first gap above 0 is the smallest free id.
    id = 0;
    std::uint32_t expected = 1;
    for (const std::uint32_t taken : ids_) {
      if (taken == 0) continue;
      if (taken != expected) {
        id = expected;
        break;
      }
      if (taken == std::numeric_limits<std::uint32_t>::max()) break;
      ++expected;
    }
    if (id == 0) return 0;
  }
  ids_.emplace_hint(ids_.end(), id);  // usually the new largest id: no search
  DebugOutput(u"MakeNewID %d\r\n", static_cast<int>(id));
  return id;
}

bool IdManager::Reserve(std::uint32_t id) {
  if (id == 0) return false;
  // Ids read from a file usually rise: the hint makes each insertion cheap.
  const std::size_t before = ids_.size();
  ids_.emplace_hint(ids_.end(), id);
  return ids_.size() != before;
}

void IdManager::Erase(std::uint32_t id) {
  DebugOutput(u"EraseID %d\r\n", static_cast<int>(id));
  if (ids_.erase(id) == 0) DebugOutput(u"Find ID %d Failed.\r\n", static_cast<int>(id));
}

void IdManager::Dump() const {
  DebugOutput(u"IDManager  Dump() size = %d\r\n", static_cast<int>(ids_.size()));
  for (const std::uint32_t id : ids_) DebugOutput(u"  %d", static_cast<int>(id));
  DebugOutput(u"\r\n");
}

}  // namespace projara
